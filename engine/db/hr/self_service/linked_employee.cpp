/*
 * Finds the employee linked to the current caller, loads the full record by the id found, and
 * derives their state for the books' today.
 */
#include "db/hr/self_service/linked_employee.hpp"

#include "core/result.hpp"
#include "db/approvals/branch_scope.hpp"
#include "db/books/company/books_today.hpp"
#include "db/hr_links/hr_people.hpp"
#include "db/payroll/employees/employee_lookups.hpp"

namespace tavoro::db {

core::Result<LinkedEmployee> linked_employee_today(BooksContext& books) {
  const std::optional<EmployeeRecord> linked =
      TAVORO_TRY(employee_by_user_id(books, current_actor(books).id));
  if (!linked) return std::unexpected(core::not_linked());
  LinkedEmployee out;
  out.employee = TAVORO_TRY(load_employee(books, linked->id));
  // The day is read once and kept, so that the state and whatever a caller computes from `today`
  // refer to the same date.
  out.today = TAVORO_TRY(books_today(books));
  out.state = TAVORO_TRY(employee_state_on(books, out.employee, out.today, false));
  return out;
}

}  // namespace tavoro::db
