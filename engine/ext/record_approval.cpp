/*
 * Describes to the shared manifest code how the three approval structs map to JSON keys. A table
 * row ties a key to a member and the kind that reads it, and the record_shape overloads, picked by
 * tag type, hand the tables out.
 */
#include "ext/record_approval.hpp"

#include <array>

namespace tavoro::ext {
namespace approval_shape {

constexpr std::array kPolicyStepKeys{required_key<&PolicyStep::slot, TextKind>("slot")};

constexpr std::array kPolicyTemplateKeys{
    optional_key<&PolicyTemplate::min_amount, TextKind>("minAmount"),
    required_key<&PolicyTemplate::steps, RecordListKind<PolicyStep>>("steps"),
};

// Row order is also element order when an approval is given as an array: `[null,"submit"]` leaves
// amountField unset and fills submitAction.
constexpr std::array kApprovalKeys{
    optional_key<&Approval::amount_field, TextKind>("amountField"),
    required_key<&Approval::submit_action, TextKind>("submitAction"),
    optional_key<&Approval::policy_template, RecordKind<PolicyTemplate>>("policyTemplate"),
};

}  // namespace approval_shape

const RecordShape& record_shape(RecordTag<PolicyStep>) {
  static constexpr RecordShape kShape{"struct PolicyStep", approval_shape::kPolicyStepKeys};
  return kShape;
}

const RecordShape& record_shape(RecordTag<PolicyTemplate>) {
  static constexpr RecordShape kShape{"struct PolicyTemplate", approval_shape::kPolicyTemplateKeys};
  return kShape;
}

const RecordShape& record_shape(RecordTag<Approval>) {
  static constexpr RecordShape kShape{"struct Approval", approval_shape::kApprovalKeys};
  return kShape;
}

}  // namespace tavoro::ext
