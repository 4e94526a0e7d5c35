/*
 * Loads the person an overtime command names as of the claim's date, and checks a loaded person
 * against the caller's branch scope.
 */
#include "db/hr/overtime/overtime_scope.hpp"

#include "core/result.hpp"
#include "db/hr/attendance/branch_scope.hpp"
#include "db/hr/leave_types/leave_types.hpp"

namespace tavoro::db {

core::Result<HrEmployee> load_overtime_employee(BooksContext& books, std::string_view employee_id,
                                                std::string_view date) {
  core::Result<HrEmployee> employee = load_leave_employee(books, employee_id, date);
  // A missing person becomes invalid input, which the rota's batch claim turns into a skipped day;
  // other errors keep their code and stop it.
  if (!employee && employee.error().code == "NOT_FOUND") {
    return std::unexpected(core::invalid_input("Employee not found"));
  }
  return employee;
}

core::Status require_employee_in_scope(BooksContext& books, const HrEmployee& employee) {
  const BranchScope scope = TAVORO_TRY(hr_branch_scope(books, std::nullopt));
  if (!employee_in_branch_scope(scope, employee)) {
    return std::unexpected(core::branch_forbidden());
  }
  return {};
}

}  // namespace tavoro::db
