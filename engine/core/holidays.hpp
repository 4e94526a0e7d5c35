// Public-holiday dates of a year, as the country packs build them: fixed days of
// every year, dated one-off days, Easter, and the Monday after a Sunday holiday.
#pragma once

#include <cstdint>
#include <set>
#include <span>
#include <string>
#include <string_view>

#include "core/error.hpp"

namespace tavoro::core {

inline constexpr std::size_t kMaxHolidayEntries = 1'000;

// Easter Sunday of a Gregorian year; outside 0100-9999 INVALID_INPUT "Year must be
// between 0100 and 9999".
Result<std::string> easter_date(std::int32_t year);

// The holiday dates of `year`: each fixed "MM-DD" entry of that year and each
// dated entry that falls in it, plus the Monday after any that is a Sunday.
// The first entry that is not a real day fails the whole call.
Result<std::set<std::string>> holiday_dates(std::int32_t year,
                                            std::span<const std::string_view> fixed,
                                            std::span<const std::string_view> dated);

}  // namespace tavoro::core
