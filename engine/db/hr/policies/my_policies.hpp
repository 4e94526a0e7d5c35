// What employees are asked to read: the current policies (issued, in use and
// not replaced by an issued later version) with each one's own
// acknowledgement, and the business's privacy notice among them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "db/base/books_context.hpp"
#include "db/hr/policies/hr_policies.hpp"

namespace tavoro::db {

// In the order of the HR list: kind, title, version.
core::Result<std::vector<HrPolicy>> current_policies(BooksContext& books);

// When the employee acknowledged that version, none when they have not.
core::Result<std::optional<std::string>> policy_acknowledged_at(BooksContext& books,
                                                                std::string_view policy_id,
                                                                std::uint32_t version,
                                                                std::string_view employee_id);

// myPolicies: the current policies, each with the employee's acknowledgement.
core::Result<std::vector<HrPolicy>> employee_policies(BooksContext& books,
                                                      std::string_view employee_id);

// The notice of the HR settings when it is current, else the current privacy
// notice issued last (then the highest version, then the later in the list);
// with the employee's acknowledgement. None when there is no current notice.
core::Result<std::optional<HrPolicy>> employee_privacy_notice(BooksContext& books,
                                                              std::string_view employee_id);

}  // namespace tavoro::db
