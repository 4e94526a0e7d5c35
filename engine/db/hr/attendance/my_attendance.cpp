/*
 * Fills a map keyed by date from three sources in order of precedence: stored days, then approved
 * leave, then holidays. The later two use try_emplace, so a date that already has a day keeps it.
 * The map also puts the result in date order.
 */
#include "db/hr/attendance/my_attendance.hpp"

#include <map>
#include <set>

#include "core/dates.hpp"
#include "core/result.hpp"
#include "db/hr_links/holidays.hpp"

namespace tavoro::db {

core::Result<std::vector<AttendanceDay>> my_attendance(BooksContext& books,
                                                       const HrEmployee& employee,
                                                       const MyPeriodQuery& period) {
  const auto [start, end] =
      TAVORO_TRY(attendance_period(books, period.start_date, period.end_date, 400));
  std::map<std::string, AttendanceDay, std::less<>> days;
  std::vector<AttendanceDay> stored =
      TAVORO_TRY(attendance_days_between(books, employee.id, start, end));
  for (AttendanceDay& day : stored) {
    // The date is copied out first, because the day it belongs to is moved into the map in the
    // same call.
    std::string date = day.date;
    days.emplace(std::move(date), std::move(day));
  }
  const std::vector<LeaveDayPiece> leave =
      TAVORO_TRY(approved_leave_between(books, employee.id, start, end));
  for (const LeaveDayPiece& piece : leave) {
    if (employed_on(employee, piece.date)) {
      days.try_emplace(piece.date,
                       suggested_attendance_day(employee, piece.date, AttendanceStatus::Leave));
    }
  }
  const std::set<std::string> holidays = TAVORO_TRY(holiday_dates_between(books, start, end));
  for (const std::string& date : holidays) {
    TAVORO_TRY(core::parse_iso_date(date));
    const bool rest = TAVORO_TRY(rest_day_for(employee, date));
    // With Sunday as a rest day, a holiday on a Sunday adds no row, while one on a Monday does if
    // the person was employed then.
    if (employed_on(employee, date) && !rest) {
      days.try_emplace(date, suggested_attendance_day(employee, date, AttendanceStatus::Holiday));
    }
  }
  std::vector<AttendanceDay> out;
  out.reserve(days.size());
  for (auto& [date, day] : days) out.push_back(std::move(day));
  return out;
}

}  // namespace tavoro::db
