/*
 * Reads an employee's policy acknowledgement and records it, each check returning before the
 * write.
 */
#include "db/hr/acknowledgements/my_policy_ack.hpp"

#include <optional>

#include "core/arg_record.hpp"
#include "core/result.hpp"
#include "db/approvals/branch_scope.hpp"
#include "db/hr/policies/hr_policies.hpp"

namespace tavoro::db {

constexpr auto record_fields(core::RecordTag<MyPolicyAck>) {
  using R = MyPolicyAck;
  // The order matters: it is also the order of the two values when they come without names.
  return core::list_fields(core::member<&R::policy_id, core::as_text>("policyId"),
                           core::member<&R::version, core::as_int<std::uint32_t>>("version"));
}

core::Result<MyPolicyAck> read_my_policy_ack(const core::Json& argument) {
  return core::read_checked_record<MyPolicyAck>(argument);
}

core::Status acknowledge_my_policy(BooksContext& books, std::string_view employee_id,
                                   const MyPolicyAck& ack, bool privacy) {
  const HrPolicy policy = TAVORO_TRY(load_hr_policy(books, ack.policy_id));
  // Tested before the kind, so an unissued notice is not found rather than of the wrong kind.
  if (!policy.issued_on || policy.archived) {
    return std::unexpected(core::not_found("Policy not found"));
  }
  if (privacy && policy.input.kind != "privacy_notice") {
    return std::unexpected(core::invalid_input("This is not the privacy notice"));
  }
  // `ack.version` is the version the employee sent; the loaded policy goes along with it.
  TAVORO_TRY(record_policy_ack(books, policy, ack.version, employee_id, AckMethod::Self,
                               std::nullopt, current_actor(books).id));
  return {};
}

}  // namespace tavoro::db
