// The policies employees are asked to read now, and whether one of them has
// read the version in force: what the employee's own policy list and home ask.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "db/base/books_context.hpp"
#include "db/hr/policies/hr_policies.hpp"

namespace tavoro::db {

// The issued, unarchived versions that no issued version supersedes, in the
// order of list_hr_policies (kind, title, version).
core::Result<std::vector<HrPolicy>> current_policies(BooksContext& books);

// When the employee acknowledged this very version of the policy, if they did.
core::Result<std::optional<std::string>> policy_acknowledged_at(BooksContext& books,
                                                                const HrPolicy& policy,
                                                                std::string_view employee_id);

}  // namespace tavoro::db
