// The people as the reports read them: of each employee only what service,
// dimensions and the contract and probation ends are derived from, and only
// the events that change those. Reading the whole record and every pay change
// of thousands of people would cost the reports many times over what they use.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/error.hpp"
#include "db/base/books_context.hpp"
#include "db/hr/events/employee_events.hpp"
#include "db/payroll/employees/employee_input.hpp"

namespace tavoro::db {

// Called once per employee in id order with the employee's record (holding its
// name, start and end dates, dims, contract and probation ends, continuous
// service start and work permit expiry only), its hires, rehires, exits,
// transfers, contract and probation changes and reversals in no particular
// order, and whether any event of any kind stands (is neither a reversal nor
// reversed). The events last until the call returns.
using ReportPersonVisit =
    std::function<core::Status(const StoredEmployee& employee,
                               std::span<const EmployeeEvent> events, bool has_standing_events)>;

// Everyone, or the one employee named; the visit's failure ends the walk.
core::Status for_each_report_person(BooksContext& books,
                                    const std::optional<std::string>& employee_id,
                                    const ReportPersonVisit& visit);

}  // namespace tavoro::db
