// Stand-in: The employee look-ups of the self-service gate over the employees table when
// the book has one.
#include "db/hr/hr_people.hpp"

#include "core/result.hpp"
#include "db/base/schema_presence.hpp"
#include "db/base/store.hpp"

namespace tavoro::db {
namespace {

// Finds the employee linked to a user and answers the other two questions with fixed values:
// claiming a link finds nobody, and the state on a date is the employee passed in, still employed
// and with no exit. Only the look-up reads the book; TAVORO_TRY hands its errors on to the caller.
constexpr std::string_view kEmployeesTable = "employees";
constexpr std::string_view kEmployeeOfUser =
    "SELECT id,data_json,user_id FROM employees WHERE user_id=?";

}  // namespace

core::Result<std::optional<EmployeeRecord>> employee_by_user_id(BooksContext& books,
                                                                std::string_view user_id) {
  // The query names the table, so its presence is checked first: a book without it gives no
  // employee instead of a failed query.
  const bool has_employees = TAVORO_TRY(book_has_table(books.connection, kEmployeesTable));
  if (!has_employees) return std::nullopt;
  const std::optional<RowMap> row = TAVORO_TRY(
      query_first_row(books.connection, kEmployeeOfUser, {SqlValue(std::string(user_id))}));
  if (!row) return std::nullopt;
  EmployeeRecord employee;
  employee.id = TAVORO_TRY(row_str(*row, "id"));
  employee.data_json = TAVORO_TRY(row_str(*row, "data_json"));
  employee.user_id = TAVORO_TRY(row_text(*row, "user_id"));
  return employee;
}

core::Result<std::optional<EmployeeRecord>> claim_employee_link(BooksContext&, std::string_view) {
  return std::nullopt;
}

core::Result<EmployeeAsOf> employee_as_of(BooksContext&, const EmployeeRecord& employee,
                                          std::string_view) {
  return EmployeeAsOf{.employee = employee, .employment_ended = false, .exit = std::nullopt};
}

}  // namespace tavoro::db
