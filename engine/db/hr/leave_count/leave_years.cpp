// Leave years and whole months. A month is complete on the same day number of
// a later month or, when that month is shorter, on its last day: from 31
// January one month is complete on the last day of February.
#include "core/book_dates.hpp"
#include "core/dates.hpp"
#include "core/result.hpp"
#include "db/hr/leave_count/leave_count.hpp"

namespace tavoro::db {

core::Result<std::string> add_months(std::string_view date, std::int32_t months) {
  const core::CalendarDay day = TAVORO_TRY(core::date_from_text(date));
  const std::int64_t total = std::int64_t{day.year} * 12 + (day.month - 1) + months;
  std::int64_t year = total / 12;
  std::int64_t month = total % 12;
  if (month < 0) {
    month += 12;
    year -= 1;
  }
  if (year < core::kFirstDateYear || year > core::kLastDateYear) {
    return std::unexpected(core::invalid_input("Date year must be between 0100 and 9999"));
  }
  return core::clamped_date(year, static_cast<std::uint32_t>(month + 1), day.day);
}

core::Result<std::uint32_t> months_between(std::string_view a, std::string_view b) {
  const core::CalendarDay from = TAVORO_TRY(core::date_from_text(a));
  const core::CalendarDay to = TAVORO_TRY(core::date_from_text(b));
  if (b < a) return 0U;
  std::int64_t months = (std::int64_t{to.year} - from.year) * 12 +
                        (std::int64_t{to.month} - std::int64_t{from.month});
  months = std::max<std::int64_t>(months, 0);
  while (months > 0) {
    const std::string reached = TAVORO_TRY(add_months(a, static_cast<std::int32_t>(months)));
    if (reached <= b) break;
    --months;
  }
  return static_cast<std::uint32_t>(months);
}

core::Result<std::uint32_t> months_of_service(std::string_view hire_date, std::string_view date) {
  return months_between(hire_date, date);
}

core::Result<LeaveYear> leave_year_of(const LeaveSettings& settings, std::string_view date) {
  const core::CalendarDay day = TAVORO_TRY(core::date_from_text(date));
  const std::string text(date);
  if (!settings.custom_leave_year) {
    const std::string year = text.substr(0, 4);
    return LeaveYear{.label = year, .first_day = year + "-01-01", .last_day = year + "-12-31"};
  }
  const std::uint32_t month = settings.leave_year_month;
  const std::uint32_t first = settings.leave_year_day;
  const bool on_or_after = day.month > month || (day.month == month && day.day >= first);
  const std::int64_t start_year = on_or_after ? day.year : std::int64_t{day.year} - 1;
  std::string first_day = TAVORO_TRY(core::clamped_date(start_year, month, first));
  // A year that starts in the calendar's last year ends with the calendar.
  if (start_year == core::kLastDateYear) {
    return LeaveYear{
        .label = first_day, .first_day = first_day, .last_day = std::string(core::kLastDate)};
  }
  const std::string next_start = TAVORO_TRY(add_months(first_day, 12));
  std::string last_day = TAVORO_TRY(core::day_before(next_start));
  return LeaveYear{.label = first_day, .first_day = first_day, .last_day = std::move(last_day)};
}

}  // namespace tavoro::db
