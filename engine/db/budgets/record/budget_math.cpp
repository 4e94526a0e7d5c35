/*
 * Turns "YYYY-MM" texts into numbers and back. parse_month adds a first day and leaves the check
 * to the calendar's own date functions; both shifting functions start with it, so a bad month
 * fails before any arithmetic. Their results are built through year_text, which keeps years below
 * 1000 at four digits.
 */
#include "db/budgets/record/budget_math.hpp"

#include <limits>

#include "core/dates.hpp"
#include "core/result.hpp"

namespace tavoro::db::budget_math {
namespace {

constexpr std::string_view kUseMonthFormat = "Use a month in YYYY-MM format";
constexpr std::string_view kInvalidMonth = "Invalid month";

}  // namespace

std::string year_text(std::int64_t year) {
  std::string digits = std::to_string(year < 0 ? -year : year);
  if (digits.size() < 4) digits.insert(0, 4 - digits.size(), '0');
  return year < 0 ? "-" + digits : digits;
}

core::Result<std::string> month_a_year_earlier(std::string_view month) {
  const Month parsed = TAVORO_TRY(parse_month(month));
  return year_text(parsed.year - 1) + std::string(month.substr(4));
}

std::string month_text(const Month& month) {
  std::string text = year_text(month.year) + "-";
  if (month.month < 10) text += '0';
  text += std::to_string(month.month);
  return text;
}

core::Result<Month> parse_month(std::string_view text) {
  if (text.size() != 7) return std::unexpected(core::invalid_input(kUseMonthFormat));
  const std::string first_day = std::string(text) + "-01";
  TAVORO_TRY(core::parse_iso_date(first_day));
  const core::CalendarDay day = TAVORO_TRY(core::date_from_text(first_day));
  return Month{day.year, day.month};
}

core::Result<std::string> shift_month(std::string_view month, std::int64_t count) {
  const Month start = TAVORO_TRY(parse_month(month));
  const std::int64_t index = static_cast<std::int64_t>(start.year) * 12 + (start.month - 1) + count;
  // Division cuts toward zero, so a negative index needs the -11 to round down: -1 gives year -1,
  // month 12, where plain division would give month 0. One month before 2025-01 is index 24299,
  // year 2024, month 12.
  const std::int64_t year = index >= 0 ? index / 12 : (index - 11) / 12;
  if (year < core::kFirstDateYear || year > core::kLastDateYear) {
    return std::unexpected(core::invalid_input(kInvalidMonth));
  }
  return month_text(
      Month{static_cast<std::int32_t>(year), static_cast<std::uint32_t>(index - year * 12 + 1)});
}

}  // namespace tavoro::db::budget_math
