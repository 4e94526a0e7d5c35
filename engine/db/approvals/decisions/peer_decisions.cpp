// Whether a decision another device sends could have been made on it: a step of
// the submission standing here, after the steps before it approved, by the
// person a person step names (or the device owner where the policy lets them
// decide their own), on a submission still waiting when it was decided. A
// manager step is named at submission (the manager's login, or HR), so it is
// held as the person step it became. Who holds a role or the HR grants is
// known to the cloud, not to the book, so those steps are taken as their
// device judged them.
//
// "Still waiting" is judged by the stamps, not by the state now: a step decided
// before the withdrawal that arrived first, or before a decision of another
// step closed the submission, was made on a waiting submission and goes in;
// one stamped after either could not have been made.
#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "db/approvals/approval_internals.hpp"
#include "db/base/store.hpp"
#include "db/base/sync/sync_state.hpp"

namespace tavoro::db {
namespace {

// The reads of a peer's decision's cause, each by its key.
constexpr std::string_view kSubmissionOfDocument =
    "SELECT submission_id,policy_json,withdrawn FROM approval_submissions WHERE id=?";
// The stamp of the submission's latest write, which for a withdrawn one is its
// withdrawal or later (a resubmission names a new submission).
constexpr std::string_view kSubmissionStamp =
    "SELECT MAX(hlc) FROM sync_clock WHERE tbl='approval_submissions' AND pk=json_array(?) AND "
    "col IN ('*','withdrawn')";
// A decision of another step that closed the submission (a rejection, or the
// last step approved) stamped before the arriving one in an earlier write; a
// decision whose claim was ruled lost decided nothing. Two decisions of one step are a race of two
// devices, which the relay's order of their claims on the submission rules.
constexpr std::string_view kClosedBefore =
    "SELECT 1 FROM approvals r JOIN sync_clock c ON c.tbl='approvals' AND c.pk=json_array(r.id) "
    "AND c.col='*' WHERE r.doc_kind=?1 AND r.doc_id=?2 AND r.submission_id=?3 AND r.step<>?6 "
    "AND (r.status='rejected' OR r.step=?4) AND c.hlc<?5 AND (substr(c.hlc,1,15)<>substr(?5,1,15) "
    "OR substr(c.hlc,24)<>substr(?5,24)) AND COALESCE((SELECT d.standing FROM doc_claims d WHERE "
    "d.id=r.claim_id),'pending')<>'lost' LIMIT 1";
constexpr std::string_view kStepApproved =
    "SELECT 1 FROM approvals WHERE doc_kind=? AND doc_id=? AND submission_id=? AND step=? AND "
    "status='approved'";
constexpr std::string_view kClaimStanding = "SELECT standing FROM doc_claims WHERE id=?";
constexpr std::string_view kPolicyStamp =
    "SELECT MAX(hlc) FROM sync_clock WHERE tbl='approval_policies' AND pk=json_array(?)";
constexpr std::string_view kPeerDecisionReads[] = {kSubmissionOfDocument, kStepApproved,
                                                   kSubmissionStamp,      kClosedBefore,
                                                   kClaimStanding,        kPolicyStamp};

// Stamps of one write share its millisecond and its device, counting on
// within them: a write that decides a step and withdraws its submission (an
// activation approved and replaced at once) decided it while it waited.
bool same_write(std::string_view a, std::string_view b) {
  constexpr std::size_t kMillis = 15;
  constexpr std::size_t kNode = 23;
  return a.size() > kNode && b.size() > kNode && a.substr(0, kMillis) == b.substr(0, kMillis) &&
         a.substr(kNode) == b.substr(kNode);
}

// Why the member, as the list says, could not have decided the step; none when
// they could.
std::optional<std::string> step_author_falls_short(const core::Json& member,
                                                   const ApprovalStep& step) {
  const core::Json grants = member.value("grants", core::Json::array());
  const auto holds = [&grants](std::string_view grant) {
    for (const core::Json& held : grants) {
      if (held.is_string() && held.get_ref<const std::string&>() == grant) return true;
    }
    return false;
  };
  // The login a step names decides it on their own approvals, with no grant.
  if (step.kind == ApprovalStepKind::Person) return std::nullopt;
  if (!holds("approvals.approve")) return "An approval step by a member who may not approve";
  if (step.kind == ApprovalStepKind::HrGroup && !holds("hr.edit"))
    return "An approval step for HR by a member outside HR";
  if (step.kind != ApprovalStepKind::Role) return std::nullopt;
  const core::Json role = member.value("role", core::Json());
  if (!role.is_string() ||
      !equals_ignoring_ascii_case(role.get_ref<const std::string&>(), step.id.value_or("")))
    return "An approval step by a member who does not hold its role";
  return std::nullopt;
}

// The device owner holds every grant. Anyone else who decided a step is a
// member of the space's list this device last read: the login a person step
// names, or one holding the grant to approve and what the step asks, its role
// or HR's editing for an HR step.
core::Result<std::optional<std::string>> check_step_author(BooksContext& books,
                                                           const ApprovalStep& step,
                                                           std::string_view actor_id) {
  using Reason = std::optional<std::string>;
  if (actor_id == kDeviceOwner) return Reason();
  const std::optional<std::string> stored = TAVORO_TRY(get_meta_value(books, kSyncMembersKey));
  const core::Json members = core::parse_json(stored.value_or("[]"));
  if (!members.is_array()) return std::unexpected(core::storage_error());
  // A list may name one member under each role they hold.
  Reason why("An approval step by someone this device does not know as a member");
  for (const core::Json& member : members) {
    if (!member.is_object() || member.value("id", core::Json()) != actor_id) continue;
    why = step_author_falls_short(member, step);
    if (!why) return why;
  }
  return why;
}

}  // namespace

std::span<const std::string_view> peer_decision_reads() {
  return kPeerDecisionReads;
}

core::Result<std::optional<std::string>> check_peer_approval_step(
    BooksContext& books, std::string_view kind, std::string_view document_id,
    std::string_view submission_id, std::int64_t step, std::string_view actor_id,
    std::string_view hlc, std::string_view claim_id) {
  using Reason = std::optional<std::string>;
  const std::string key = approval_submission_key(kind, document_id);
  const std::optional<RowMap> submission =
      TAVORO_TRY(query_first_row(books.connection, kSubmissionOfDocument, {key}));
  if (!submission) return Reason("An approval step of a document not sent for approval here");
  const std::string_view waiting = TAVORO_TRY(row_str(*submission, "submission_id"));
  if (waiting != submission_id) return Reason("An approval step of a submission not made here");
  const std::string_view policy_text = TAVORO_TRY(row_str(*submission, "policy_json"));
  const std::optional<ApprovalPolicy> policy = TAVORO_TRY(read_stored_policy(policy_text));
  if (!policy) return Reason("An approval step of a document that needs no approval");
  if (step < 1 || static_cast<std::size_t>(step) > policy->steps.size())
    return Reason("An approval step its policy does not have");
  // A step that raced the withdrawal or the closing decision and lost its
  // claim counts for nothing; it goes in as it did on every other device.
  const SqlValue standing =
      TAVORO_TRY(query_scalar(books.connection, kClaimStanding, {std::string(claim_id)}));
  const bool lost_race = standing == SqlValue(std::string("lost"));
  const std::int64_t withdrawn = TAVORO_TRY(row_int(*submission, "withdrawn"));
  if (withdrawn != 0 && !lost_race) {
    const SqlValue stamp = TAVORO_TRY(query_scalar(books.connection, kSubmissionStamp, {key}));
    const auto* withdrawn_at = std::get_if<std::string>(&stamp);
    if (withdrawn_at == nullptr || (hlc >= *withdrawn_at && !same_write(hlc, *withdrawn_at)))
      return Reason("An approval step of a submission withdrawn before it");
  }
  const SqlValue closed = TAVORO_TRY(
      query_scalar(books.connection, kClosedBefore,
                   {std::string(kind), std::string(document_id), std::string(submission_id),
                    static_cast<std::int64_t>(policy->steps.size()), std::string(hlc), step}));
  if (!std::holds_alternative<std::monostate>(closed) && !lost_race)
    return Reason("An approval step of a submission decided before it");
  for (std::int64_t before = 1; before < step; ++before) {
    const SqlValue approved = TAVORO_TRY(query_scalar(
        books.connection, kStepApproved,
        {std::string(kind), std::string(document_id), std::string(submission_id), before}));
    if (std::holds_alternative<std::monostate>(approved))
      return Reason("An approval step before the steps it follows");
  }
  const ApprovalStep& decided = policy->steps[static_cast<std::size_t>(step - 1)];
  // A submission names its requester's manager by their login (or HR) when it
  // is made, so a manager step left unnamed is one no device here decides.
  if (decided.kind == ApprovalStepKind::Manager)
    return Reason("An approval step of a manager its submission never named");
  if (decided.kind == ApprovalStepKind::Person) {
    const bool named = actor_id == decided.id.value_or("");
    if (!named && !(policy->allow_self && actor_id == kDeviceOwner))
      return Reason("An approval step decided by someone its policy does not name");
  }
  return check_step_author(books, decided, actor_id);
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

core::Result<std::optional<std::string>> check_peer_decided_status(
    BooksContext& books, std::string_view kind, std::string_view document_id,
    bool decided_without_submission) {
  using Reason = std::optional<std::string>;
  const std::optional<RowMap> submission = TAVORO_TRY(query_first_row(
      books.connection, kSubmissionOfDocument, {approval_submission_key(kind, document_id)}));
  if (!submission) {
    if (decided_without_submission) return Reason();
    return Reason("Its submission for approval is not on this device");
  }
  return check_peer_approved_document(books, kind, document_id);
}

core::Result<bool> peer_policy_holds(BooksContext& books, std::string_view kind,
                                     core::Amount amount, const std::optional<std::string>& branch,
                                     std::string_view hlc) {
  const std::optional<ApprovalPolicyRef> policy =
      TAVORO_TRY(find_approval_policy(books, kind, amount, branch));
  if (!policy) return false;
  // The writer had no such policy to hold it by, and judged it so.
  const SqlValue stamp = TAVORO_TRY(query_scalar(books.connection, kPolicyStamp, {policy->id}));
  const auto* saved_at = std::get_if<std::string>(&stamp);
  return saved_at == nullptr || *saved_at <= hlc;
}

}  // namespace tavoro::db
