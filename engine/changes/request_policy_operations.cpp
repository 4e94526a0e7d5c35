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

const RecordSpec& record_spec(RecordTag<RequestCreate>) {
  static constexpr RecordSpec kSpec{"struct variant ChangeOperation::RequestCreate",
                                    request_policy_fields::kRequestCreate};
  return kSpec;
}

const RecordSpec& record_spec(RecordTag<RequestCancel>) {
  static constexpr RecordSpec kSpec{"struct variant ChangeOperation::RequestCancel",
                                    request_policy_fields::kRequestCancel};
  return kSpec;
}

const RecordSpec& record_spec(RecordTag<ApprovalPolicySave>) {
  static constexpr RecordSpec kSpec{"struct variant ChangeOperation::ApprovalPolicySave",
                                    request_policy_fields::kApprovalPolicySave};
  return kSpec;
}

}  // namespace tavoro::changes
