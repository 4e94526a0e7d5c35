// The one check of the day a write dates a fact of one employee on: a shift, leave, a movement
// of a leave balance (an opening, adjustment, forfeit, pay-out or extension), overtime, an
// attendance mark, a salary advance, a change of pay, job, branch, manager, contract, status or
// probation, a casual's conversion, a case opened about them, a safety incident they were hurt
// in, a committee term, a training they take part in. The day must leave the calendar room after
// it (check_hr_date_room) and fall in one of the employee's spells of service, never before the
// first, after a last day or in the gap before a rehire. Dates that are not about the service (a
// certificate's expiry, a document's, a qualification gained before the hire) take the room
// check alone.
#pragma once

#include <span>
#include <string_view>

#include "core/error.hpp"
#include "db/base/books_context.hpp"
#include "db/payroll/employees/employee_lookups.hpp"
#include "db/payroll/employees/people_reads.hpp"

namespace tavoro::db {

inline constexpr std::string_view kNotEmployedOnDate = "The employee is not employed on that date";

// INVALID_INPUT "Choose a date on or before 9998-12-31" past the room, else
// INVALID_INPUT `not_employed` (the write's own sentence) for a day outside
// every spell.
core::Status check_service_write_date(std::span<const ServiceSpell> service, std::string_view date,
                                      std::string_view not_employed);
core::Status check_employee_write_date(const HrEmployee& employee, std::string_view date,
                                       std::string_view not_employed);
// The same for days from `first` to `last` (a session of several days), of
// which one in a spell is enough, for the employee of the id as the dated
// events give their service: NOT_FOUND "Employee not found" for no such
// employee.
core::Status check_employee_write_days(BooksContext& books, std::string_view employee_id,
                                       std::string_view first, std::string_view last,
                                       std::string_view not_employed);

}  // namespace tavoro::db
