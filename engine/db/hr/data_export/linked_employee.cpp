/*
 * Resolves the session's member to an employee id, and that id to the stored record. A missing
 * session and a missing link give the same error, and no record is loaded until the link has been
 * found.
 */
#include "db/hr/data_export/linked_employee.hpp"

#include <optional>

#include "core/result.hpp"
#include "db/hr_links/hr_people.hpp"
#include "db/payroll/employees/employee_lookups.hpp"

namespace tavoro::db {

core::Result<std::string> linked_employee_id(BooksContext& books) {
  if (!books.session_actor) return std::unexpected(core::not_linked());
  const std::optional<EmployeeRecord> linked =
      TAVORO_TRY(employee_by_user_id(books, books.session_actor->id));
  if (!linked) return std::unexpected(core::not_linked());
  return linked->id;
}

core::Result<StoredEmployee> linked_stored_employee(BooksContext& books) {
  const std::string id = TAVORO_TRY(linked_employee_id(books));
  return load_employee(books, id);
}

}  // namespace tavoro::db
