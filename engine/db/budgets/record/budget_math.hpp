// The month and amount arithmetic of budgets: a month is "YYYY-MM", and every
// proration of an amount rounds half away from zero in 128 bits.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/error.hpp"
#include "core/money.hpp"

namespace tavoro::db::budget_math {

struct Month {
  std::int32_t year = 0;
  std::uint32_t month = 1;
};

// "Use a month in YYYY-MM format" for a text that is not seven characters; the
// date check's message for a month that does not exist.
core::Result<Month> parse_month(std::string_view text);
// The month `count` months after (or before) it; INVALID_INPUT "Invalid month"
// when that leaves the calendar (years 0100 to 9999).
core::Result<std::string> shift_month(std::string_view month, std::int64_t count);
// A year written with at least four digits, zero-padded.
std::string year_text(std::int64_t year);
std::string month_text(const Month& month);
// The same month a year earlier: the year less one, then the month's "-MM".
core::Result<std::string> month_a_year_earlier(std::string_view month);

using core::allocate_amount;

}  // namespace tavoro::db::budget_math
