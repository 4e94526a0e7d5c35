// The request and approval policy operations the assistant proposes: raise a
// staff request, cancel one, save an approval policy. Their readers check
// form only: request and document kinds, dates and approvers are texts as
// received, settled when the change is planned.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "changes/payload_pieces.hpp"
#include "changes/record_shape.hpp"

namespace tavoro::changes {

struct AiRequestLine {
  std::optional<std::string> item_id;
  std::string description;
  QuantityText quantity;
  AmountText estimated_cost;

  bool operator==(const AiRequestLine&) const = default;
};

// Lines and amount are carried whatever the kind: a request for no items
// holds an empty list. Its branch, department and project sit in `dims`.
struct AiRequestDraft {
  std::string kind;
  std::optional<std::string> employee_id;
  std::vector<AiRequestLine> lines;
  AmountText amount;
  std::optional<std::string> category_account_id;
  std::optional<std::string> needed_by;
  std::optional<std::string> return_by;
  std::optional<AiDocumentDims> dims;
  std::optional<std::string> note;

  bool operator==(const AiRequestDraft&) const = default;
};

struct AiPolicyDraft {
  std::string doc_kind;
  AmountText over;                     // the threshold
  std::vector<std::string> approvers;  // one per step, in step order
  std::optional<std::string> branch_id;
  std::optional<bool> allow_self;  // may a requester approve their own

  bool operator==(const AiPolicyDraft&) const = default;
};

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

const RecordShape& record_shape(RecordTag<AiRequestLine>);
const RecordShape& record_shape(RecordTag<AiRequestDraft>);
const RecordShape& record_shape(RecordTag<AiPolicyDraft>);
const RecordShape& record_shape(RecordTag<RequestCreate>);
const RecordShape& record_shape(RecordTag<RequestCancel>);
const RecordShape& record_shape(RecordTag<ApprovalPolicySave>);

}  // namespace tavoro::changes
