// A document's approval state, derived on every read from its submission row,
// the policy copy it keeps, the decisions that count and the document as its
// hook describes it now; who may read it; and submitting a document.
#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "core/optional_json.hpp"
#include "core/result.hpp"
#include "core/sha256.hpp"
#include "db/approvals/approval_internals.hpp"
#include "db/base/audit.hpp"
#include "db/base/sync/claims.hpp"
#include "db/base/write_transaction.hpp"

namespace tavoro::db {
namespace {

// Works out where a document's approval stands and records new submissions. A read asks the kind's
// hook to describe the document, loads the submission row, and lets approval_state_from weigh the
// fingerprint, the stored policy and the decisions; callers that already hold those rows can enter
// there directly. The submission row holds no status, so a changed document or a new decision
// shows on the next read. Submitting runs the same derivation inside a write transaction, stores
// the submission, derives the state again and hands it to the hooks and the audit log.
const AuditAction kAuditApprovalSubmitted{"approval.submitted", kOfRecord,
                                          kApprovalStandingMembers};

// Joins the state's warnings when the device owner has already approved a step of the submission
// still waiting.
constexpr std::string_view kOnlyApprover =
    "You are the only member who can approve. Add a note to approve another step.";

// Loads the decisions of all the document's submissions, old ones included;
// approval_progress_among picks out those of one submission. A decision with no claim row counts
// as pending through the left join.
core::Result<DecisionRows> load_decision_rows(BooksContext& books, std::string_view kind,
                                              std::string_view document_id) {
  DecisionRows rows;
  // Oldest first, with rowid settling equal times. The order matters, because among decisions of
  // equal standing on a step the later one is taken.
  TAVORO_TRY(query_each_row(
      books.connection,
      "SELECT a.submission_id,a.step,a.status,a.note,COALESCE(c.standing,'pending') AS standing,"
      "a.actor_id "
      "FROM approvals a LEFT JOIN doc_claims c ON c.id=a.claim_id WHERE a.doc_kind=? AND "
      "a.doc_id=? ORDER BY a.at,a.rowid",
      {std::string(kind), std::string(document_id)}, [&](RowMap&& row) -> core::Result<RowFlow> {
        DecisionRow decision;
        decision.submission_id = TAVORO_TRY(approval_row_string(row, "submission_id"));
        const std::int64_t step = TAVORO_TRY(row_int(row, "step"));
        decision.step = static_cast<int>(step);
        const std::string_view status = TAVORO_TRY(row_str(row, "status"));
        // An unknown word fails the whole load. Without this check it would pass for a rejection,
        // since the flag below only asks whether the word is "approved".
        if (status != "approved" && status != "rejected") {
          return std::unexpected(core::storage_error());
        }
        decision.approved = status == "approved";
        decision.note = TAVORO_TRY(row_text(row, "note"));
        decision.standing = TAVORO_TRY(approval_row_string(row, "standing"));
        decision.actor_id = TAVORO_TRY(approval_row_string(row, "actor_id"));
        rows.push_back(std::move(decision));
        return RowFlow::Continue;
      }));
  return rows;
}

// A "request" can be viewed with any one of five grants, while other kinds go by their own view
// grant.
bool may_view_kind(const core::Actor& actor, const ApprovalKind& kind) {
  if (kind.kind == "request") {
    for (std::string_view grant :
         {"approvals.approve", "stock.edit", "purchases.edit", "money.edit", "payroll.edit"}) {
      if (holds_grant(actor, grant)) return true;
    }
    return false;
  }
  // A kind with no view grant is opened to no one by this rule, even if an actor's list held an
  // empty name.
  return !kind.view_grant.empty() && holds_grant(actor, kind.view_grant);
}

// Runs inside the write opened by submit_document_for_approval, and any failing step returns its
// error at once. The state passed in is replaced by the one derived from the stored row.
core::Status record_approval_submission(BooksContext& books, std::string_view kind,
                                        std::string_view document_id,
                                        const ApprovalDocument& document,
                                        const std::optional<ApprovalPolicy>& policy,
                                        ApprovalState& state) {
  const std::string key = approval_submission_key(kind, document_id);
  const std::string claim = TAVORO_TRY(claim_doc_by_kind(ClaimKind::Approval, key));
  core::Json effect = core::Json::object();
  effect["kind"] = kind;
  effect["id"] = document_id;
  TAVORO_TRY(claim_documents(books, {claim}, "approval.submit", effect));
  // A fresh id for each submission is what sets old decisions aside: they keep the earlier id, so
  // a resubmitted document starts again at its first step.
  const std::string submission_id = TAVORO_TRY(new_id(books));
  const std::string now = TAVORO_TRY(clock_now_text(books));
  // Having no policy is stored as the JSON text null, not as a missing value. read_stored_policy
  // turns it back into no policy, which approval_state_from reads as approved at once.
  const core::Json policy_json = policy ? serialize_approval_policy(*policy) : core::Json(nullptr);
  std::string policy_text = TAVORO_TRY(compact_json_text(policy_json));
  // One row is kept per document key, so a resubmission overwrites the last one. Withdrawn must go
  // back to 0 here, or the new submission would still read as withdrawn.
  TAVORO_TRY(sql_execute(
      books.connection,
      "INSERT INTO approval_submissions(id,doc_kind,doc_id,submission_id,policy_json,fingerprint,"
      "requester_id,withdrawn,submitted_at,requester_name) VALUES(?,?,?,?,?,?,?,0,?,?) ON "
      "CONFLICT(id) DO UPDATE SET submission_id=excluded.submission_id,policy_json=excluded."
      "policy_json,fingerprint=excluded.fingerprint,requester_id=excluded.requester_id,"
      "withdrawn=0,submitted_at=excluded.submitted_at,requester_name=excluded.requester_name",
      {key, std::string(kind), std::string(document_id), submission_id, std::move(policy_text),
       document.fingerprint, document.requester_id, now, current_actor(books).name}));
  // Derived only after the row is written, so the hooks and the audit event get the new
  // submission's id and status, not the earlier ones.
  state = TAVORO_TRY(approval_state_of(books, kind, document_id, document));
  const ApprovalHook hook = TAVORO_TRY(find_approval_handler(kind));
  // The kind's own hook takes the status before any follow-up is started. Without a policy the
  // status is already Approved here, so the follow-up below can start on submission.
  TAVORO_TRY(hook.apply(books, document_id, state.status));
  TAVORO_TRY(run_approval_hook(books, kind, document_id, state.status));
  TAVORO_TRY(write_audit_log(books, kAuditApprovalSubmitted, serialize_approval_state(state),
                             hook.record_classes));
  return {};
}

}  // namespace

// Starts the follow-up of a final decision. A waiting or withdrawn status does nothing and
// succeeds, and so do books on which no follow-up is installed.
core::Status run_approval_hook(BooksContext& books, std::string_view kind,
                               std::string_view document_id, ApprovalStatus status) {
  if (status != ApprovalStatus::Approved && status != ApprovalStatus::Rejected) return {};
  const ApprovalDecisionRuns* runs = books.find_state<ApprovalDecisionRuns>();
  if (runs == nullptr || runs->start == nullptr) return {};
  return runs->start(books, kind, document_id, approval_status_word(status));
}

// Copies the text out of the row, so that the result can outlive it.
core::Result<std::string> approval_row_string(const RowMap& row, std::string_view column) {
  const std::string_view text = TAVORO_TRY(row_str(row, column));
  return std::string(text);
}

core::Result<bool> approval_row_has(const RowMap& row, std::string_view column) {
  const std::optional<std::string> text = TAVORO_TRY(row_text(row, column));
  return text.has_value();
}

bool holds_grant(const core::Actor& actor, std::string_view grant) {
  return std::ranges::find(actor.permissions, grant) != actor.permissions.end();
}

std::string sha256_hex(std::string_view text) {
  const core::Sha256Digest digest = core::sha256(text);
  return core::to_hex_lower(digest);
}

// Hashes the value's compact text, so two values share a fingerprint when they are written out
// alike.
core::Result<std::string> json_fingerprint(const core::Json& value) {
  const std::string text = TAVORO_TRY(compact_json_text(value));
  return sha256_hex(text);
}

core::Json serialize_approval_state(const ApprovalState& state) {
  return serialize_approval_state_with(
      state, state.policy ? serialize_approval_policy(*state.policy) : core::Json(nullptr));
}

// Takes the policy already as JSON, so a caller that has it in that form need not have it
// serialized again. Absent optional members are still written, so every state has the same
// members.
core::Json serialize_approval_state_with(const ApprovalState& state, core::Json policy) {
  // The members are appended straight to the object's list, room made for all
  // of them at once: their names are distinct, and a whole inbox writes out
  // thousands of states, where looking each name up first was a visible share.
  core::Json::object_t members;
  members.reserve(13);
  const auto add = [&](const char* key, core::Json value) {
    // The qualified name calls the plain list beneath the ordered map and goes past the map's own
    // search for the key. A name added twice would therefore stay in twice.
    members.core::Json::object_t::Container::emplace_back(key, std::move(value));
  };
  core::Json warnings = core::Json::array();
  for (const std::string& warning : state.warnings) warnings.push_back(warning);
  add("warnings", std::move(warnings));
  add("docKind", state.doc_kind);
  add("docId", state.doc_id);
  add("amount", state.amount);
  add("branchId", core::optional_json(state.branch_id));
  add("submissionId", core::optional_json(state.submission_id));
  add("status", std::string(approval_status_word(state.status)));
  add("step", state.step);
  add("policy", std::move(policy));
  add("requesterId", state.requester_id);
  add("note", core::optional_json(state.note));
  add("label", core::optional_json(state.label));
  add("routingNote", core::optional_json(state.routing_note));
  add("autoApproved", state.auto_approved);
  return core::Json(std::move(members));
}

// The id is set first so that it leads the reply; the state's members follow in their own order.
core::Json approval_request_reply(std::string_view id, const ApprovalState& state) {
  core::Json out = core::Json::object();
  out["id"] = id;
  const core::Json members = serialize_approval_state(state);
  for (const auto& [key, value] : members.items()) out[key] = value;
  return out;
}

core::Result<ApprovalProgress> approval_progress(BooksContext& books, std::string_view kind,
                                                 std::string_view document_id,
                                                 std::string_view submission_id,
                                                 std::size_t steps) {
  const DecisionRows rows = TAVORO_TRY(load_decision_rows(books, kind, document_id));
  return approval_progress_among(rows, submission_id, steps);
}

// Walks the steps from 1 and stops at the first one undecided or rejected. With two steps, an
// approval of step 1 alone gives step 1 and leaves the status as it began; an approval of step 2
// as well gives step 2 and Approved. Progress thus counts the approved steps.
ApprovalProgress approval_progress_among(const DecisionRows& rows, std::string_view submission_id,
                                         std::size_t steps) {
  ApprovalProgress progress;
  for (int n = 1; n <= static_cast<int>(steps); ++n) {
    const DecisionRow* picked = nullptr;
    for (const DecisionRow& decision : rows) {
      // Decisions of another submission, of another step, or whose claim was lost don't count.
      if (decision.submission_id != submission_id || decision.step != n ||
          decision.standing == "lost") {
        continue;
      }
      // A won row beats any later row that has not won.
      if (picked == nullptr || picked->standing != "won" || decision.standing == "won") {
        picked = &decision;
      }
    }
    // A gap ends the walk, so an approval of step 3 has no effect while step 2 has no decision
    // that counts.
    if (picked == nullptr) break;
    // The note is that of the last decision reached, and a decision without one clears the note of
    // the step before.
    progress.note = picked->note;
    if (!picked->approved) {
      // The step stays at the count approved so far: a rejection of step 2 leaves it at 1.
      progress.status = ApprovalStatus::Rejected;
      break;
    }
    progress.step = n;
    if (n == static_cast<int>(steps)) progress.status = ApprovalStatus::Approved;
  }
  return progress;
}

// Keeps three outcomes apart: text that doesn't parse is a storage error, a JSON null is a
// submission made without a policy, and anything else must read as a policy.
core::Result<std::optional<ApprovalPolicy>> read_stored_policy(std::string_view policy_text) {
  const core::Json policy = core::parse_json(policy_text);
  if (policy.is_discarded()) return std::unexpected(core::storage_error());
  if (policy.is_null()) return std::optional<ApprovalPolicy>();
  ApprovalPolicy read = TAVORO_TRY(read_approval_policy(policy));
  return std::optional<ApprovalPolicy>(std::move(read));
}

core::Result<ApprovalState> approval_state_of(BooksContext& books, std::string_view kind,
                                              std::string_view document_id,
                                              const ApprovalDocument& document) {
  const std::optional<RowMap> row =
      TAVORO_TRY(query_first_row(books.connection,
                                 "SELECT submission_id,policy_json,fingerprint,withdrawn FROM "
                                 "approval_submissions WHERE id=?",
                                 {approval_submission_key(kind, document_id)}));
  // No row means the document was not submitted, which the null pointer tells approval_state_from.
  if (!row) return approval_state_from(books, kind, document_id, document, nullptr);
  StoredSubmission submission;
  submission.submission_id = TAVORO_TRY(approval_row_string(*row, "submission_id"));
  const std::string_view policy_text = TAVORO_TRY(row_str(*row, "policy_json"));
  submission.policy = TAVORO_TRY(read_stored_policy(policy_text));
  submission.fingerprint = TAVORO_TRY(approval_row_string(*row, "fingerprint"));
  const std::int64_t withdrawn = TAVORO_TRY(row_int(*row, "withdrawn"));
  submission.withdrawn = withdrawn != 0;
  return approval_state_from(books, kind, document_id, document, &submission);
}

// The order of the checks decides the answer. A null submission returns the document's own facts
// alone; a withdrawn or changed one comes before a missing policy, so an automatic approval also
// lapses when its document changes; decisions are looked at last.
core::Result<ApprovalState> approval_state_from(BooksContext& books, std::string_view kind,
                                                std::string_view document_id,
                                                const ApprovalDocument& document,
                                                const StoredSubmission* submission) {
  ApprovalState state;
  state.doc_kind = std::string(kind);
  state.doc_id = std::string(document_id);
  state.amount = document.amount;
  state.branch_id = document.branch_id;
  state.requester_id = document.requester_id;
  if (submission == nullptr) return state;
  state.submission_id = submission->submission_id;
  state.policy = submission->policy;
  // A changed document reads as withdrawn without anything being written. If its fingerprint comes
  // back to the stored one, the submission and its decisions count again, unless the row itself is
  // marked withdrawn.
  if (submission->fingerprint != document.fingerprint || submission->withdrawn) {
    state.status = ApprovalStatus::Withdrawn;
    return state;
  }
  if (!state.policy) {
    state.status = ApprovalStatus::Approved;
    state.auto_approved = true;
    return state;
  }
  ApprovalProgress progress;
  // A null pointer means the decisions were not loaded, so they are queried here. An empty list is
  // different: it says there are none, and no query is made.
  if (submission->decisions != nullptr) {
    progress = approval_progress_among(*submission->decisions, *state.submission_id,
                                       state.policy->steps.size());
  } else {
    progress = TAVORO_TRY(approval_progress(books, kind, document_id, *state.submission_id,
                                            state.policy->steps.size()));
  }
  state.status = progress.status;
  state.step = progress.step;
  state.note = progress.note;
  // Warnings and the routing note concern a step still to be decided, so a finished state skips
  // the lookups below.
  if (state.status != ApprovalStatus::PendingApproval) return state;
  // Only the device owner, acting without sessions, is warned.
  if (!books.session_actor) {
    bool approved_before = false;
    // Both ways ask the same question, one of the rows in hand and the other of the database, and
    // must give the same answer.
    if (submission->decisions != nullptr) {
      approved_before =
          actor_approved_among(*submission->decisions, state, current_actor(books).id);
    } else {
      approved_before = TAVORO_TRY(actor_approved_in_submission(books, state));
    }
    if (approved_before) state.warnings.emplace_back(kOnlyApprover);
  }
  // The step counts approvals, so it is also the zero-based index of the step now waiting: after
  // one approval of two, steps[1]. The size check covers a policy with no steps, which has nothing
  // at index 0.
  if (static_cast<std::size_t>(state.step) < state.policy->steps.size() &&
      state.policy->steps[static_cast<std::size_t>(state.step)].kind == ApprovalStepKind::HrGroup) {
    // Said as the books stand now: a requester given a manager since is routed
    // to HR by the policy itself, and no note is owed.
    const ManagerRoute route = TAVORO_TRY(find_manager_route(books, state.requester_id));
    if (!route.login) state.routing_note = route.hr_note;
  }
  return state;
}

// Asks whether the current actor approved any step of this submission, leaving out lost claims. A
// state with no submission id answers no without a query.
core::Result<bool> actor_approved_in_submission(BooksContext& books, const ApprovalState& state) {
  if (!state.submission_id) return false;
  const SqlValue found = TAVORO_TRY(query_scalar(
      books.connection,
      "SELECT 1 FROM approvals r WHERE r.doc_kind=? AND r.doc_id=? AND r.submission_id=? AND "
      "r.actor_id=? AND r.status='approved' AND " +
          std::string(kClaimNotLost) + " LIMIT 1",
      {state.doc_kind, state.doc_id, *state.submission_id, current_actor(books).id}));
  // The query selects the constant 1, so an empty value can only mean that no row matched.
  return !std::holds_alternative<std::monostate>(found);
}

// The in-memory form of actor_approved_in_submission. A change to what counts as an approval in
// one has to be made in the other.
bool actor_approved_among(const DecisionRows& decisions, const ApprovalState& state,
                          std::string_view actor_id) {
  if (!state.submission_id) return false;
  return std::ranges::any_of(decisions, [&](const DecisionRow& decision) {
    return decision.submission_id == *state.submission_id && decision.actor_id == actor_id &&
           decision.approved && decision.standing != "lost";
  });
}

// Makes no access check; read_approval_state is the form that refuses a caller who may not see the
// state.
core::Result<ApprovalState> load_approval_state(BooksContext& books, std::string_view kind,
                                                std::string_view document_id) {
  const ApprovalHook hook = TAVORO_TRY(find_approval_handler(kind));
  const ApprovalDocument document = TAVORO_TRY(hook.describe(books, document_id));
  return approval_state_of(books, kind, document_id, document);
}

// Lets a caller in on the first ground that holds: the owner without a session, the requester, a
// holder of the kind's view grant, the person named on the waiting step, then anyone who may
// decide it. The cheaper grounds come before the one that may need the books.
core::Status check_approval_state_access(BooksContext& books, const ApprovalState& state,
                                         const ApprovalDocument& document) {
  if (!books.session_actor) return {};
  const core::Actor& actor = *books.session_actor;
  if (actor.id == document.requester_id) return {};
  const ApprovalKind kind = TAVORO_TRY(approval_kind(state.doc_kind));
  if (may_view_kind(actor, kind)) return {};
  // Looks at the waiting step alone. With step at 0, a person named on the second step is not let
  // in by this until the first is approved.
  if (state.policy && static_cast<std::size_t>(state.step) < state.policy->steps.size()) {
    const ApprovalStep& step = state.policy->steps[static_cast<std::size_t>(state.step)];
    if (step.kind == ApprovalStepKind::Person && step.id == actor.id) return {};
  }
  // Being able to decide opens a document only while it is open; once it is closed, one of the
  // grounds above must hold.
  if (document.open) {
    const bool decides = TAVORO_TRY(approver_may_decide(books, state));
    if (decides) return {};
  }
  return std::unexpected(core::approval_forbidden());
}

core::Result<ApprovalState> read_approval_state(BooksContext& books, std::string_view kind,
                                                std::string_view document_id) {
  const ApprovalHook hook = TAVORO_TRY(find_approval_handler(kind));
  // One description serves both the state and the access check, so the two judge the same amount,
  // requester and fingerprint.
  const ApprovalDocument document = TAVORO_TRY(hook.describe(books, document_id));
  ApprovalState state = TAVORO_TRY(approval_state_of(books, kind, document_id, document));
  TAVORO_TRY(check_approval_state_access(books, state, document));
  return state;
}

namespace {

// Routed once, at submission, so the stored copy names who decides: the
// manager's own login, or HR when the requester has no manager who could (a
// manager managing themself included, who would otherwise approve their own).
core::Status route_manager_steps(BooksContext& books, std::string_view requester_id,
                                 ApprovalPolicy& policy) {
  // Looks for a manager step first, so a policy without one needs no lookup of the requester's
  // manager.
  const bool has_manager_step = std::ranges::any_of(policy.steps, [](const ApprovalStep& step) {
    return step.kind == ApprovalStepKind::Manager;
  });
  if (!has_manager_step) return {};
  const ManagerRoute route = TAVORO_TRY(find_manager_route(books, requester_id));
  std::optional<std::string> manager = route.login;
  // Dropping the login here sends a requester who is their own manager down the same path as one
  // with no manager, to HR.
  if (manager && *manager == requester_id) manager.reset();
  // Each manager step gets the same route, while steps of other kinds keep their place and
  // content. The number of steps is unchanged.
  for (ApprovalStep& step : policy.steps) {
    if (step.kind != ApprovalStepKind::Manager) continue;
    step = manager ? ApprovalStep{ApprovalStepKind::Person, *manager}
                   : ApprovalStep{ApprovalStepKind::HrGroup, {}};
  }
  return {};
}

// Describes the document again inside the write, since it may have changed after the earlier read.
// Refusals come before anything is stored.
core::Result<ApprovalState> submit_in_write(BooksContext& books, std::string_view kind,
                                            std::string_view document_id, core::Amount amount,
                                            const std::optional<std::string>& branch) {
  const ApprovalHook hook = TAVORO_TRY(find_approval_handler(kind));
  const ApprovalDocument document = TAVORO_TRY(hook.describe(books, document_id));
  if (!document.open) {
    return std::unexpected(
        core::invalid_input("This document is closed; undo it before resubmitting"));
  }
  // The caller must name the amount and branch the document has now. If it was edited from 100 to
  // 120 after the caller read it, a submission for 100 is a conflict.
  if (document.amount != amount || document.branch_id != branch) {
    return std::unexpected(core::approval_conflict());
  }
  const core::Actor actor = current_actor(books);
  // The requester needs no grant to submit. Anyone else needs the kind's submit grant, and a kind
  // without one refuses them outright.
  if (actor.id != document.requester_id) {
    const ApprovalKind entry = TAVORO_TRY(approval_kind(kind));
    if (entry.submit_grant.empty()) return std::unexpected(core::approval_forbidden());
    TAVORO_TRY(require_permission(books, entry.submit_grant));
  }
  ApprovalState state = TAVORO_TRY(approval_state_of(books, kind, document_id, document));
  // Submitting again while waiting or approved returns the state as it is, so decisions already
  // made are kept. A rejected, withdrawn or unsubmitted document goes on to a new submission.
  if (state.status == ApprovalStatus::PendingApproval || state.status == ApprovalStatus::Approved) {
    return state;
  }
  std::optional<ApprovalPolicy> policy =
      TAVORO_TRY(find_approval_policy(books, kind, amount, branch));
  // Must come before the submission is recorded, because the stored copy is what later reads use
  // to tell who decides.
  if (policy) TAVORO_TRY(route_manager_steps(books, document.requester_id, *policy));
  TAVORO_TRY(record_approval_submission(books, kind, document_id, document, policy, state));
  return state;
}

}  // namespace

// Tells who would decide first if such a document were submitted, without storing anything. No
// policy, or one with no steps, gives no approver.
core::Result<std::optional<FirstApprover>> first_approver(BooksContext& books,
                                                          std::string_view kind,
                                                          core::Amount amount,
                                                          const std::optional<std::string>& branch,
                                                          std::string_view requester_id) {
  std::optional<ApprovalPolicy> policy =
      TAVORO_TRY(find_approval_policy(books, kind, amount, branch));
  if (!policy || policy->steps.empty()) return std::nullopt;
  // Read before routing, which rewrites a manager step as a person or HR. Afterwards a person who
  // came from a manager step could not be told from one named in the policy.
  const bool to_manager = policy->steps.front().kind == ApprovalStepKind::Manager;
  TAVORO_TRY(route_manager_steps(books, requester_id, *policy));
  // A first step for the manager gives Manager when a login was found and Hr when not. Routing
  // leaves no manager step behind, so of the two cases that break out, only a role is met here,
  // and it is answered as Named.
  switch (policy->steps.front().kind) {
    case ApprovalStepKind::HrGroup:
      return FirstApprover::Hr;
    case ApprovalStepKind::Person:
      return to_manager ? FirstApprover::Manager : FirstApprover::Named;
    case ApprovalStepKind::Role:
    case ApprovalStepKind::Manager:
      break;
  }
  return FirstApprover::Named;
}

// The checks and the submission in one write, so what they read stays true
// until the submission is stored; a document already waiting or approved is
// answered as it stands and nothing of the write is kept.
core::Result<ApprovalState> submit_document_for_approval(BooksContext& books, std::string_view kind,
                                                         std::string_view document_id,
                                                         core::Amount amount,
                                                         const std::optional<std::string>& branch) {
  // Inside a write already open this early read would save nothing, so the work goes straight to
  // submit_in_write.
  if (books.write_depth == 0) {
    // Read first: a document already waiting or approved opens no write at all.
    const ApprovalHook hook = TAVORO_TRY(find_approval_handler(kind));
    const ApprovalDocument document = TAVORO_TRY(hook.describe(books, document_id));
    const ApprovalState now = TAVORO_TRY(approval_state_of(books, kind, document_id, document));
    const bool standing =
        now.status == ApprovalStatus::PendingApproval || now.status == ApprovalStatus::Approved;
    // The shortcut is taken only when submit_in_write would have nothing to refuse. A closed
    // document, another amount or branch, or a session user other than the requester goes on to
    // the write, where the proper refusal or grant check is made.
    if (standing && document.open && document.amount == amount && document.branch_id == branch &&
        (current_actor(books).id == document.requester_id || !books.session_actor)) {
      return now;
    }
  }
  // Filled by the function run inside the transaction. A failure returns before the value is read
  // below, so it is set whenever that line is reached.
  std::optional<ApprovalState> state;
  TAVORO_TRY(write_transaction(books, [&](BooksContext& inner) -> core::Status {
    state = TAVORO_TRY(submit_in_write(inner, kind, document_id, amount, branch));
    return {};
  }));
  return std::move(*state);
}

// For callers that need to know only whether the submission went through; the state is dropped and
// errors pass on unchanged.
core::Status submit_for_approval(BooksContext& ctx, std::string_view kind,
                                 std::string_view document_id, core::Amount amount,
                                 const std::optional<std::string>& branch) {
  TAVORO_TRY(submit_document_for_approval(ctx, kind, document_id, amount, branch));
  return {};
}

}  // namespace tavoro::db
