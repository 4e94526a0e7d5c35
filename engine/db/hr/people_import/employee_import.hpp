// Employees brought in from a spreadsheet saved as CSV: one person a row, its
// columns members of the employee record, each row matched by id or staff
// number and saved as saveEmployee saves. The import is whole or nothing:
// when any row is refused, no row is kept and every refusal is reported by
// its line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/books_context.hpp"
#include "db/payroll/employees/employee_input.hpp"

namespace tavoro::db {

struct EmployeeImportError {
  std::uint32_t row = 0;  // the CSV line, the header being line 1
  std::string code;
  std::string message;
};

struct EmployeeImportResult {
  std::vector<Employee> employees;  // saved, in row order; none when a row was refused
  std::vector<EmployeeImportError> errors;
};

core::Result<EmployeeImportResult> import_employees_csv(BooksContext& books, std::string_view text);

core::Json serialize_employee_import_result(const EmployeeImportResult& result);

}  // namespace tavoro::db
