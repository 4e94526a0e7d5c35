// Who an overtime command may act for: the person named, loaded as the claim
// checks read them, and inside the caller's branch scope.
#pragma once

#include <string_view>

#include "core/error.hpp"
#include "db/base/books_context.hpp"
#include "db/payroll/employees/employee_lookups.hpp"

namespace tavoro::db {

// The person as the claim's day finds them (its branch, eligibility and rest
// days); INVALID_INPUT "Employee not found" for no such person.
core::Result<HrEmployee> load_overtime_employee(BooksContext& books, std::string_view employee_id,
                                                std::string_view date);

// BRANCH_FORBIDDEN when the caller's branch scope leaves the person out.
core::Status require_employee_in_scope(BooksContext& books, const HrEmployee& employee);

}  // namespace tavoro::db
