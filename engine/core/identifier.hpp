// Record identifiers as the engine accepts them from outside: 1 to 256 bytes of
// UTF-8 with no control character.
#pragma once

#include <cstddef>
#include <string_view>

#include "core/error.hpp"

namespace tavoro::core {

inline constexpr std::size_t kMaxIdentifierBytes = 256;

// INVALID_INPUT "Identifier must contain 1 to 256 printable characters" for an
// empty or too long text, a control character (U+0000-001F, U+007F-009F) or
// malformed UTF-8.
Status check_identifier(std::string_view text);

}  // namespace tavoro::core
