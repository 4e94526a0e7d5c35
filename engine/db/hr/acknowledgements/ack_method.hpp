// How an employee's acknowledgement of a contract or a policy was taken: in
// self-service, or recorded by HR from a signed copy. One word list, so both
// store and read the same words.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "core/enum_words.hpp"

namespace tavoro::db {

enum class AckMethod : std::uint8_t { Self, RecordedByHr };
inline constexpr std::array<std::string_view, 2> kAckMethodWords{"self", "recorded_by_hr"};

constexpr std::string_view ack_method_text(AckMethod method) {
  return core::enum_word(kAckMethodWords, method);
}

}  // namespace tavoro::db
