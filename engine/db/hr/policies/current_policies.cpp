#include "db/hr/policies/current_policies.hpp"

#include "core/result.hpp"
#include "db/base/store.hpp"

namespace tavoro::db {

// current_policies itself is defined beside the employee's own policy list
// (my_policies.cpp), which both the list and the home read.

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
