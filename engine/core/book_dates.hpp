// Date helpers the books' domains share: the days of a range, the next day, the
// parts of a date, a date built from parts with its day clamped to the month, and
// a date read out of JSON. Dates are "YYYY-MM-DD" texts as core/dates.hpp keeps them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/dates.hpp"
#include "core/error.hpp"
#include "core/json.hpp"

namespace tavoro::core {

// Wider than two years on purpose: a range of two whole years plus the slack
// callers give around it still fits.
inline constexpr std::int64_t kMaxDateRangeDays = 800;
inline constexpr std::string_view kDateRangeMessage =
    "Choose dates within two years, ending on or after the start";

// Every date from start to end, both included. Either end unreadable fails with
// parse_iso_date's message; an end before the start or more than 800 days after
// it with INVALID_INPUT kDateRangeMessage.
Result<std::vector<std::string>> dates_between(std::string_view start, std::string_view end);

// The following day; past 9999-12-31 fails as add_days does.
Result<std::string> next_date(std::string_view date);

// Year (bytes 1-4, signed), month (6-7) and day (9-10) of a date text; a part
// that does not read as a number, or lies beyond a short text's end, keeps the
// default 1970, 1 or 1. Meant for texts already checked as dates.
CalendarDay split_iso_date(std::string_view date);

// The date of the parts with the day lowered to the month's length (and 0 raised
// to 1); a month outside 1-12 or a year outside 0100-9999 fails with
// parse_iso_date's messages.
Result<std::string> clamped_date(std::int64_t year, std::uint32_t month, std::uint32_t day);

// The `date` member of a JSON object text when it is a valid date; anything else
// on the way (not JSON, not an object, no such member, not a date) gives none.
std::optional<std::string> json_text_date(std::string_view text);

// A member of a JSON object as an optional date: absent, or not text, is none;
// text that is not a date fails with parse_iso_date's message.
Result<std::optional<std::string>> optional_date_member(const Json& object, std::string_view key);

}  // namespace tavoro::core
