#include "db/hr/attendance/branch_scope.hpp"

#include "core/result.hpp"
#include "db/hr/leave_requests/leave_requests.hpp"
#include "db/hr_links/hr_access.hpp"

namespace tavoro::db {

core::Result<BranchScope> hr_branch_scope(BooksContext& books,
                                          const std::optional<std::string>& requested) {
  if (hr_permission_held(books, "hr.view")) {
    if (requested) return BranchScope{.every_branch = false, .branch = requested};
    return BranchScope{};
  }
  // A supervisor whose own record names no branch works with the people who
  // have none, not with every branch: the missing branch is a branch of its own.
  const HrEmployee own = TAVORO_TRY(self_service_employee(books));
  if (requested && requested != own.dims.branch) {
    return std::unexpected(core::branch_forbidden());
  }
  return BranchScope{.every_branch = false, .branch = own.dims.branch};
}

bool scope_holds_branch(const BranchScope& scope, const std::optional<std::string>& branch) {
  return scope.every_branch || scope.branch == branch;
}

bool employee_in_branch_scope(const BranchScope& scope, const HrEmployee& employee) {
  return scope_holds_branch(scope, employee.dims.branch);
}

}  // namespace tavoro::db
