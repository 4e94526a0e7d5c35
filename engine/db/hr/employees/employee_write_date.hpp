// The one check of the day an HR write dates a fact of one employee on: a
// shift, leave, overtime, an attendance mark, a change of pay, job, branch,
// manager, contract, status or probation, a casual's conversion. The day must
// leave the calendar room after it (check_hr_date_room) and fall in one of the
// employee's spells of service, never before the first, after a last day or in
// the gap before a rehire.
#pragma once

#include <span>
#include <string_view>

#include "core/error.hpp"
#include "db/payroll/employees/employee_lookups.hpp"
#include "db/payroll/employees/people_reads.hpp"

namespace tavoro::db {

// INVALID_INPUT "Choose a date on or before 9998-12-31" past the room, else
// INVALID_INPUT `not_employed` (the write's own sentence) for a day outside
// every spell.
core::Status check_service_write_date(std::span<const ServiceSpell> service, std::string_view date,
                                      std::string_view not_employed);
core::Status check_employee_write_date(const HrEmployee& employee, std::string_view date,
                                       std::string_view not_employed);

}  // namespace tavoro::db
