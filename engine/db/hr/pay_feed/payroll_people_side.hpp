// What payroll reads of HR's people: an employee's state on a date derived from
// the record and its dated events, so payroll pays from the one record HR keeps.
#pragma once

namespace tavoro::db {

// Installs HR's derivation under payroll's pay_employee_as_of and
// all_pay_employees_as_of.
void install_payroll_people_side();

}  // namespace tavoro::db
