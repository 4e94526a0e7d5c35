// Deciding the current step of a waiting document, the approver test, and
// withdrawing a submission (stale, or because its document changed or went).
#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>

#include "core/result.hpp"
#include "db/approvals/approval_internals.hpp"
#include "db/base/audit.hpp"
#include "db/base/sync/claims.hpp"
#include "db/base/write_transaction.hpp"

namespace tavoro::db {
namespace {

const AuditAction kAuditApprovalWithdrawn{"approval.withdrawn", kOfRecord};
// The detail of this action is a whole serialized approval state, so it is declared with that
// state's members; the other two record just a kind and an id.
const AuditAction kAuditApprovalDecided{"approval.decided", kOfRecord, kApprovalStandingMembers};
const AuditAction kAuditApprovalUnavailable{"approval.unavailable", kOfRecord};

// Absent, empty and whitespace-only notes are all blank: "  " is, " ok" is not.
bool blank_note(const std::optional<std::string>& text) {
  return !text || text->find_first_not_of(" \t\r\n\f\v") == std::string::npos;
}

// The role name alone is not enough: an API key or an extension acting with the owner role gets
// none of the owner's exceptions.
bool counts_as_owner(const core::Actor& actor) {
  return actor.role && equals_ignoring_ascii_case(*actor.role, "owner") &&
         actor.via.kind != core::ActorViaKind::ApiKey &&
         actor.via.kind != core::ActorViaKind::Extension;
}

// Decisions and withdrawals both claim the same key, built from kind and document id, as the first
// step of their write, so the two cannot touch one submission under different claims.
core::Status claim_submission(BooksContext& books, std::string_view kind,
                              std::string_view document_id, std::string_view action) {
  const std::string claim = TAVORO_TRY(
      claim_doc_by_kind(ClaimKind::Approval, approval_submission_key(kind, document_id)));
  core::Json effect = core::Json::object();
  effect["kind"] = kind;
  effect["id"] = document_id;
  return claim_documents(books, {claim}, action, effect);
}

// Sets the flag, hands the hook `withdrawn` and audits, inside an open write.
core::Status mark_withdrawn(BooksContext& books, std::string_view kind,
                            std::string_view document_id, bool stale) {
  TAVORO_TRY(claim_submission(books, kind, document_id, "approval.withdraw"));
  // The row is flagged, not deleted. Lookups for a live submission filter on withdrawn=0 and stop
  // finding it.
  TAVORO_TRY(sql_execute(books.connection, "UPDATE approval_submissions SET withdrawn=1 WHERE id=?",
                         {approval_submission_key(kind, document_id)}));
  const ApprovalHook hook = TAVORO_TRY(find_approval_handler(kind));
  // The hook lets the document follow its submission, as when a stale bill returns to draft. A
  // failure here fails the whole write, so the flag is not kept without it.
  TAVORO_TRY(hook.apply(books, document_id, ApprovalStatus::Withdrawn));
  core::Json detail = core::Json::object();
  detail["kind"] = kind;
  detail["id"] = document_id;
  if (stale) detail["reason"] = "stale";
  return write_audit_log(books, kAuditApprovalWithdrawn, detail, hook.record_classes);
}

// Stores one decision and lets the document follow it. Everything it relies on is read again after
// the claim, inside the write, and the new state is worked out from the stored rows, not assumed
// from `approve`. An error at any point leaves through the enclosing write.
core::Result<ApprovalState> record_approval_decision(BooksContext& books, std::string_view kind,
                                                     std::string_view document_id, bool approve,
                                                     const std::optional<std::string>& note,
                                                     bool self_service) {
  TAVORO_TRY(claim_submission(books, kind, document_id, "approval.decide"));
  const ApprovalHook hook = TAVORO_TRY(find_approval_handler(kind));
  const ApprovalDocument document = TAVORO_TRY(hook.describe(books, document_id));
  const ApprovalState state = TAVORO_TRY(approval_state_of(books, kind, document_id, document));
  // Covers a document already decided, withdrawn or no longer open; a second decision on a
  // finished submission ends here.
  if (!document.open || state.status != ApprovalStatus::PendingApproval) {
    return std::unexpected(core::approval_conflict());
  }
  const core::Actor actor = current_actor(books);
  // Self-service goes by the step alone: it must be a Person step naming this actor, who must not
  // be the requester. The step is checked against the number of steps before it is used as an
  // index. Any mismatch answers not found, the same for every cause.
  if (self_service) {
    const bool addressed =
        state.policy && static_cast<std::size_t>(state.step) < state.policy->steps.size() &&
        state.policy->steps[static_cast<std::size_t>(state.step)].kind ==
            ApprovalStepKind::Person &&
        state.policy->steps[static_cast<std::size_t>(state.step)].id == actor.id &&
        actor.id != state.requester_id;
    if (!addressed) return std::unexpected(core::not_found("Approval not found"));
  } else {
    const bool decides = TAVORO_TRY(approver_may_decide(books, state));
    if (!decides) return std::unexpected(core::approval_forbidden());
  }
  // Must be read before the insert below, or the decision being made would count as an earlier one
  // and ask for a note each time.
  const bool approved_before = TAVORO_TRY(actor_approved_in_submission(books, state));
  // A rejection without a reason has been refused in decide_approval already, so only approvals
  // are tested here.
  if (approve && blank_note(note)) {
    if (std::optional<core::EngineError> refusal =
            approval_note_refusal(actor, state, approved_before)) {
      return std::unexpected(std::move(*refusal));
    }
  }
  const std::string id = TAVORO_TRY(new_id(books));
  const std::string now = TAVORO_TRY(clock_now_text(books));
  const std::string claim = TAVORO_TRY(current_write_claim(books));
  // The state's step counts from 0 and the stored one from 1, so approving at step 0 stores 1. The
  // submission id ties the row to this submission and keeps it from counting after the document is
  // submitted again.
  TAVORO_TRY(sql_execute(
      books.connection,
      "INSERT INTO approvals(id,doc_kind,doc_id,submission_id,step,status,actor_id,actor_name,at,"
      "note,claim_id) VALUES(?,?,?,?,?,?,?,?,?,?,?)",
      {id, std::string(kind), std::string(document_id), *state.submission_id,
       std::int64_t{state.step + 1}, std::string(approve ? "approved" : "rejected"), actor.id,
       actor.name, now, sql_optional_text(note), claim}));
  // Now includes the row just stored. On a two-step route, approving step 0 gives pending at step
  // 1, approving step 1 gives approved, and a rejection gives rejected.
  ApprovalState after = TAVORO_TRY(approval_state_of(books, kind, document_id, document));
  // Called after every decision, also while further steps remain, so a hook must expect
  // PendingApproval as well as the final states.
  TAVORO_TRY(hook.apply(books, document_id, after.status));
  TAVORO_TRY(run_approval_hook(books, kind, document_id, after.status));
  TAVORO_TRY(write_audit_log(books, kAuditApprovalDecided, serialize_approval_state(after),
                             approval_record_classes(kind)));
  return after;
}

}  // namespace

// Meant for an approval whose note is blank: it does not look at the note itself. An earlier
// approval is tested first, so that message wins when both cases apply.
std::optional<core::EngineError> approval_note_refusal(const core::Actor& actor,
                                                       const ApprovalState& state,
                                                       bool approved_before) {
  if (approved_before) {
    return core::invalid_input("Add a note because you are approving more than one step");
  }
  // Approving one's own request needs a note for people kinds and extension activations; for other
  // kinds no note is asked on this ground.
  if (actor.id == state.requester_id &&
      (is_people_kind(state.doc_kind) || state.doc_kind == "extension_activation")) {
    return core::note_required("Add a note to approve your own request.");
  }
  return std::nullopt;
}

core::Result<bool> approver_may_decide(BooksContext& books, const ApprovalState& state) {
  return approver_may_decide_among(books, state, nullptr);
}

// With `decisions` given, earlier approvals are looked up in those rows; with null they are
// queried. The answer follows the same rules either way, so a list and a single decision cannot
// disagree on them.
core::Result<bool> approver_may_decide_among(BooksContext& books, const ApprovalState& state,
                                             const DecisionRows* decisions) {
  if (!state.policy) return false;
  const ApprovalPolicy& policy = *state.policy;
  const core::Actor actor = current_actor(books);
  const bool without_sessions = !books.session_actor.has_value();
  const bool owner = counts_as_owner(actor);
  const bool requester = actor.id == state.requester_id;
  if (state.status != ApprovalStatus::PendingApproval) return false;
  // A member kept to some branches decides only their documents, so the inbox
  // they are let into lists no others.
  if (!branch_in_scope(books, state.branch_id)) return false;
  // With allowSelf off, a requester is refused, except an owner on a people kind. With it on, a
  // requester in a session is still refused on money kinds, while one working without a session
  // passes.
  if (!policy.allow_self) {
    if (requester && !(owner && is_people_kind(state.doc_kind))) return false;
  } else if (!without_sessions && is_money_kind(state.doc_kind) && requester) {
    return false;
  }
  if (!holds_grant(actor, "approvals.approve")) return false;
  bool approved_before = false;
  if (decisions != nullptr) {
    approved_before = actor_approved_among(*decisions, state, actor.id);
  } else {
    approved_before = TAVORO_TRY(actor_approved_in_submission(books, state));
  }
  // One member clears one step of a submission. The device owner is let through, since a
  // one-person book could not finish a two-step route otherwise; approval_note_refusal then asks
  // for a note.
  if (approved_before && actor.id != kDeviceOwner) {
    return false;
  }
  if (static_cast<std::size_t>(state.step) >= policy.steps.size()) return false;
  const ApprovalStep& step = policy.steps[static_cast<std::size_t>(state.step)];
  // Stands before the owner's shortcut below, so a Manager step is not open to the owner by this
  // path either.
  if (step.kind == ApprovalStepKind::Manager) return false;
  // Reached only after the branch, grant and earlier-approval tests, so it skips the match with
  // the step's role or person and nothing else.
  if (without_sessions && policy.allow_self && owner) return true;
  switch (step.kind) {
    case ApprovalStepKind::Role:
      return actor.role && equals_ignoring_ascii_case(*actor.role, step.id.value_or(""));
    case ApprovalStepKind::Person:
      return actor.id == step.id.value_or("");
    case ApprovalStepKind::HrGroup:
      // The step's id plays no part here: whoever holds hr.edit belongs to the group.
      return holds_grant(actor, "hr.edit");
    case ApprovalStepKind::Manager:
      return false;
  }
  return false;
}

// Works in two stages. It first compares the document with the fingerprint taken at submission and
// withdraws on a difference; only an unchanged document goes on to record_approval_decision. The
// two use separate writes, so the withdrawal can be kept while the decision is refused.
core::Result<ApprovalState> decide_approval(BooksContext& books, std::string_view kind,
                                            std::string_view document_id, bool approve,
                                            const std::optional<std::string>& note,
                                            bool self_service) {
  const ApprovalKind entry = TAVORO_TRY(approval_kind(kind));
  TAVORO_TRY(approval_feature_enabled(books, entry.module));
  if (note) TAVORO_TRY(core::check_text_length(note->size(), kMaxApprovalNoteBytes));
  if (!approve && blank_note(note)) {
    return std::unexpected(core::invalid_input("Add a reason for rejecting this document"));
  }
  // Without a live submission this holds no text, the comparison is skipped, and the decision
  // stage refuses with a conflict.
  const SqlValue stored = TAVORO_TRY(query_scalar(
      books.connection, "SELECT fingerprint FROM approval_submissions WHERE id=? AND withdrawn=0",
      {approval_submission_key(kind, document_id)}));
  if (const auto* fingerprint = std::get_if<std::string>(&stored)) {
    const ApprovalHook hook = TAVORO_TRY(find_approval_handler(kind));
    const ApprovalDocument document = TAVORO_TRY(hook.describe(books, document_id));
    if (document.fingerprint != *fingerprint) {
      // Read before write_transaction opens a level of its own, to tell whether the caller already
      // had a write open.
      const bool outer_write = books.write_depth > 0;
      TAVORO_TRY(write_transaction(books, [&](BooksContext& inner) -> core::Status {
        return mark_withdrawn(inner, kind, document_id, true);
      }));
      // Inside an open write the error would roll the withdrawal back with it,
      // and every retry would find the same stale submission: the withdrawal is
      // the answer there.
      if (outer_write) return approval_state_of(books, kind, document_id, document);
      // The withdrawal is already committed at this point, so returning an error does not undo it.
      return std::unexpected(core::approval_stale());
    }
  }
  std::optional<ApprovalState> decided;
  // `decided` is filled whenever the write succeeds; on failure the error returns first and the
  // empty optional is never read.
  TAVORO_TRY(write_transaction(books, [&](BooksContext& inner) -> core::Status {
    decided =
        TAVORO_TRY(record_approval_decision(inner, kind, document_id, approve, note, self_service));
    return {};
  }));
  return std::move(*decided);
}

// Does nothing when there is nothing live to withdraw, so callers need not check first. Approved
// submissions count as live only with `also_approved`; rejected and withdrawn ones never do.
core::Status withdraw_approval_submission(BooksContext& books, std::string_view kind,
                                          std::string_view document_id, bool also_approved) {
  const ApprovalState state = TAVORO_TRY(load_approval_state(books, kind, document_id));
  const bool live = state.status == ApprovalStatus::PendingApproval ||
                    (also_approved && state.status == ApprovalStatus::Approved);
  if (!live) return {};
  return write_transaction(books, [&](BooksContext& inner) -> core::Status {
    return mark_withdrawn(inner, kind, document_id, false);
  });
}

core::Status withdraw_approval_submission(BooksContext& ctx, std::string_view kind,
                                          std::string_view document_id) {
  return withdraw_approval_submission(ctx, kind, document_id, false);
}

// No session means the device owner is acting, who is not held to grants.
core::Status require_permission(BooksContext& ctx, std::string_view permission) {
  if (!ctx.session_actor) return {};
  if (holds_grant(*ctx.session_actor, permission)) return {};
  return std::unexpected(
      core::hr_forbidden("You don't have access to this. Ask the owner for the right role."));
}

core::Status settle_open_approval_submissions(BooksContext& ctx) {
  // The rows are collected before any is changed, so the updates below do not alter the table
  // while the query is still walking it.
  std::vector<std::pair<std::string, std::string>> live;
  TAVORO_TRY(query_each_row(ctx.connection,
                            "SELECT doc_kind,doc_id FROM approval_submissions WHERE withdrawn=0 "
                            "ORDER BY rowid",
                            {}, [&](RowMap&& row) -> core::Result<RowFlow> {
                              std::string kind = TAVORO_TRY(approval_row_string(row, "doc_kind"));
                              std::string doc = TAVORO_TRY(approval_row_string(row, "doc_id"));
                              live.emplace_back(std::move(kind), std::move(doc));
                              return RowFlow::Continue;
                            }));
  for (const auto& [kind, id] : live) {
    const auto hook = find_approval_handler(kind);
    // A missing handler is turned into the same kind of error as a failed load, so both take the
    // path that closes the submission below.
    const auto state = hook ? load_approval_state(ctx, kind, id)
                            : core::Result<ApprovalState>(std::unexpected(hook.error()));
    if (state) {
      // Passing true closes approved submissions as well as pending ones. A rejected one loads, is
      // not live, and is left as it stands.
      TAVORO_TRY(withdraw_approval_submission(ctx, kind, id, true));
      continue;
    }
    // A document no handler can load any more is closed without its hook.
    TAVORO_TRY(sql_execute(ctx.connection, "UPDATE approval_submissions SET withdrawn=1 WHERE id=?",
                           {approval_submission_key(kind, id)}));
    core::Json detail = core::Json::object();
    detail["kind"] = kind;
    detail["id"] = id;
    // Audited under an action of its own, which keeps these closures apart from ordinary
    // withdrawals, where the hook has run.
    TAVORO_TRY(
        write_audit_log(ctx, kAuditApprovalUnavailable, detail, approval_record_classes(kind)));
  }
  return {};
}

}  // namespace tavoro::db
