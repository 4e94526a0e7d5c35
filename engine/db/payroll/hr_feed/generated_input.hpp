// The input HR would give an employee's pay line: basic pay and units, the
// recurring items, staff-request and salary advance recoveries, attendance
// deductions, adjustments of earlier posted periods whose leave or attendance
// changed since, approved overtime, pay arrears and encashed leave; and the
// fingerprinted snapshot kept beside it, which tells a run being reviewed that
// the HR figures moved after the line was made.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/money.hpp"
#include "db/base/books_context.hpp"
#include "db/payroll/employees/employee_input.hpp"
#include "db/payroll/hr_feed/hr_pay_feed.hpp"
#include "db/payroll/lines/line_input.hpp"
#include "db/payroll/result/run_totals.hpp"

namespace tavoro::db {

// The generated input of the employee's line in the run: for a one-off run the
// staff-request items alone; no overrides and no note either way.
core::Result<PayrollLineInput> hr_pay_feed(BooksContext& books, const PayrollRunContext& run,
                                           const Employee& employee);

struct GeneratedPayrollInput {
  PayrollLineInput generated{};
  std::optional<HrPayrollSnapshot> snapshot{};
};

// hr_pay_feed and serialize_hr_pay_feed of it together, each HR record read
// once. `current` is the employee's record as read from its row in this write
// (not a line's old copy); nothing may be written between the two halves, which
// is what makes reading once give the same line and snapshot as reading twice.
core::Result<GeneratedPayrollInput> hr_pay_feed_with_snapshot(BooksContext& books,
                                                              const PayrollRunContext& run,
                                                              const Employee& current);

// The "hr_adjustment:" items of the employee's earlier posted regular lines
// whose attendance deductions the records now price differently, less what
// other live runs already carry.
core::Result<std::vector<PayrollItem>> hr_adjustment_items(BooksContext& books,
                                                           const PayrollRunContext& run,
                                                           const HrEmployeeView& employee);

// The ids of the employee's lines an earlier squaring of `line_id` may be keyed
// by: the line's own, and those of the reversed regular runs of the same days
// (a copy of a reversed run, or a run of its period made fresh, stands in for
// them, and what was squared for them stays squared).
core::Result<std::vector<std::string>> squared_line_keys(BooksContext& books,
                                                         std::string_view employee_id,
                                                         std::string_view line_id,
                                                         std::string_view start,
                                                         std::string_view end);

// The snapshot of a regular line: the SHA-256 of the feed, the adjustments and
// the generated basic pay, units and HR-keyed items, with the generated input.
// None for a one-off run.
core::Result<std::optional<HrPayrollSnapshot>> serialize_hr_pay_feed(
    BooksContext& books, const PayrollRunContext& run, std::string_view employee_id,
    const PayrollLineInput& generated);

// The period's basic pay from its segments, weighted by their working days:
// 0 with none, the first segment's pay when no day is a working day.
// Adds the leave the employee had paid out in the spell to the run's end that
// no live run other than `run` pays and the items do not hold yet: a pay-out is
// paid once, by the next line of the person, or by the final pay.
core::Status add_encashment_items(BooksContext& books, const PayrollRunContext& run,
                                  const HrEmployeeView& view, std::vector<PayrollItem>& items);

// Adds the pay arrears of the months before `start` that no live run other
// than `run_id` pays: the next regular line pays them, or for a leaver whose
// final pay no regular line follows, the final pay.
core::Status add_pay_arrears_items(BooksContext& books, const HrEmployeeView& view,
                                   std::string_view start, std::string_view end,
                                   std::string_view run_id, std::vector<PayrollItem>& items);

core::Result<core::Amount> segments_basic_pay(std::span<const PaySegment> segments);

// "Mar 2026" of "2026-03".
core::Result<std::string> month_label(std::string_view month);

}  // namespace tavoro::db
