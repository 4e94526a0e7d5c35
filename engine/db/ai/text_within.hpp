// The length check the assistant's ids and names pass (thread, turn and user
// ids): present, not blank, and within a byte limit.
#pragma once

#include <cstddef>
#include <string_view>

#include "core/error.hpp"

namespace tavoro::db {

// Thread, turn and user ids.
inline constexpr std::size_t kAiIdLimit = 256;

inline constexpr std::string_view kAiTextWithin = "Enter a value within the allowed length.";

// INVALID_INPUT "Enter a value within the allowed length." when the text is
// longer than the limit or blank after trimming.
core::Status require_text_within(std::string_view text, std::size_t limit_bytes);

}  // namespace tavoro::db
