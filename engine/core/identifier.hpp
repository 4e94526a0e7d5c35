// Record identifiers as the engine accepts them from outside: 1 to 256 bytes of
// UTF-8 with no control character.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/error.hpp"

namespace tavoro::core {

inline constexpr std::size_t kMaxIdentifierBytes = 256;

// INVALID_INPUT "Identifier must contain 1 to 256 printable characters" for an
// empty or too long text, a control character (U+0000-001F, U+007F-009F) or
// malformed UTF-8.
Status check_identifier(std::string_view text);

// Hosts give the engine random version-4 UUIDs as ids.
using UuidBytes = std::array<std::uint8_t, 16>;
// Sets the version (4) and variant (RFC 9562) bits of 16 random bytes.
void mark_uuid_v4(UuidBytes& bytes);
// 36 lower-case characters, hyphenated 8-4-4-4-12.
std::string uuid_text(const UuidBytes& bytes);

}  // namespace tavoro::core
