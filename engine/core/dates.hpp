// Calendar dates as the engine stores them: "YYYY-MM-DD" text of a real day of the
// proleptic Gregorian calendar, years 0100 to 9999. Byte order of two dates is
// their calendar order. Day arithmetic, weekdays, month labels and period days.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"

namespace tavoro::core {

struct CalendarDay {
  std::int32_t year = 1970;
  std::uint32_t month = 1;
  std::uint32_t day = 1;

  bool operator==(const CalendarDay&) const = default;
};

inline constexpr std::int32_t kFirstDateYear = 100;
inline constexpr std::int32_t kLastDateYear = 9999;
// The calendar's last day: a span reckoned past it ends on it.
inline constexpr std::string_view kLastDate = "9999-12-31";

// The text itself when it is a date; otherwise INVALID_INPUT "Enter a valid date
// in YYYY-MM-DD format" or "Date year must be between 0100 and 9999".
Result<std::string> parse_iso_date(std::string_view text);

// These take texts that already passed parse_iso_date; anything else fails with
// INVALID_INPUT "Invalid date".
Result<CalendarDay> date_from_text(std::string_view date);
Result<std::string> add_days(std::string_view date, std::int64_t days);
// Signed whole days from `from` to `to` (to minus from).
Result<std::int64_t> days_between(std::string_view from, std::string_view to);
// Sunday 0 to Saturday 6.
Result<int> weekday_number(std::string_view date);

// Byte-wise a <= b: calendar order on dates.
bool text_le(std::string_view a, std::string_view b);

// The `count` labels "YYYY-MM" ending with the base month, oldest first; a month
// before January 0100 fails with INVALID_INPUT "Date is outside the supported range".
Result<std::vector<std::string>> month_labels_back(std::int32_t base_year, std::uint32_t base_month,
                                                   std::uint32_t count);

// A month counted from year 0, year * 12 + (month - 1), from a text that begins
// "YYYY-MM" (a date or a month's label); none for another text. Counting lets a
// reader step months or place them by a subtraction.
std::optional<std::uint32_t> month_count(std::string_view text);
// The "YYYY-MM" of a month so counted.
std::string month_of_count(std::uint32_t count);

// Period days for the assistant's read periods. A day that cannot be formed fails
// with INVALID_INPUT "Enter valid dates or one period preset, using the book's
// time zone."
Result<std::string> period_day(std::int64_t year, std::int64_t month, std::int64_t day);
// The first day of the month `shift` months after (or before) year-month.
Result<std::string> month_start_shifted(std::int64_t year, std::int64_t month, std::int64_t shift);
Result<std::string> day_before(std::string_view date);
// Absent stays absent; a text is read with parse_iso_date.
Result<std::optional<std::string>> optional_period_date(std::optional<std::string_view> text);

// Days in a month (1 to 12) of a year of the proleptic Gregorian calendar.
std::uint32_t days_in_month(std::int64_t year, std::uint32_t month);
// "YYYY-MM-DD" of a day whose year is 0 to 9999; whether it is a real day is
// the caller's to know (is_calendar_day).
std::string format_date(const CalendarDay& day);
// A date as the interface writes one for people, "29 May 2026" (the day without a
// leading zero and the month's short name): for the texts and documents the
// engine writes itself.
Result<std::string> day_month_year_text(std::string_view date);

// Day numbers counted from 1970-01-01, for code that works on instants.
bool is_calendar_day(const CalendarDay& day);
std::int64_t days_from_civil(const CalendarDay& day);
// The date of a day number, failing as add_days does outside 0100-9999.
Result<std::string> date_from_days(std::int64_t days_since_epoch);

}  // namespace tavoro::core
