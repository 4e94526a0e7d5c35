// Who decides a manager step: the requester's manager as the books stand
// today, by the login linked to the manager's record.
#include "db/hr/approval_descriptions/manager_login.hpp"

#include "core/result.hpp"
#include "db/books/company/books_today.hpp"
#include "db/hr/events/employee_state.hpp"
#include "db/hr_links/hr_people.hpp"
#include "db/payroll/employees/employee_lookups.hpp"

namespace tavoro::db {

core::Result<ManagerRoute> manager_route_of(BooksContext& books, std::string_view requester_id) {
  const auto to_hr = [](std::string note) {
    return ManagerRoute{std::nullopt, std::move(note) + "; sent to HR"};
  };
  const std::optional<EmployeeRecord> requester =
      TAVORO_TRY(employee_by_user_id(books, requester_id));
  if (!requester) return to_hr("No employee record linked to the requester");
  const std::string today = TAVORO_TRY(books_today(books));
  const StoredEmployee employee = TAVORO_TRY(load_employee(books, requester->id));
  const DerivedState state = TAVORO_TRY(employee_state_on(books, employee, today, false));
  const std::optional<std::string>& manager_id = state.view.manager_id;
  if (!manager_id) return to_hr("No manager on " + employee.data.name + "'s record");
  if (*manager_id == employee.id) return to_hr(employee.data.name + " is their own manager");
  const StoredEmployee manager = TAVORO_TRY(load_employee(books, *manager_id));
  if (!manager.user_id) return to_hr("The manager, " + manager.data.name + ", has no linked login");
  // A manager who has left decides nothing any more (their own approvals
  // refuse them), so the step would wait for ever.
  const DerivedState manager_state = TAVORO_TRY(employee_state_on(books, manager, today, false));
  if (manager_state.view.status == EmployeeStatus::Exited) {
    return to_hr("The manager, " + manager.data.name + ", has left");
  }
  return ManagerRoute{manager.user_id, ""};
}

}  // namespace tavoro::db
