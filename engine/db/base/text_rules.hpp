// The shared rules for texts a caller types: a byte limit, and for required
// texts a field-specific message when nothing but white space is given.
#pragma once

#include <cstddef>
#include <string_view>

#include "core/error.hpp"

namespace tavoro::db {

// Over `max_bytes` bytes of UTF-8: INVALID_INPUT "This text is too long. Shorten
// it and try again.".
core::Status check_text_limit(std::string_view text, std::size_t max_bytes);

// The limit first, then INVALID_INPUT `blank_message` when the text is blank
// after trimming white space. The text itself is kept as given.
core::Status check_required_text(std::string_view text, std::size_t max_bytes,
                                 std::string_view blank_message);

}  // namespace tavoro::db
