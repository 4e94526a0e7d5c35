/*
 * Answers payroll's questions by calling the HR function of the same name and reshaping its result
 * into payroll's types. A failed read is passed back unchanged. The class holds no data of its
 * own, so one shared object serves all callers once installed.
 */
#include "db/hr/calendar/hr_calendar_sources.hpp"

#include <set>
#include <utility>

#include "core/result.hpp"
#include "db/hr/leave_requests/leave_requests.hpp"
#include "db/hr_links/holidays.hpp"
#include "db/hr_links/leave_settings.hpp"

namespace tavoro::db {

core::Result<HrLeaveSettings> HrCalendarSources::load_leave_settings(BooksContext& books) const {
  // The db:: prefix is needed here and in the methods below: the bare name would find the member
  // function itself.
  LeaveSettings read = TAVORO_TRY(db::load_leave_settings(books));
  HrLeaveSettings settings;
  settings.rest_days = std::move(read.rest_days);
  settings.weekly_hours_milli = read.weekly_hours_milli;
  settings.day_rate_divisor = read.day_rate_divisor;
  // The HR settings call the fixed divisor "divisor"; a book whose pack names
  // no basis keeps payroll's own default.
  if (read.deduction_day_basis == "divisor") {
    settings.deduction_day_basis = "fixed_divisor";
  } else if (!read.deduction_day_basis.empty()) {
    // Other words, such as "working_days_in_month", pass through as they are; an empty one leaves
    // the field unset.
    settings.deduction_day_basis = std::move(read.deduction_day_basis);
  }
  return settings;
}

core::Result<std::vector<std::string>> HrCalendarSources::holiday_dates_between(
    BooksContext& books, std::string_view from, std::string_view to) const {
  const std::set<std::string> dates = TAVORO_TRY(db::holiday_dates_between(books, from, to));
  // Coming from a set, the dates are sorted and free of duplicates.
  return std::vector<std::string>(dates.begin(), dates.end());
}

core::Result<std::vector<HrLeaveDay>> HrCalendarSources::approved_leave_between(
    BooksContext& books, std::string_view employee_id, std::string_view from,
    std::string_view to) const {
  std::vector<LeaveDayPiece> pieces =
      TAVORO_TRY(db::approved_leave_between(books, employee_id, from, to));
  std::vector<HrLeaveDay> days;
  days.reserve(pieces.size());
  for (LeaveDayPiece& piece : pieces) {
    // The request's pay tier becomes the rate and its leave year becomes the source.
    days.push_back(HrLeaveDay{.date = std::move(piece.date),
                              .days_milli = piece.days_milli,
                              .rate_bps = piece.pay_bps,
                              .source = std::move(piece.leave_year)});
  }
  return days;
}

void install_hr_calendar_sources() {
  // Static because its address is kept for use after this function returns; a plain local would
  // leave payroll with a dangling pointer.
  static const HrCalendarSources kSources;
  install_hr_pay_sources(&kSources);
}

}  // namespace tavoro::db
