/*
 * Answers two questions about one employee id from the `employees` table: whether the row exists,
 * and whether that person is employed on a date. The second loads the row into an EmployeeRecord
 * and leaves the dated part to employee_as_of.
 */
#include "db/hr_links/employee_exists.hpp"

#include <string>
#include <variant>

#include "core/result.hpp"
#include "db/base/store.hpp"
#include "db/hr_links/hr_people.hpp"

namespace tavoro::db {

core::Result<bool> employee_exists(BooksContext& books, std::string_view employee_id) {
  const SqlValue found =
      TAVORO_TRY(query_scalar(books.connection, "SELECT 1 FROM employees WHERE id=?",
                              {SqlValue(std::string(employee_id))}));
  // The query selects the constant 1, so a matching row can't yield a NULL; an empty value
  // therefore means no row matched.
  return !std::holds_alternative<std::monostate>(found);
}

core::Result<std::optional<bool>> employee_works_on(BooksContext& books,
                                                    std::string_view employee_id,
                                                    std::string_view date) {
  const std::optional<RowMap> row = TAVORO_TRY(
      query_first_row(books.connection, "SELECT id,data_json,user_id FROM employees WHERE id=?",
                      {SqlValue(std::string(employee_id))}));
  // An unknown id is a successful answer with nothing in it, which callers must tell apart from
  // false, a known employee whose employment has ended.
  if (!row) return std::optional<bool>();
  EmployeeRecord record;
  record.id = TAVORO_TRY(row_string(*row, "id"));
  record.data_json = TAVORO_TRY(row_string(*row, "data_json"));
  record.user_id = TAVORO_TRY(row_text(*row, "user_id"));
  const EmployeeAsOf state = TAVORO_TRY(employee_as_of(books, record, date));
  return std::optional<bool>(!state.employment_ended);
}

}  // namespace tavoro::db
