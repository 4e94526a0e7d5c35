#include "changes/request_policy_operations.hpp"

#include <array>
#include <nlohmann/json.hpp>

namespace tavoro::changes {
namespace request_policy_fields {

constexpr std::array kRequestCreate{
    field<&RequestCreate::draft, HeldKind>("draft"),
};

constexpr std::array kRequestCancel{
    field<&RequestCancel::id, TextKind>("id"),
    field<&RequestCancel::reason, TextKind>("reason"),
};

constexpr std::array kApprovalPolicySave{
    field<&ApprovalPolicySave::policy, HeldKind>("policy"),
};

}  // namespace request_policy_fields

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
