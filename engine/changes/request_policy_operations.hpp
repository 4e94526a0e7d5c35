// The request and approval policy operations the assistant proposes.
// Each record's own fields, and the kinds of the fields held as HeldValue,
// come with the group's records; until then they are kept as given.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "changes/field_kinds.hpp"
#include "changes/payload_pieces.hpp"
#include "changes/record_shape.hpp"

namespace tavoro::changes {

using AiRequestDraft = HeldValue;
using AiPolicyDraft = HeldValue;

struct RequestCreate {
  static constexpr std::string_view kOp = "request.create";
  AiRequestDraft draft;

  bool operator==(const RequestCreate&) const = default;
};

struct RequestCancel {
  static constexpr std::string_view kOp = "request.cancel";
  std::string id;
  std::string reason;

  bool operator==(const RequestCancel&) const = default;
};

struct ApprovalPolicySave {
  static constexpr std::string_view kOp = "approval_policy.save";
  AiPolicyDraft policy;

  bool operator==(const ApprovalPolicySave&) const = default;
};

const RecordShape& record_shape(RecordTag<RequestCreate>);
const RecordShape& record_shape(RecordTag<RequestCancel>);
const RecordShape& record_shape(RecordTag<ApprovalPolicySave>);

}  // namespace tavoro::changes
