// UUIDs as the shell hands them out: random version 4, written in the
// 36-character hyphenated form in lower case, and read back from that form only.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "desktop/platform/random_source.hpp"

namespace tavoro::desktop::platform {

using Uuid = std::array<std::uint8_t, 16>;

// Nothing when the random source fails.
std::optional<Uuid> new_uuid_v4(RandomSource& random);

// Lower-case hexadecimal, hyphens after the 8th, 12th, 16th and 20th digit.
std::string format_uuid(const Uuid& uuid);

// Exactly the 36-character hyphenated form; hexadecimal digits of either case.
std::optional<Uuid> parse_hyphenated_uuid(std::string_view text);

}  // namespace tavoro::desktop::platform
