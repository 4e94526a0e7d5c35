// The assistant's modes, in their fixed order (ask before every change, apply
// the kinds the person allows, act on its own within the owner's policy), and
// the names its change statuses are written under.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "changes/proposal_records.hpp"

namespace tavoro::db {

enum class AiMode : std::uint8_t { Ask, Auto, Autonomous };
inline constexpr std::array<std::string_view, 3> kAiModeWords{"ask", "auto", "autonomous"};

constexpr std::string_view change_status_name(changes::ChangeStatus status) {
  return changes::kChangeStatusWords[static_cast<std::size_t>(status)];
}

}  // namespace tavoro::db
