/*
 * Offers the statutory calendar under the method name "statutoryCalendar", handing the call's
 * first argument to the calendar and turning its reminders into JSON.
 */
#include "db/hr/calendar/calendar_bindings.hpp"

#include "core/result.hpp"
#include "db/hr/calendar/statutory_calendar.hpp"

namespace tavoro::db {
namespace {

core::Result<core::Json> statutory_calendar_body(BooksContext& books, std::string_view,
                                                 std::span<const core::Json> args) {
  const std::vector<HrReminder> reminders =
      TAVORO_TRY(statutory_calendar(books, argument_at(args, 0)));
  return hr_reminders_json(reminders);
}

}  // namespace

BindingTable hr_calendar_bindings() {
  // Static storage lets the array outlive the call that hands it out.
  static constexpr MethodBinding kBindings[] = {
      {"statutoryCalendar", statutory_calendar_body},
  };
  return kBindings;
}

}  // namespace tavoro::db
