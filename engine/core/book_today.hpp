// A book's "today": the date of the host clock's instant in the book's time zone,
// and the words today, yesterday and tomorrow read against it. The engine never
// reads the system clock; the instant always comes from the caller.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"

namespace tavoro::core {

// Seconds since 1970-01-01 UTC of RFC 3339 text with an offset
// ("2024-01-31T22:30:00Z", "2024-02-01T01:30:00.250+03:00"); nothing otherwise.
std::optional<std::int64_t> parse_rfc3339_seconds(std::string_view text);

// "YYYY-MM-DDTHH:MM:SS.mmmZ" of milliseconds since 1970-01-01 UTC: the text the
// hosts' clocks give the engine. An instant outside the years 0100-9999 gives a
// text the engine refuses as a clock.
std::string format_utc_millis(std::int64_t unix_ms);

// The date of the instant in the zone. An unknown zone fails with INVALID_INPUT
// "Choose a valid book time zone.", an unreadable instant with "Invalid clock time.".
Result<std::string> books_today(std::string_view now_rfc3339, std::string_view zone);

// The dates the whole words today, yesterday and tomorrow (any letter case) in
// the texts stand for, each distinct date once in order of first appearance.
Result<std::vector<std::string>> resolve_date_words(std::span<const std::string> texts,
                                                    std::string_view now_rfc3339,
                                                    std::string_view zone);

// The zone a country pack's books use when the book names none.
std::string_view pack_time_zone(std::string_view pack);

}  // namespace tavoro::core
