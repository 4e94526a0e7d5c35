// The periods screens report over: the financial year holding a date, the month,
// two-month or year period up to a date, and how many days a period spans.
// Dates are "YYYY-MM-DD" texts as core/dates.hpp keeps them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/error.hpp"
#include "core/json.hpp"

namespace tavoro::core {

inline constexpr std::string_view kDefaultFiscalYearStart = "01-01";
inline constexpr std::string_view kInvalidFiscalYearStart =
    "Choose a valid financial year start (MM-DD)";
inline constexpr std::string_view kInvalidPeriodKind = "Choose a month, two-month or year period";

// Both ends inclusive.
struct DateRange {
  std::string from;
  std::string to;

  bool operator==(const DateRange&) const = default;
};

// Two-month periods run January-February, March-April and so on.
enum class PeriodKind { Month, Bimonth, Year };

// "month", "bimonth" or "year"; nothing for any other word.
std::optional<PeriodKind> parse_period_kind(std::string_view word);

// "MM-DD" that is a day of the leap year 2024 (so "02-29" is a start); anything
// else is INVALID_INPUT kInvalidFiscalYearStart.
Status check_fiscal_year_start(std::string_view month_day);

// The financial year holding the date. A year starts on its start day, lowered to
// the 28th in February of a year without a 29th, and ends the day before the next
// year's start.
Result<DateRange> fiscal_year_of(std::string_view date, std::string_view fiscal_year_start);

// From the first day of the kind's period holding the date up to the date itself.
Result<DateRange> period_so_far(PeriodKind kind, std::string_view date,
                                std::string_view fiscal_year_start);

// Days from `from` to `to`, both counted: 1 for a single day, 0 or less when the
// end lies before the start.
Result<std::int64_t> period_day_count(std::string_view from, std::string_view to);

Json to_json(const DateRange& range);

}  // namespace tavoro::core
