// The time-zone database behind one small interface: natively the system's tz
// database, in the browser the host's Intl. Names are IANA names spelled exactly
// (case matters); links such as "Africa/Asmera" are names too.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tavoro::core {

bool is_known_time_zone(std::string_view name);

// The zone's offset from UTC in seconds at the instant (seconds since 1970-01-01
// UTC), daylight saving included; nothing for an unknown zone.
std::optional<std::int64_t> utc_offset_seconds(std::string_view zone, std::int64_t unix_seconds);

}  // namespace tavoro::core
