// The basic pay a leaver's regular runs owe for the payroll month of the last
// day, worked out period by period with the rule the runs pay by, so that the
// final pay finds exactly what the month's runs paid and owes only the rest.
#pragma once

#include <string_view>

#include "core/error.hpp"
#include "core/money.hpp"
#include "db/base/books_context.hpp"
#include "db/payroll/hr_feed/hr_sources.hpp"

namespace tavoro::db {

// From the later of the month's first day and the view's spell start to the
// last day, each period's days worth what `period_days_pay` gives them:
// - monthly and ad hoc: the month, one period;
// - weekly: the periods of the month's live regular weekly runs holding a line
//   of the employee, and the days none of them covers as seven-day periods
//   from the first such day; a day a run of another payroll month covers is
//   that month's pay.
// Not for daily pay, whose runs count days worked (INTERNAL storage error).
core::Result<core::Amount> final_month_basic_pay(BooksContext& books, const HrEmployeeView& view,
                                                 std::string_view last_day);

}  // namespace tavoro::db
