// The basic-pay side of the HR feed, from the employee's dated pay in HR's
// events: the pay history, the pay in force on a date, the segments of a period
// the pay changes inside, and the arrears still owed for months already posted
// at an older rate. Nothing here is stored; arrears are worked out afresh for
// every run until a run pays them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "db/base/books_context.hpp"
#include "db/payroll/hr_feed/hr_sources.hpp"

namespace tavoro::db {

// The standing hire, pay and rehire events that carry a basic pay, in time
// order (effective date, recording instant, id). A row that does not read ends
// the read: STORAGE_ERROR, or the date or amount rule's error.
core::Result<std::vector<HrPayEvent>> read_pay_history(BooksContext& books,
                                                       std::string_view employee_id);

// Whether any event of the employee's record, standing or reversed since,
// ever named the recurring item `item_id`: a line made while it stood may
// have paid it though her record as it stands now never holds it.
core::Result<bool> recurring_item_ever_named(BooksContext& books, std::string_view employee_id,
                                             std::string_view item_id);

// The days after `after` and on or before `last`, in order, on which the
// recurring items of the employee may change: those of a standing event that
// names them, or that opens or closes a spell of service (which sets them).
core::Result<std::vector<std::string>> recurring_change_days(BooksContext& books,
                                                             std::string_view employee_id,
                                                             std::string_view after,
                                                             std::string_view last);

// The basic pay of the last entry dated on or before the date (of two on one
// date the later recorded); the record's pay when none is.
core::Amount basic_pay_on(core::Amount record_basic_pay, const std::vector<HrPayEvent>& history,
                          std::string_view date);

// The period cut at each change dated after its start and on or before its
// end, each piece at the pay in force on its first day with its working days.
core::Result<std::vector<PaySegment>> history_pay_segments(
    const HrEmployeeView& view, const std::vector<HrPayEvent>& history, std::string_view start,
    std::string_view end, const std::vector<std::string>& holidays);

// The back pay of a monthly employee for the posted months before the run's
// month, less what other runs already settled: none when it comes to 0, and
// none at all for an employee not paid monthly. Holidays come from `hr`.
core::Result<std::vector<ArrearsFeed>> history_pay_arrears(
    BooksContext& books, const HrPaySources& hr, const HrEmployeeView& view,
    const std::vector<HrPayEvent>& history, std::string_view period_start, std::string_view run_id);

}  // namespace tavoro::db
