// Employees brought in from a spreadsheet saved as CSV: one person a row, its
// columns members of the employee record, each row matched by id or staff
// number and saved as saveEmployee saves, each row by its own write: a
// refused row is reported by its line and the others are kept, so a file
// fixed and imported again finds the saved people by id or staff number.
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
