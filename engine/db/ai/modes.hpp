// The assistant's modes, in their fixed order: ask before every change, apply
// the kinds the person allows, or act on its own within the owner's policy.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace tavoro::db {

enum class AiMode : std::uint8_t { Ask, Auto, Autonomous };
inline constexpr std::array<std::string_view, 3> kAiModeWords{"ask", "auto", "autonomous"};

}  // namespace tavoro::db
