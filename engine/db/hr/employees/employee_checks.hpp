// The two checks every writer of an employee record runs before it is stored:
// the HR details (contacts, family, working pattern, permit) and the payroll
// details (name, statutory numbers, e-mail, dates, payment, pay items, custom
// fields). Each trims and normalises the record in place and stops at its first
// refusal; the caller discards a record that was refused.
#pragma once

#include <string_view>

#include "core/error.hpp"
#include "db/base/books_context.hpp"
#include "db/payroll/employees/employee_input.hpp"

namespace tavoro::db {

// An address HR can write to: an at sign and no white space anywhere.
bool hr_email_usable(std::string_view email);

core::Status check_hr_details(EmployeeInput& record);

// Looks up the accounts the recurring items name.
core::Status check_payroll_details(BooksContext& books, EmployeeInput& record);

}  // namespace tavoro::db
