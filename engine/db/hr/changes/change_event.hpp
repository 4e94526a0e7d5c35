// The one write that applies an employment change as an event, shared by a
// change recorded at once and one an approval applies.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/error.hpp"
#include "db/base/books_context.hpp"
#include "db/hr/events/employee_events.hpp"

namespace tavoro::db {

// Inserts the event, refreshes the person's record from the events, audits
// hr.event.recorded and, with `owner_notice`, tells those with payroll access.
// Runs inside the caller's write.
core::Result<EmployeeEvent> write_change_event(BooksContext& books, const EmployeeEventInput& input,
                                               const std::optional<std::string>& approval_id,
                                               std::optional<std::string_view> owner_notice);

// The branch a change is submitted and decided under: the person's on the day
// it takes effect, as their dated events give it, so that an approver of the
// branch they are in then decides it.
core::Result<std::optional<std::string>> change_branch(BooksContext& books,
                                                       std::string_view employee_id,
                                                       std::string_view effective_date);

// Whether a change with this data needs payroll.edit and the own-pay guard.
bool change_touches_pay(EventKind kind, const EventData& data);

}  // namespace tavoro::db
