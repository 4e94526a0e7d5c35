// Which people a caller may mark and see in attendance and rota work: HR viewers
// every branch (or the one they ask for), everyone else only the people of their
// own branch.
#pragma once

#include <optional>
#include <string>

#include "core/error.hpp"
#include "db/base/books_context.hpp"
#include "db/payroll/employees/employee_lookups.hpp"

namespace tavoro::db {

struct BranchScope {
  bool every_branch = true;
  // With every_branch false: the one branch, or nothing for the people who
  // have no branch.
  std::optional<std::string> branch{};

  bool operator==(const BranchScope&) const = default;
};

// Holders of hr.view: the requested branch, else every branch. Anyone else must
// be linked to an employee record (NOT_LINKED) and gets that record's branch; a
// caller without a branch sees only the people without one. Asking for another
// branch is BRANCH_FORBIDDEN.
core::Result<BranchScope> hr_branch_scope(BooksContext& books,
                                          const std::optional<std::string>& requested);

// Whether a branch (nothing for none) lies inside the scope.
bool scope_holds_branch(const BranchScope& scope, const std::optional<std::string>& branch);

bool employee_in_branch_scope(const BranchScope& scope, const HrEmployee& employee);

}  // namespace tavoro::db
