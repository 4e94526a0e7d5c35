// Employment changes after the hire: a change is checked against the person's
// state on its effective date and the rules of its kind, with the Kenyan
// statutory warnings, then recorded as a dated event at once or, when an
// approval policy for employment changes covers it, kept in employee_changes
// until the approval applies it. A recorded change is corrected by a reversal.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/error.hpp"
#include "db/base/books_context.hpp"
#include "db/hr/events/employee_events.hpp"

namespace tavoro::db {

// The recorded event (pendingApproval false), or the held change under its
// employee_changes id (pendingApproval true), with the warnings of the checks.
core::Result<EmployeeEvent> record_employee_change(BooksContext& books,
                                                   const EmployeeEventInput& input);

// Whether another device's pay change, stamped `hlc` and recorded at once (no
// approval named), is one a local write records at once: this device's
// employee-change policy for its yearly size and branch either holds none or
// came after it. None, or why it waits.
core::Result<std::optional<std::string>> check_peer_direct_pay_change(
    BooksContext& books, const EmployeeEventInput& input, std::string_view hlc);

// Cancels a standing event with a reversal row; the note says why.
core::Result<EmployeeEvent> reverse_employee_event(BooksContext& books, std::string_view event_id,
                                                   std::string_view note);

// Lets an approval of an employee_change apply the held change, or close it
// as rejected or withdrawn.
void register_employee_change_approval_hook();

}  // namespace tavoro::db
