#include "core/holidays.hpp"

#include "core/dates.hpp"
#include "core/money.hpp"
#include "core/result.hpp"

namespace tavoro::core {
namespace {

constexpr int kSunday = 0;

// "YYYY-" with the year zero-padded to four digits; years are 0100-9999 here
// or the dates built from the prefix fail their own check.
std::string year_prefix(std::int32_t year) {
  std::string digits = std::to_string(year);
  if (year >= 0 && digits.size() < 4) digits.insert(0, 4 - digits.size(), '0');
  return digits + "-";
}

Status add_holiday(std::set<std::string>& days, std::string_view text) {
  std::string date = TAVORO_TRY(parse_iso_date(text));
  const int weekday = TAVORO_TRY(weekday_number(date));
  if (weekday == kSunday) {
    std::string monday = TAVORO_TRY(add_days(date, 1));
    days.insert(std::move(monday));
  }
  days.insert(std::move(date));
  return {};
}

}  // namespace

Result<std::string> easter_date(std::int32_t year) {
  if (year < kFirstDateYear || year > kLastDateYear) {
    return std::unexpected(invalid_input("Year must be between 0100 and 9999"));
  }
  // The anonymous Gregorian algorithm (Meeus, Jones and Butcher).
  const std::int32_t a = year % 19;
  const std::int32_t b = year / 100;
  const std::int32_t c = year % 100;
  const std::int32_t d = b / 4;
  const std::int32_t e = b % 4;
  const std::int32_t f = (b + 8) / 25;
  const std::int32_t g = (b - f + 1) / 3;
  const std::int32_t h = (19 * a + b - d - g + 15) % 30;
  const std::int32_t i = c / 4;
  const std::int32_t k = c % 4;
  const std::int32_t l = (32 + 2 * e + 2 * i - h - k) % 7;
  const std::int32_t m = (a + 11 * h + 22 * l) / 451;
  const std::int32_t s = h + l - 7 * m + 114;
  // Always a real day of a year in range, so period_day cannot fail here.
  return period_day(year, s / 31, s % 31 + 1);
}

Result<std::set<std::string>> holiday_dates(std::int32_t year,
                                            std::span<const std::string_view> fixed,
                                            std::span<const std::string_view> dated) {
  TAVORO_TRY(check_input_size(std::uint64_t{fixed.size()} + dated.size(), kMaxHolidayEntries));
  const std::string prefix = year_prefix(year);
  std::set<std::string> days;
  for (std::string_view month_day : fixed)
    TAVORO_TRY(add_holiday(days, prefix + std::string(month_day)));
  for (std::string_view date : dated) {
    if (date.starts_with(prefix)) TAVORO_TRY(add_holiday(days, date));
  }
  return days;
}

}  // namespace tavoro::core
