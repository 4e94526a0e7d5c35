/*
 * Loads one employee in the form the leave code works with, either from the current employee row
 * or from the payroll state on a given date. Both overloads report an unknown id as invalid input
 * before reading the payroll leave settings that the conversion needs.
 */
#include "core/result.hpp"
#include "db/hr/leave_types/leave_types.hpp"
#include "db/payroll/employees/people_reads.hpp"

namespace tavoro::db {

core::Result<HrEmployee> load_leave_employee(BooksContext& books, std::string_view employee_id) {
  const std::optional<RowMap> row = TAVORO_TRY(query_first_row(
      books.connection, "SELECT id,data_json,user_id,staff_number FROM employees WHERE id=?",
      {SqlValue(std::string(employee_id))}));
  if (!row) return std::unexpected(core::invalid_input("Employee not found"));
  const PayLeaveSettings settings = TAVORO_TRY(payroll_leave_settings(books));
  return hr_employee_from_row(books, *row, settings);
}

// The row read here proves the employee exists and supplies the staff number, which is therefore
// the current one even for a past as_of; the rest comes from the dated state.
core::Result<HrEmployee> load_leave_employee(BooksContext& books, std::string_view employee_id,
                                             std::string_view as_of) {
  const std::optional<RowMap> row =
      TAVORO_TRY(query_first_row(books.connection, "SELECT staff_number FROM employees WHERE id=?",
                                 {SqlValue(std::string(employee_id))}));
  if (!row) return std::unexpected(core::invalid_input("Employee not found"));
  const PayLeaveSettings settings = TAVORO_TRY(payroll_leave_settings(books));
  PayEmployeeAsOf state = TAVORO_TRY(pay_employee_as_of(books, employee_id, as_of));
  std::optional<std::string> staff_number = TAVORO_TRY(row_text(*row, "staff_number"));
  return hr_employee_from_state(std::move(state), std::move(staff_number), settings);
}

}  // namespace tavoro::db
