// Whether a decision another device sends could have been made on it: a step of
// the submission standing here, after the steps before it approved, by the
// person a person step names (or the device owner where the policy lets them
// decide their own). Who holds a role or the HR grants is known to the cloud,
// not to the book, so those steps are taken as their device judged them. A
// submission withdrawn since (by a cancellation that won on another device)
// still takes its decisions: they count for nothing once it is withdrawn.
#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "db/approvals/approval_internals.hpp"
#include "db/base/store.hpp"

namespace tavoro::db {
namespace {

// The reads of a peer's decision's cause, each by its key.
constexpr std::string_view kSubmissionOfDocument =
    "SELECT submission_id,policy_json FROM approval_submissions WHERE id=?";
constexpr std::string_view kStepApproved =
    "SELECT 1 FROM approvals WHERE doc_kind=? AND doc_id=? AND submission_id=? AND step=? AND "
    "status='approved'";
constexpr std::string_view kPeerDecisionReads[] = {kSubmissionOfDocument, kStepApproved};

}  // namespace

std::span<const std::string_view> peer_decision_reads() {
  return kPeerDecisionReads;
}

core::Result<std::optional<std::string>> check_peer_approval_step(
    BooksContext& books, std::string_view kind, std::string_view document_id,
    std::string_view submission_id, std::int64_t step, std::string_view actor_id) {
  using Reason = std::optional<std::string>;
  const std::optional<RowMap> submission = TAVORO_TRY(query_first_row(
      books.connection, kSubmissionOfDocument, {approval_submission_key(kind, document_id)}));
  if (!submission) return Reason("An approval step of a document not sent for approval here");
  const std::string_view waiting = TAVORO_TRY(row_str(*submission, "submission_id"));
  if (waiting != submission_id) return Reason("An approval step of a submission not made here");
  const std::string_view policy_text = TAVORO_TRY(row_str(*submission, "policy_json"));
  const std::optional<ApprovalPolicy> policy = TAVORO_TRY(read_stored_policy(policy_text));
  if (!policy) return Reason("An approval step of a document that needs no approval");
  if (step < 1 || static_cast<std::size_t>(step) > policy->steps.size())
    return Reason("An approval step its policy does not have");
  for (std::int64_t before = 1; before < step; ++before) {
    const SqlValue approved = TAVORO_TRY(query_scalar(
        books.connection, kStepApproved,
        {std::string(kind), std::string(document_id), std::string(submission_id), before}));
    if (std::holds_alternative<std::monostate>(approved))
      return Reason("An approval step before the steps it follows");
  }
  const ApprovalStep& decided = policy->steps[static_cast<std::size_t>(step - 1)];
  if (decided.kind != ApprovalStepKind::Person) return Reason();
  if (actor_id == decided.id.value_or("")) return Reason();
  if (policy->allow_self && actor_id == kDeviceOwner) return Reason();
  return Reason("An approval step decided by someone its policy does not name");
}

core::Result<std::optional<std::string>> check_peer_approved_document(
    BooksContext& books, std::string_view kind, std::string_view document_id) {
  using Reason = std::optional<std::string>;
  const std::optional<RowMap> submission = TAVORO_TRY(query_first_row(
      books.connection, kSubmissionOfDocument, {approval_submission_key(kind, document_id)}));
  if (!submission) return Reason("Its document was not sent for approval here");
  const std::string submission_id = TAVORO_TRY(row_string(*submission, "submission_id"));
  const std::string_view policy_text = TAVORO_TRY(row_str(*submission, "policy_json"));
  const std::optional<ApprovalPolicy> policy = TAVORO_TRY(read_stored_policy(policy_text));
  if (!policy) return Reason();
  const SqlValue approved =
      TAVORO_TRY(query_scalar(books.connection, kStepApproved,
                              {std::string(kind), std::string(document_id), submission_id,
                               static_cast<std::int64_t>(policy->steps.size())}));
  if (std::holds_alternative<std::monostate>(approved))
    return Reason("Its document is not approved");
  return Reason();
}

}  // namespace tavoro::db
