// The one road by which an employee record reaches its `employees` row, with
// a stamp per top-level key of its last edit (data_clock_json) so that edits of
// different keys made on different devices both survive a sync; and the
// refresh of the row's copy of today's state from the events.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "db/base/books_context.hpp"
#include "db/payroll/employees/employee_input.hpp"

namespace tavoro::db {

// The keys that change only through dated events; they never get a stamp and
// a save may not change them.
inline constexpr std::array<std::string_view, 13> kEventDerivedKeys{
    "jobTitle",     "employmentType", "basicPay",        "recurringItems", "frequency",
    "dims",         "managerId",      "active",          "endDate",        "contractEnd",
    "probationEnd", "startDate",      "overtimeEligible"};

bool is_event_derived_key(std::string_view key);

// The first of the changed keys that is event-derived, none when none is.
std::optional<std::string> event_derived_key(std::span<const std::string> changed_keys);

// The top-level keys of the two records' written forms whose values differ, in
// byte order; a key written on one side only counts as changed.
std::vector<std::string> changed_employee_keys(const EmployeeInput& previous,
                                               const EmployeeInput& next);

// With `previous` updates the row, without it inserts one. With `stamp` every
// key this edit touched (all written keys of a new row) that is not
// event-derived gets the stamp "<now>|<new id>"; without it the stored stamps
// stay as they are. INVALID_INPUT for a staff number another employee uses or
// a manager who is not an employee, before anything is written. Runs inside the
// caller's write.
core::Status store_employee(BooksContext& books, std::string_view employee_id,
                            const EmployeeInput* previous, const EmployeeInput& record, bool stamp);

// When the employee has events: its state copied into the stored record and,
// if that changes anything, stored again without new stamps. The state is taken
// as of the day (in the book's zone) of the latest of the row's last edit and
// its events' recording, and the row is stamped updated at that instant, so
// every device holding the same events and row ends with the same row whatever
// its own clock says. Runs inside the caller's write.
core::Status refresh_employee_record(BooksContext& books, std::string_view employee_id);

}  // namespace tavoro::db
