// The basic pay of a regular run for someone whose employment ends inside its
// period: a regular run never pays past the last day, whatever the order in
// which the exit is approved, settled and the run made.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "core/error.hpp"
#include "core/money.hpp"
#include "db/base/books_context.hpp"
#include "db/payroll/hr_feed/hr_sources.hpp"

namespace tavoro::db {

// None when the view's spell does not end inside the period. Else the pay of
// each counted day from the later of the period's start and the spell's start
// to the last day (working days, or every day on the calendar-day basis), at the
// basic pay the segments give that day, shared over the month's days of the
// deduction basis and rounded half up: the share the final dues give the
// month's salary, so that final pay finds the salary paid.
core::Result<std::optional<core::Amount>> basic_pay_to_last_day(
    BooksContext& books, const HrEmployeeView& view, std::span<const PaySegment> segments,
    std::string_view period_start, std::string_view period_end);

}  // namespace tavoro::db
