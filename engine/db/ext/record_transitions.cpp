// Moving a record between its list's states: one appended history row per
// step, written under a claim on the record, and the state replayed from the
// standing rows; sending a record for approval through its submit step; and
// discarding one.
#include <nlohmann/json.hpp>

#include "db/approvals/approval_services.hpp"
#include "db/approvals/approvals.hpp"
#include "db/approvals/extension_record_approval.hpp"
#include "db/base/audit.hpp"
#include "db/base/sync/capture.hpp"
#include "db/base/sync/claims.hpp"
#include "db/base/text_util.hpp"
#include "db/base/write_transaction.hpp"
#include "db/ext/ext.hpp"
#include "db/ext/record_internals.hpp"

namespace tavoro::db {
namespace {

const AuditAction kAuditExtRecordTransitioned{"ext.record.transitioned", kAuditOpen};
const AuditAction kAuditExtRecordDiscarded{"ext.record.discarded", kAuditOpen};

// Counted in bytes and not in characters: a note written in two-byte letters reaches it at 1,000
// letters.
constexpr std::size_t kXrMaxNoteBytes = 2'000;

core::EngineError transition_refused(std::string_view message) {
  return ext_refusal(ExtRefusalCode::TransitionRefused, message);
}

bool xr_leaves_from(const ext::Transition& transition, std::string_view state) {
  const std::vector<std::string> from = ext::from_states(transition);
  return std::ranges::find(from, state) != from.end();
}

// A step's own permission replaces the list's edit permission; it isn't asked for on top of it.
// With no step, or a step that names none, edit applies. The result points into the list or the
// step, so both must outlive it.
std::string_view xr_step_permission(const XrList& list, const ext::Transition* transition) {
  return transition && transition->perm ? std::string_view(*transition->perm)
                                        : std::string_view(list.type.permissions.edit);
}

// The one place that appends a history row; transition_xr_record runs it inside a write. The claim
// comes first and the record is read after it, so the state tested and stored as from_state is the
// one that holds in this write. A record missing at this point is a storage error, not "not
// found".
core::Status apply_xr_transition(BooksContext& ctx, std::string_view id,
                                 const ext::Transition& transition,
                                 const XrTransitionCause& cause) {
  TAVORO_TRY(claim_xr_record(ctx, id, "xr.transition"));
  const std::optional<XrRecordRow> row = TAVORO_TRY(load_xr_record(ctx, id));
  if (!row) return std::unexpected(core::storage_error());
  const std::string from = row->state.value_or("");
  // Tested here even if the caller has done so, because the record may have moved since the caller
  // read it, and a step handed to a submission arrives without a test of its own. A record without
  // a state is matched as "".
  if (xr_record_discarded(*row) || !xr_leaves_from(transition, from))
    return std::unexpected(transition_refused("This step is not available for this record now."));
  const core::Actor actor = acting_actor(ctx);
  const std::string transition_id = TAVORO_TRY(new_id(ctx));
  // The stamp is computed in SQL from the newest stamp among this record's rows, which puts the
  // new row after them in the replay. That expression takes a parameter of its own: the record id
  // bound a second time, between run_id and the claim id. Reordering the values would shift it.
  // The row is selected from the sync context, so nothing is inserted unless its singleton row
  // exists.
  TAVORO_TRY(sql_execute(
      ctx.connection,
      "INSERT INTO xr_transitions(id,record_id,from_state,action,to_state,note,actor_id,"
      "actor_name,via,decision_id,run_id,hlc,claim_id) SELECT ?,?,?,?,?,?,?,?,?,?,?," +
          next_stamp_sql(newest_stamp_of_key_sql("xr_transitions", "record_id")) +
          ",? FROM tavoro_sync_context WHERE singleton=1",
      {transition_id, std::string(id), from, transition.action, transition.to,
       sql_optional_text(cause.note), actor.id, actor.name,
       sql_optional_text(core::actor_via_text(actor.via)), sql_optional_text(cause.decision_id),
       sql_optional_text(cause.run_id), std::string(id),
       sql_optional_text(current_claim_id(ctx))}));
  // The new state isn't written directly; it comes from replaying the history with the new row in
  // it. This must follow the insert and precede the trigger runs, so that a run reading the record
  // finds it already moved.
  TAVORO_TRY(rebuild_xr_derived(ctx, id));
  TAVORO_TRY(write_audit_log(ctx, kAuditExtRecordTransitioned,
                             core::Json{{"type", row->type},
                                        {"id", row->id},
                                        {"number", optional_text_json(row->number)},
                                        {"action", transition.action},
                                        {"from", from},
                                        {"to", transition.to},
                                        {"decision", optional_text_json(cause.decision_id)}}));
  return start_xr_trigger_runs(
      ctx, XrRecordEvent{XrEventKind::Transitioned, row->id, row->type, {transition.to}});
}

// Null when the list has no approval, has no states, or names a submit action that isn't among its
// steps. The pointer leads into the type, which must outlive it.
const ext::Transition* xr_submit_step(const ext::RecordType& type) {
  if (!type.approval || !type.states) return nullptr;
  return ext::find_transition(*type.states, type.approval->submit_action);
}

// The step that takes the record into the submit state: the one handed over,
// else the first a person may take from where the record stands.
const ext::Transition* xr_step_into_submit_state(const ext::RecordType& type,
                                                 std::string_view state,
                                                 std::string_view submit_state,
                                                 const ext::Transition* handed) {
  // A step handed over is taken as it is; whether it may leave the current state is tested when it
  // is applied.
  if (handed) return handed;
  for (const ext::Transition& transition : type.states->transitions) {
    // Steps reserved for approvals or workflows are passed over. If several others fit, the first
    // in the list's order wins, so that order matters.
    if (!transition.by && transition.to == submit_state && xr_leaves_from(transition, state))
      return &transition;
  }
  return nullptr;
}

// Brings the record into the submit state if it isn't there yet, then hands it to the approvals.
// If the submit action leads from "draft" to "waiting", a draft takes a step first, while a record
// already in "waiting" is only handed over.
core::Status submit_xr_in_write(BooksContext& ctx, const XrList& list, std::string_view id,
                                const ext::Transition* handed) {
  const std::optional<XrRecordRow> row = TAVORO_TRY(load_xr_record(ctx, id));
  if (!row) return std::unexpected(core::storage_error());
  // Dereferenced without a test because submit_xr_record has already refused lists that have no
  // submit state.
  const std::string submit_state = *xr_submit_state(list.type);
  const std::string state = row->state.value_or("");
  if (state != submit_state) {
    const ext::Transition* step = xr_step_into_submit_state(list.type, state, submit_state, handed);
    if (step == nullptr)
      return std::unexpected(transition_refused("This record can't be sent for approval now."));
    TAVORO_TRY(require_ext_access(ctx, list.installed, "xrSubmit", xr_step_permission(list, step)));
    TAVORO_TRY(transition_xr_record(ctx, id, *step, XrTransitionCause{}));
  } else {
    // No step is taken here, so the permission asked for is that of the list's submit action
    // itself.
    TAVORO_TRY(require_ext_access(ctx, list.installed, "xrSubmit",
                                  xr_step_permission(list, xr_submit_step(list.type))));
  }
  // Described after the step, so the amount and branch given to the approvals are those of the
  // record as it now stands.
  const ApprovalDocument described = TAVORO_TRY(describe_extension_record(ctx, id));
  TAVORO_TRY(
      submit_document_for_approval(ctx, list.type.type, id, described.amount, described.branch_id));
  return {};
}

// A list without approvals has nothing to withdraw, and the approvals refuse
// to describe its records, which would refuse every discard of such a list.
core::Status withdraw_xr_submission(BooksContext& ctx, const XrList& list,
                                    std::string_view record_id) {
  if (!list.type.approval) return {};
  return withdraw_approval_submission(ctx, list.type.type, record_id);
}

// The discard for lists that define no "discard" step. It sets the column and appends no history
// row, so the rebuild leaves the replayed flag as it was and xr_record_discarded finds the discard
// through the column.
core::Status discard_xr_in_write(BooksContext& ctx, const XrList& list, const XrRecordRow& row,
                                 const std::optional<std::string>& note) {
  TAVORO_TRY(claim_xr_record(ctx, row.id, "xr.discard"));
  TAVORO_TRY(sql_execute(ctx.connection, "UPDATE xr_records SET discarded=1 WHERE id=?", {row.id}));
  // Removes the record's rows in xr_unique, so a discarded record no longer holds any.
  TAVORO_TRY(sql_execute(ctx.connection, "DELETE FROM xr_unique WHERE record_id=?", {row.id}));
  TAVORO_TRY(withdraw_xr_submission(ctx, list, row.id));
  TAVORO_TRY(rebuild_xr_derived(ctx, row.id));
  return write_audit_log(ctx, kAuditExtRecordDiscarded,
                         core::Json{{"type", row.type},
                                    {"id", row.id},
                                    {"number", optional_text_json(row.number)},
                                    {"note", optional_text_json(note)}});
}

}  // namespace

// The state a record must be in to go to the approvals. Nullopt means that the list can't submit,
// and callers use it as that test.
std::optional<std::string> xr_submit_state(const ext::RecordType& type) {
  const ext::Transition* submit = xr_submit_step(type);
  if (submit == nullptr) return std::nullopt;
  return submit->to;
}

core::Status transition_xr_record(BooksContext& ctx, std::string_view id,
                                  const ext::Transition& transition,
                                  const XrTransitionCause& cause) {
  // Tested before the write is opened, so a note that is too long fails without a claim or a
  // history row.
  if (cause.note) TAVORO_TRY(core::check_text_length(cause.note->size(), kXrMaxNoteBytes));
  return write_transaction(ctx, [&](BooksContext& inner) -> core::Status {
    return apply_xr_transition(inner, id, transition, cause);
  });
}

core::Result<XrRecord> submit_xr_record(BooksContext& ctx, const XrList& list,
                                        const XrRecordRow& row, const ext::Transition* handed) {
  if (!xr_submit_state(list.type) || xr_record_discarded(row))
    return std::unexpected(transition_refused("This record can't be sent for approval now."));
  TAVORO_TRY(write_transaction(ctx, [&](BooksContext& inner) -> core::Status {
    return submit_xr_in_write(inner, list, row.id, handed);
  }));
  // Read again after the write, because the caller's row still holds the state from before the
  // step.
  return read_xr_type_access(ctx, row.id);
}

// Hands over no step, so the way into the submit state is chosen from where the record stands.
core::Result<XrRecord> submit_xr_by_id(BooksContext& ctx, std::string_view id) {
  const XrRecordRow row = TAVORO_TRY(get_xr_record(ctx, id));
  const XrList list = TAVORO_TRY(load_ext_list(ctx, row.type));
  TAVORO_TRY(require_ext_on(ctx, list.installed.ext_id));
  return submit_xr_record(ctx, list, row, nullptr);
}

// The entry for a step asked for by a person. Steps reserved for approvals or workflows are
// refused before any permission is looked at, so no permission opens them. The state is tested
// last and once more inside the write.
core::Result<XrRecord> check_xr_person_transition(BooksContext& ctx,
                                                  const XrTransitionInput& input) {
  const XrRecordRow row = TAVORO_TRY(get_xr_record(ctx, input.id));
  const XrList list = TAVORO_TRY(load_ext_list(ctx, row.type));
  if (!list.type.states) return std::unexpected(transition_refused("This list has no steps."));
  const ext::Transition* transition = ext::find_transition(*list.type.states, input.action);
  if (transition == nullptr)
    return std::unexpected(transition_refused("This step is not part of this list."));
  if (transition->by == ext::TransitionBy::Approvals)
    return std::unexpected(transition_refused("This step needs a second person's OK."));
  if (transition->by == ext::TransitionBy::Workflow)
    return std::unexpected(transition_refused("An automatic task does this step."));
  TAVORO_TRY(require_ext_on(ctx, list.installed.ext_id));
  TAVORO_TRY(require_ext_access(ctx, list.installed, "xrTransition",
                                xr_step_permission(list, transition)));
  if (xr_record_discarded(row) || !xr_leaves_from(*transition, row.state.value_or("")))
    return std::unexpected(transition_refused("This step is not available for this record now."));
  const std::optional<std::string> submit_state = xr_submit_state(list.type);
  // Decided by where the step leads and not by its name: with "waiting" as the submit state, both
  // "send" and "resend" into it become submissions. Run as a plain step, either would leave the
  // record waiting with nothing handed to the approvals.
  if (submit_state && *submit_state == transition->to)
    return submit_xr_record(ctx, list, row, transition);
  // A note of white space alone counts as none. The trimming is only for this test; the note is
  // stored as it was given.
  if (transition->note && (!input.note || trim_white_space(*input.note).empty()))
    return std::unexpected(core::note_required("Add a note for this step."));
  TAVORO_TRY(transition_xr_record(ctx, row.id, *transition,
                                  XrTransitionCause{input.note, std::nullopt, std::nullopt}));
  return read_xr_type_access(ctx, row.id);
}

// Discards in one of two ways. If the list defines a step named "discard", the record takes it
// like any other step and the history carries the discard; otherwise the column is set directly.
core::Result<XrRecord> check_xr_discard(BooksContext& ctx, std::string_view id,
                                        const std::optional<std::string>& note) {
  const XrRecordRow row = TAVORO_TRY(get_xr_record(ctx, id));
  const XrList list = TAVORO_TRY(load_ext_list(ctx, row.type));
  if (note) TAVORO_TRY(core::check_text_length(note->size(), kXrMaxNoteBytes));
  // Discarding twice is not an error: the second call changes nothing and returns the record as it
  // stands.
  if (xr_record_discarded(row)) return read_xr_type_access(ctx, id);
  const auto& states = list.type.states;
  // The replay looks for this same action name to set its discarded flag, so the two must stay
  // equal.
  const ext::Transition* discard = states ? ext::find_transition(*states, "discard") : nullptr;
  if (discard != nullptr) {
    if (discard->by)
      return std::unexpected(transition_refused("An automatic task does this step."));
    TAVORO_TRY(require_ext_on(ctx, list.installed.ext_id));
    TAVORO_TRY(
        require_ext_access(ctx, list.installed, "xrDiscard", xr_step_permission(list, discard)));
    // One write around all three parts, so the step doesn't stand without the removal of the
    // unique rows and the withdrawal from the approvals.
    TAVORO_TRY(write_transaction(ctx, [&](BooksContext& inner) -> core::Status {
      TAVORO_TRY(transition_xr_record(inner, row.id, *discard,
                                      XrTransitionCause{note, std::nullopt, std::nullopt}));
      TAVORO_TRY(
          sql_execute(inner.connection, "DELETE FROM xr_unique WHERE record_id=?", {row.id}));
      return withdraw_xr_submission(inner, list, row.id);
    }));
    return read_xr_type_access(ctx, id);
  }
  TAVORO_TRY(require_ext_on(ctx, list.installed.ext_id));
  TAVORO_TRY(require_ext_access(ctx, list.installed, "xrDiscard", list.type.permissions.edit));
  TAVORO_TRY(write_transaction(ctx, [&](BooksContext& inner) -> core::Status {
    // Read again inside the write: another writer may have moved it meanwhile.
    const XrRecordRow current = TAVORO_TRY(get_xr_record(inner, id));
    if (xr_record_discarded(current)) return {};
    // With initial state "draft" and "returned" as the only editable state, a record in either can
    // be discarded and one in "sent" is refused. A record without a state, or a list without
    // states, passes.
    if (states && current.state && *current.state != states->initial &&
        std::ranges::find(states->editable_in, *current.state) == states->editable_in.end())
      return std::unexpected(
          transition_refused("This record can't be discarded in its current state."));
    return discard_xr_in_write(inner, list, current, note);
  }));
  return read_xr_type_access(ctx, id);
}

}  // namespace tavoro::db
