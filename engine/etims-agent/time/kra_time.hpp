// KRA's date and time forms. Every KRA date and time is Kenyan time, the fixed
// offset +03:00 with no daylight saving; the agent's instants are milliseconds
// since 1970 (UTC).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace tavoro::etims {

inline constexpr std::int64_t kKenyaOffsetMs = 3 * 3'600'000;
inline constexpr std::int64_t kDayMs = 86'400'000;

// yyyyMMddHHmmss in Kenyan time.
std::string format_kra_datetime(std::int64_t ms);
// yyyyMMdd in Kenyan time: the first eight characters of the date-time.
std::string format_kra_day(std::int64_t ms);
// yyyy-MM-ddTHH:mm:ss in Kenyan time, no zone suffix.
std::string format_local_datetime(std::int64_t ms);

// Exactly fourteen digits that make a real Kenyan date and time; none otherwise.
std::optional<std::int64_t> parse_kra_datetime(std::string_view text);
// [start, start + one day) of the KRA day the text's first eight characters
// name; none when they do not read.
std::optional<std::pair<std::int64_t, std::int64_t>> kra_day_range(std::string_view text);

}  // namespace tavoro::etims
