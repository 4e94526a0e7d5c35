// Financial years and report periods of a date.
#include "core/fiscal_period.hpp"

#include <nlohmann/json.hpp>

#include "core/book_dates.hpp"
#include "core/dates.hpp"
#include "core/result.hpp"

namespace tavoro::core {
namespace {

// A leap year in front of the month and day lets "02-29" parse as a real date.
constexpr std::string_view kLeapYearPrefix = "2024-";
constexpr std::size_t kMonthDayBytes = 5;

// Reads two bytes without checking them, so the text must already have passed as digits.
std::uint32_t two_digits(std::string_view text) {
  return static_cast<std::uint32_t>((text[0] - '0') * 10 + (text[1] - '0'));
}

// Expects a checked "MM-DD"; clamped_date lowers 29 February to the 28th in a year without one.
Result<std::string> year_start(std::int32_t year, std::string_view month_day) {
  return clamped_date(year, two_digits(month_day), two_digits(month_day.substr(3)));
}

}  // namespace

std::optional<PeriodKind> parse_period_kind(std::string_view word) {
  if (word == "month") return PeriodKind::Month;
  if (word == "bimonth") return PeriodKind::Bimonth;
  if (word == "year") return PeriodKind::Year;
  return std::nullopt;
}

Status check_fiscal_year_start(std::string_view month_day) {
  if (month_day.size() != kMonthDayBytes ||
      !parse_iso_date(std::string(kLeapYearPrefix) + std::string(month_day))) {
    return std::unexpected(invalid_input(kInvalidFiscalYearStart));
  }
  return {};
}

// Compares the date with the start in its own calendar year, then steps back a year if that start
// is still ahead. For 2024-06-15 and "07-01" the start 2024-07-01 is not reached, so the year runs
// from 2023-07-01 to 2024-06-30.
Result<DateRange> fiscal_year_of(std::string_view date, std::string_view fiscal_year_start) {
  TAVORO_TRY(parse_iso_date(date));
  TAVORO_TRY(check_fiscal_year_start(fiscal_year_start));
  const CalendarDay day = split_iso_date(date);
  const std::string this_years_start = TAVORO_TRY(year_start(day.year, fiscal_year_start));
  const bool started = text_le(this_years_start, date);
  const std::int32_t year = started ? day.year : day.year - 1;
  DateRange range;
  if (started) {
    range.from = this_years_start;
  } else {
    range.from = TAVORO_TRY(year_start(year, fiscal_year_start));
  }
  // The next start is clamped for its own year, so a "02-29" year begun on 2024-02-29 ends on
  // 2025-02-27. A date late in 9999 can need a start in year 10000, and that failure is returned.
  const std::string next_start = TAVORO_TRY(year_start(year + 1, fiscal_year_start));
  range.to = TAVORO_TRY(add_days(next_start, -1));
  return range;
}

// The financial year start is read for the Year kind alone; a bad one goes unnoticed for the other
// two.
Result<DateRange> period_so_far(PeriodKind kind, std::string_view date,
                                std::string_view fiscal_year_start) {
  TAVORO_TRY(parse_iso_date(date));
  const CalendarDay day = split_iso_date(date);
  switch (kind) {
    case PeriodKind::Month: {
      std::string month_start = TAVORO_TRY(clamped_date(day.year, day.month, 1));
      return DateRange{std::move(month_start), std::string(date)};
    }
    case PeriodKind::Bimonth: {
      // Pairs open on odd months, so April (4) goes back to March (3) and November stays.
      const std::uint32_t first_month = day.month % 2 == 1 ? day.month : day.month - 1;
      std::string bimonth_start = TAVORO_TRY(clamped_date(day.year, first_month, 1));
      return DateRange{std::move(bimonth_start), std::string(date)};
    }
    case PeriodKind::Year: {
      // The whole year is worked out although its end is dropped, so a year whose end cannot be
      // written fails here too.
      const DateRange year = TAVORO_TRY(fiscal_year_of(date, fiscal_year_start));
      return DateRange{year.from, std::string(date)};
    }
  }
  // Reached only by a value cast from outside the enumerators.
  return std::unexpected(internal_error("A period kind outside its enumeration."));
}

Result<std::int64_t> period_day_count(std::string_view from, std::string_view to) {
  TAVORO_TRY(parse_iso_date(from));
  TAVORO_TRY(parse_iso_date(to));
  const std::int64_t days_apart = TAVORO_TRY(days_between(from, to));
  // The same day twice is 0 apart and counts as 1.
  return days_apart + 1;
}

Json to_json(const DateRange& range) {
  return Json{{"from", range.from}, {"to", range.to}};
}

}  // namespace tavoro::core
