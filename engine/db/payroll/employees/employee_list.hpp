// The payroll list of employees (the method `employees`) and the redaction of
// one employee record by the caller's grants: statutory numbers and the work
// permit never leave, account numbers are masked, and personal, pay and
// sensitive members go for a caller without hr.view, payroll.view or
// hr.sensitive.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "db/base/books_context.hpp"
#include "db/hr_links/hr_access.hpp"
#include "db/payroll/employees/employee_input.hpp"

namespace tavoro::db {

using GrantQuestion = std::function<bool(std::string_view grant)>;

// Asks about hr.view, payroll.view and hr.sensitive, once each, in that order.
void redact_employee_fields(EmployeeInput& record, const GrantQuestion& holds);

// Every employee as of the books' date, with its statutory-number warnings
// (worked out before the redaction) and its record redacted; HR_FORBIDDEN
// without payroll.view.
core::Result<std::vector<Employee>> list_payroll_employees(BooksContext& books);

}  // namespace tavoro::db
