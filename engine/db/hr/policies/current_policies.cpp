#include "db/hr/policies/current_policies.hpp"

#include <set>

#include "core/result.hpp"
#include "db/base/store.hpp"

namespace tavoro::db {

core::Result<std::vector<HrPolicy>> current_policies(BooksContext& books) {
  std::vector<HrPolicy> policies = TAVORO_TRY(list_hr_policies(books));
  // A draft of a new version leaves the issued one standing.
  std::set<std::string, std::less<>> superseded;
  for (const HrPolicy& policy : policies) {
    if (policy.issued_on && policy.input.supersedes_id) {
      superseded.insert(*policy.input.supersedes_id);
    }
  }
  std::erase_if(policies, [&](const HrPolicy& policy) {
    return !policy.issued_on || policy.archived || superseded.contains(policy.id);
  });
  return policies;
}

core::Result<std::optional<std::string>> policy_acknowledged_at(BooksContext& books,
                                                                const HrPolicy& policy,
                                                                std::string_view employee_id) {
  const std::optional<RowMap> row = TAVORO_TRY(query_first_row(
      books.connection,
      "SELECT acknowledged_at FROM hr_policy_acks WHERE policy_id=? AND version=? AND "
      "employee_id=?",
      {SqlValue(policy.id), SqlValue(std::int64_t{policy.input.version}),
       SqlValue(std::string(employee_id))}));
  if (!row) return std::nullopt;
  const std::string_view at = TAVORO_TRY(row_str(*row, "acknowledged_at"));
  return std::string(at);
}

}  // namespace tavoro::db
