/*
 * Field tables and shapes for staff requests and approval policies, where an operation wraps a
 * draft record that has a table of its own. Reading goes from the operation's table into the draft
 * and, for requests, on into the list of lines. No field here is marked LeftOut, so an empty
 * optional is written as null and the array form needs all its positions, even trailing optional
 * ones.
 */
#include "changes/request_policy_operations.hpp"

#include <array>
#include <nlohmann/json.hpp>

#include "changes/field_kinds.hpp"

namespace tavoro::changes {
namespace request_policy_fields {

// itemId is optional yet comes first, so a line in array form without an item starts with null:
// [null,"Pens","10","-1"].
constexpr std::array kRequestLine{
    field<&AiRequestLine::item_id, TextKind>("itemId"),
    field<&AiRequestLine::description, TextKind>("description"),
    field<&AiRequestLine::quantity, QuantityTextKind>("quantity"),
    field<&AiRequestLine::estimated_cost, AmountTextKind>("estimatedCost"),
};

// In the object form the optional keys may be absent, but lines and amount may not: a request
// without items still sends "lines":[]. Branch, department and project are keys of dims, and a
// branchId directly in the draft is refused as unknown.
constexpr std::array kRequestDraft{
    field<&AiRequestDraft::kind, TextKind>("kind"),
    field<&AiRequestDraft::employee_id, TextKind>("employeeId"),
    field<&AiRequestDraft::lines, ListKind<RecordKind<AiRequestLine>>>("lines"),
    field<&AiRequestDraft::amount, AmountTextKind>("amount"),
    field<&AiRequestDraft::category_account_id, TextKind>("categoryAccountId"),
    field<&AiRequestDraft::needed_by, TextKind>("neededBy"),
    field<&AiRequestDraft::return_by, TextKind>("returnBy"),
    field<&AiRequestDraft::dims, DimsKind>("dims"),
    field<&AiRequestDraft::note, TextKind>("note"),
};

// Four values in array form are refused with length 4 against 5, although the missing allowSelf is
// optional.
constexpr std::array kPolicyDraft{
    field<&AiPolicyDraft::doc_kind, TextKind>("docKind"),
    field<&AiPolicyDraft::over, AmountTextKind>("over"),
    field<&AiPolicyDraft::approvers, ListKind<TextKind>>("approvers"),
    field<&AiPolicyDraft::branch_id, TextKind>("branchId"),
    field<&AiPolicyDraft::allow_self, BoolKind>("allowSelf"),
};

// A single field, so the array form nests: the op, then the draft as an object or an array.
constexpr std::array kRequestCreate{
    field<&RequestCreate::draft, RecordKind<AiRequestDraft>>("draft"),
};

constexpr std::array kRequestCancel{
    field<&RequestCancel::id, TextKind>("id"),
    field<&RequestCancel::reason, TextKind>("reason"),
};

constexpr std::array kApprovalPolicySave{
    field<&ApprovalPolicySave::policy, RecordKind<AiPolicyDraft>>("policy"),
};

}  // namespace request_policy_fields

// The shape is a function-local static, so the returned reference stays valid after the call. Its
// text appears in refusals, as in "struct AiRequestLine with 4 elements".
const RecordShape& record_shape(RecordTag<AiRequestLine>) {
  static constexpr RecordShape kShape{"struct AiRequestLine", request_policy_fields::kRequestLine};
  return kShape;
}

const RecordShape& record_shape(RecordTag<AiRequestDraft>) {
  static constexpr RecordShape kShape{"struct AiRequestDraft",
                                      request_policy_fields::kRequestDraft};
  return kShape;
}

const RecordShape& record_shape(RecordTag<AiPolicyDraft>) {
  static constexpr RecordShape kShape{"struct AiPolicyDraft", request_policy_fields::kPolicyDraft};
  return kShape;
}

// Operations carry the longer "struct variant ChangeOperation::" label, which tells a fault in the
// operation itself from one in the draft inside it.
const RecordShape& record_shape(RecordTag<RequestCreate>) {
  static constexpr RecordShape kShape{"struct variant ChangeOperation::RequestCreate",
                                      request_policy_fields::kRequestCreate};
  return kShape;
}

const RecordShape& record_shape(RecordTag<RequestCancel>) {
  static constexpr RecordShape kShape{"struct variant ChangeOperation::RequestCancel",
                                      request_policy_fields::kRequestCancel};
  return kShape;
}

const RecordShape& record_shape(RecordTag<ApprovalPolicySave>) {
  static constexpr RecordShape kShape{"struct variant ChangeOperation::ApprovalPolicySave",
                                      request_policy_fields::kApprovalPolicySave};
  return kShape;
}

}  // namespace tavoro::changes
