/*
 * Connects the method names callers use to the HR policy functions. Each body reads its arguments,
 * calls the database layer and turns the result into JSON, and TAVORO_TRY ends it at the first
 * error, so a malformed argument is refused before any write. The HR bodies take the policy or
 * employee from the argument, while the employee's own bodies get the employee id from
 * linked_employee_id and so act for that person alone.
 */
#include "db/hr/policies/policies_bindings.hpp"

#include <nlohmann/json.hpp>
#include <vector>

#include "core/result.hpp"
#include "db/base/arg_readers.hpp"
#include "db/hr/acknowledgements/my_policy_ack.hpp"
#include "db/hr/data_export/linked_employee.hpp"
#include "db/hr/policies/hr_policies.hpp"
#include "db/hr/policies/my_policies.hpp"

namespace tavoro::db {
namespace {

core::Result<core::Json> hr_policies_body(BooksContext& books, std::string_view,
                                          std::span<const core::Json>) {
  const std::vector<HrPolicy> policies = TAVORO_TRY(list_hr_policies(books));
  core::Json out = core::Json::array();
  for (const HrPolicy& policy : policies) out.push_back(serialize_hr_policy(policy));
  return out;
}

// An unknown policy is an error from policy_acks, so an empty array means the policy exists and
// nobody has acknowledged it yet.
core::Result<core::Json> hr_policy_acks_body(BooksContext& books, std::string_view,
                                             std::span<const core::Json> args) {
  const std::string policy_id = TAVORO_TRY(require_text_value(argument_at(args, 0)));
  const std::vector<PolicyAck> acks = TAVORO_TRY(policy_acks(books, policy_id));
  core::Json out = core::Json::array();
  for (const PolicyAck& ack : acks) out.push_back(serialize_policy_ack(ack));
  return out;
}

core::Result<core::Json> save_policy_body(BooksContext& books, std::string_view,
                                          std::span<const core::Json> args) {
  const HrPolicyInput input = TAVORO_TRY(read_hr_policy_input(argument_at(args, 0)));
  const HrPolicy saved = TAVORO_TRY(save_policy(books, input));
  return serialize_hr_policy(saved);
}

core::Result<core::Json> issue_policy_body(BooksContext& books, std::string_view,
                                           std::span<const core::Json> args) {
  const std::string policy_id = TAVORO_TRY(require_text_value(argument_at(args, 0)));
  const HrPolicy issued = TAVORO_TRY(issue_policy(books, policy_id));
  return serialize_hr_policy(issued);
}

core::Result<core::Json> record_policy_ack_body(BooksContext& books, std::string_view,
                                                std::span<const core::Json> args) {
  const PolicyAckInput input = TAVORO_TRY(read_policy_ack_input(argument_at(args, 0)));
  const PolicyAck ack = TAVORO_TRY(record_hr_policy_ack(books, input));
  return serialize_policy_ack(ack);
}

core::Result<core::Json> my_policies_body(BooksContext& books, std::string_view,
                                          std::span<const core::Json>) {
  // The id is resolved from the books context, and the arguments are ignored, so a caller cannot
  // ask for another employee's list.
  const std::string employee_id = TAVORO_TRY(linked_employee_id(books));
  const std::vector<HrPolicy> policies = TAVORO_TRY(employee_policies(books, employee_id));
  core::Json out = core::Json::array();
  for (const HrPolicy& policy : policies) out.push_back(serialize_hr_policy(policy));
  return out;
}

core::Result<core::Json> my_privacy_notice_body(BooksContext& books, std::string_view,
                                                std::span<const core::Json>) {
  const std::string employee_id = TAVORO_TRY(linked_employee_id(books));
  const std::optional<HrPolicy> notice = TAVORO_TRY(employee_privacy_notice(books, employee_id));
  // Having no current notice is a normal answer, sent as JSON null; errors have already returned
  // above.
  if (!notice) return core::Json(nullptr);
  return serialize_hr_policy(*notice);
}

// Shared by the two acknowledge methods. `privacy` is passed on to acknowledge_my_policy, which
// with true refuses a policy that is not a privacy notice. Success answers null, so a caller
// wanting the recorded instant reads the list or the notice again.
core::Result<core::Json> acknowledge_own(BooksContext& books, const core::Json& argument,
                                         bool privacy) {
  // The argument is read before the employee is looked up, so a malformed one gets the fields
  // error whoever is calling.
  const MyPolicyAck ack = TAVORO_TRY(read_my_policy_ack(argument));
  const std::string employee_id = TAVORO_TRY(linked_employee_id(books));
  TAVORO_TRY(acknowledge_my_policy(books, employee_id, ack, privacy));
  return core::Json(nullptr);
}

core::Result<core::Json> acknowledge_policy_body(BooksContext& books, std::string_view,
                                                 std::span<const core::Json> args) {
  return acknowledge_own(books, argument_at(args, 0), false);
}

core::Result<core::Json> acknowledge_privacy_notice_body(BooksContext& books, std::string_view,
                                                         std::span<const core::Json> args) {
  return acknowledge_own(books, argument_at(args, 0), true);
}

}  // namespace

BindingTable hr_policies_bindings() {
  // Static storage keeps the entries alive after the return, whether or not the table copies them.
  // A new method needs its body above and an entry here, and the entries stand in name order.
  static constexpr MethodBinding kBindings[] = {
      {"acknowledgePolicy", acknowledge_policy_body},
      {"acknowledgePrivacyNotice", acknowledge_privacy_notice_body},
      {"hrPolicies", hr_policies_body},
      {"hrPolicyAcks", hr_policy_acks_body},
      {"issuePolicy", issue_policy_body},
      {"myPolicies", my_policies_body},
      {"myPrivacyNotice", my_privacy_notice_body},
      {"recordPolicyAck", record_policy_ack_body},
      {"savePolicy", save_policy_body},
  };
  return kBindings;
}

}  // namespace tavoro::db
