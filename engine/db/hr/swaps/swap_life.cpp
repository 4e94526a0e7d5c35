// A shift swap's life: asked by the requester, answered by the colleague,
// decided by a manager or through the approvals, withdrawn by either party or
// cancelled by the rota. Every step after the request is one write claimed for
// the swap, leaving its decision row under that claim, and nothing of a step
// that fails stays behind.
#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "db/approvals/approvals.hpp"
#include "db/approvals/branch_scope.hpp"
#include "db/base/audit.hpp"
#include "db/base/sync/claims.hpp"
#include "db/base/text_util.hpp"
#include "db/base/write_transaction.hpp"
#include "db/hr/leave_types/leave_types.hpp"
#include "db/hr/notices/hr_notices.hpp"
#include "db/hr/swaps/swap_steps.hpp"

namespace tavoro::db {
namespace {

// One audit action for each step a person or the rota takes. Moving to pending approval has none
// here: the accepted entry says so in its needsApproval field.
const AuditAction kAuditHrShiftSwapAccepted{"hr.shift_swap.accepted", FieldClass::General};
const AuditAction kAuditHrShiftSwapDeclined{"hr.shift_swap.declined", FieldClass::General};
const AuditAction kAuditHrShiftSwapRequested{"hr.shift_swap.requested", FieldClass::General};
const AuditAction kAuditHrShiftSwapWithdrawn{"hr.shift_swap.withdrawn", FieldClass::General};
const AuditAction kAuditHrShiftSwapApproved{"hr.shift_swap.approved", FieldClass::General};
const AuditAction kAuditHrShiftSwapRejected{"hr.shift_swap.rejected", FieldClass::General};
const AuditAction kAuditHrShiftSwapCancelled{"hr.shift_swap.cancelled", FieldClass::General};

// The limit is in bytes, so a letter outside ASCII counts more than once in UTF-8. Callers test
// the note as given, before trimming, so surrounding spaces count as well.
core::Status check_note(std::string_view note) {
  return core::check_text_length(note.size(), kMaxSwapNoteBytes);
}

std::string trimmed(std::string_view note) {
  return std::string(trim_white_space(note));
}

// The colleague a requester names: INVALID_INPUT when there is no such person.
core::Result<HrEmployee> named_employee(BooksContext& books, std::string_view id) {
  core::Result<HrEmployee> employee = load_leave_employee(books, id);
  // Only the missing person is reworded as bad input. Other errors go back as they came, so a
  // database failure is not mistaken for a wrong choice.
  if (!employee && employee.error().code == "NOT_FOUND") {
    return std::unexpected(core::invalid_input("Employee not found"));
  }
  return employee;
}

core::Status notify(BooksContext& books, const HrEmployee& employee, std::string_view kind,
                    std::string_view text) {
  return post_hr_notice(books, employee.input, employee.id, kind, text, kAuditOpen);
}

// The open statuses, as every open-swap query lists them.
constexpr std::string_view kOpenStatuses = " status IN ('asked','accepted','pending_approval')";

// Looks for both ids in both columns, since a shift offered in one swap may be the return shift of
// another. With s-1 and s-2 given, an open swap holding either of them in either role blocks the
// request. A give-away passes the same id twice.
core::Status check_no_open_swap(BooksContext& books, std::string_view shift_id,
                                std::string_view colleague_shift_id) {
  const std::optional<RowMap> open = TAVORO_TRY(query_first_row(
      books.connection,
      std::string("SELECT 1 FROM shift_swaps WHERE (shift_id IN (?1,?2) OR colleague_shift_id IN "
                  "(?1,?2)) AND") +
          std::string(kOpenStatuses),
      {std::string(shift_id), std::string(colleague_shift_id)}));
  if (open) return std::unexpected(core::invalid_input("This shift already has a swap waiting"));
  return {};
}

// Empty for a give-away, which the later steps read as having no second shift to check or move.
core::Result<std::optional<StoredShift>> colleague_shift_of(BooksContext& books,
                                                            const StoredShiftSwap& swap) {
  if (!swap.colleague_shift_id) return std::nullopt;
  return load_shift(books, *swap.colleague_shift_id);
}

// The policy is looked up by the branch of the requester's shift, with an amount of 0 because a
// swap has no value in money.
core::Result<bool> approval_needed(BooksContext& books, const StoredShift& shift) {
  const std::optional<ApprovalPolicyRef> policy =
      TAVORO_TRY(find_approval_policy(books, kSwapApprovalKind, 0, shift.branch_id));
  return policy.has_value();
}

// Records the agreement and, when a policy covers it, hands the swap to the approvals. The order
// matters: the approval hook moves a swap on only from accepted, and the approval's description
// reads submitted_by and the status from the row, so the update has to come before the submission.
core::Status accept_shift_swap(BooksContext& books, const StoredShiftSwap& swap,
                               const HrEmployee& requester, const HrEmployee& colleague,
                               std::string_view note, const std::optional<std::string>& branch,
                               bool needs_approval) {
  const std::string now = TAVORO_TRY(clock_now_text(books));
  TAVORO_TRY(sql_execute(
      books.connection,
      "UPDATE shift_swaps SET status='accepted',colleague_note=?,submitted_by=?,updated_at=? "
      "WHERE id=?",
      {std::string(note), current_actor(books).id, now, swap.id}));
  // Written before the submission, so the history reads accepted and then pending_approval.
  TAVORO_TRY(record_swap_decision(books, swap.id, SwapStatus::Accepted, note, now));
  if (needs_approval) {
    TAVORO_TRY(submit_document_for_approval(books, kSwapApprovalKind, swap.id, 0, branch));
  }
  TAVORO_TRY(notify(books, requester, "shift_swap_accepted",
                    colleague.input.name + " agreed to your swap. A manager decides next."));
  core::Json detail = swap_id_detail(swap.id);
  detail["needsApproval"] = needs_approval;
  return write_audit_log(books, kAuditHrShiftSwapAccepted, detail);
}

// Closes the swap with the colleague's note. Declined is not among the open statuses, so both
// shifts can be asked about again at once. submitted_by stays null because nobody agreed.
core::Status decline_shift_swap(BooksContext& books, const StoredShiftSwap& swap,
                                const HrEmployee& requester, const HrEmployee& colleague,
                                std::string_view note) {
  const std::string now = TAVORO_TRY(clock_now_text(books));
  TAVORO_TRY(sql_execute(
      books.connection,
      "UPDATE shift_swaps SET status='declined',colleague_note=?,updated_at=? WHERE id=?",
      {std::string(note), now, swap.id}));
  TAVORO_TRY(record_swap_decision(books, swap.id, SwapStatus::Declined, note, now));
  TAVORO_TRY(notify(books, requester, "shift_swap_declined",
                    colleague.input.name + " can't take your swap."));
  return write_audit_log(books, kAuditHrShiftSwapDeclined, swap_id_detail(swap.id));
}

// Closes an open swap without a decision: withdrawn by a party or cancelled by
// the rota, with its approval submission withdrawn when one is pending.
core::Status close_open_swap(BooksContext& books, std::string_view id, SwapStatus was,
                             SwapStatus status, std::string_view note) {
  const std::string now = TAVORO_TRY(clock_now_text(books));
  TAVORO_TRY(sql_execute(
      books.connection, "UPDATE shift_swaps SET status=?,decision_note=?,updated_at=? WHERE id=?",
      {std::string(swap_status_word(status)), std::string(note), now, std::string(id)}));
  TAVORO_TRY(record_swap_decision(books, id, status, note, now));
  // The argument holds the status from before the update above, as the row no longer shows it. The
  // swap is closed first and its submission second, so the approval hook would find nothing
  // pending to cancel.
  if (was == SwapStatus::PendingApproval) {
    TAVORO_TRY(withdraw_approval_submission(books, kSwapApprovalKind, id, false));
  }
  return {};
}

}  // namespace

// The smallest detail, {"id": ...}. The steps add their own fields to it, and it serves both as
// audit detail and as the parameters of a claim.
core::Json swap_id_detail(std::string_view id) {
  core::Json detail = core::Json::object();
  detail["id"] = id;
  return detail;
}

// The one place where a swap's claim key is made. The approval hook and the steps here must use
// the same key, or their claims would not meet on the same document.
core::Result<std::string> swap_document_key(std::string_view id) {
  return claim_doc_by_kind(ClaimKind::ShiftSwap, id);
}

// Claims the swap and runs the step in one write. The claim comes first because
// record_swap_decision refuses to work without one, and a failing step takes its claim down with
// it. Callers have already read and checked the swap in a write of their own around this one.
core::Status in_claimed_swap_write(BooksContext& books, std::string_view id,
                                   std::string_view action, const core::Json& parameters,
                                   const std::function<core::Status(BooksContext&)>& step) {
  const std::string key = TAVORO_TRY(swap_document_key(id));
  return write_transaction(books, [&](BooksContext& inner) -> core::Status {
    TAVORO_TRY(claim_documents(inner, {key}, action, parameters));
    return step(inner);
  });
}

// Adds a row to the swap's history and does not touch the swap itself. The row carries the id of
// the claim it was made under, which ties it to that claim if the claim is later lost. With no
// current claim it returns an error, and the caller's step fails with it.
core::Status record_swap_decision(BooksContext& books, std::string_view swap_id, SwapStatus status,
                                  std::string_view note, std::string_view at) {
  const std::optional<std::string> claim = current_claim_id(books);
  if (!claim) return std::unexpected(core::invalid_sync_claim());
  const std::string id = TAVORO_TRY(new_id(books));
  TAVORO_TRY(
      sql_execute(books.connection,
                  "INSERT INTO shift_swap_decisions(id,swap_id,claim_id,status,note,actor_id,"
                  "at) VALUES(?,?,?,?,?,?,?)",
                  {id, std::string(swap_id), *claim, std::string(swap_status_word(status)),
                   std::string(note), current_actor(books).id, std::string(at)}));
  return {};
}

// Changes the status and nothing else of substance: the notes and the decider in the row are left
// alone, and the history row has an empty note. The approval hook uses it for pending and for
// cancelled, so it needs a current claim as well.
core::Status move_swap_status(BooksContext& books, std::string_view id, SwapStatus status) {
  const std::string now = TAVORO_TRY(clock_now_text(books));
  TAVORO_TRY(sql_execute(books.connection,
                         "UPDATE shift_swaps SET status=?,updated_at=? WHERE id=?",
                         {std::string(swap_status_word(status)), now, std::string(id)}));
  return record_swap_decision(books, id, status, "", now);
}

// Each swap command reads the swap and the shifts and checks them inside one
// write, so two answers, a withdrawal racing an answer, or two requests for one
// shift never both pass.
core::Result<std::string> request_shift_swap(BooksContext& outer, std::string_view requester_id,
                                             const ShiftSwapInput& input) {
  return write_transaction_returning<std::string>(
      outer, [&](BooksContext& books) -> core::Result<std::string> {
        TAVORO_TRY(check_note(input.note));
        const HrEmployee requester = TAVORO_TRY(named_employee(books, requester_id));
        const StoredShift shift =
            TAVORO_TRY(load_own_shift_for_swap(books, requester.id, input.shift_id));
        const HrEmployee colleague = TAVORO_TRY(named_employee(books, input.colleague_id));
        // The colleague has to be someone else, employed on the day and in the shift's branch.
        // This is tested before any return shift is loaded.
        if (!eligible_colleague(requester, colleague, shift)) {
          return std::unexpected(core::invalid_input("Choose a colleague at the same branch"));
        }
        std::optional<StoredShift> in_return;
        // The kind and the return shift have to agree: a give-away must not name one and a swap
        // must. Past this point in_return alone tells the two apart.
        if (input.kind == SwapKind::GiveAway && input.colleague_shift_id) {
          return std::unexpected(core::invalid_input("A give-away has no shift in return"));
        }
        if (input.kind == SwapKind::Swap) {
          if (!input.colleague_shift_id) {
            return std::unexpected(
                core::invalid_input("Choose the colleague's shift to swap with"));
          }
          // The return shift passes the same test as the requester's own: it belongs to the
          // colleague, is published and has not started.
          in_return =
              TAVORO_TRY(load_own_shift_for_swap(books, colleague.id, *input.colleague_shift_id));
        }
        // For a give-away the shift's own id fills the second place, so the query needs no
        // separate form.
        TAVORO_TRY(check_no_open_swap(books, shift.id, in_return ? in_return->id : shift.id));
        TAVORO_TRY(check_swap_fits(books, requester, colleague, shift, in_return));

        const std::string id = TAVORO_TRY(new_id(books));
        const std::string now = TAVORO_TRY(clock_now_text(books));
        // The row, the colleague's notice and the audit entry are one write, so a swap cannot
        // exist without its colleague having been told. There is no claim here and so no decision
        // row; the history begins with the answer.
        TAVORO_TRY(write_transaction(books, [&](BooksContext& inner) -> core::Status {
          // requester_user_id keeps the login that asked, which check_swap_decider compares later.
          // submitted_by stays null until someone agrees, and the branch is copied from the shift.
          TAVORO_TRY(sql_execute(
              inner.connection,
              "INSERT INTO shift_swaps(id,kind,shift_id,colleague_shift_id,requester_employee_id,"
              "colleague_employee_id,requester_user_id,submitted_by,status,note,colleague_note,"
              "decision_note,decided_by,decided_at,branch_id,created_at,updated_at) "
              "VALUES(?,?,?,?,?,?,?,NULL,'asked',?,'','',NULL,NULL,?,?,?)",
              {id, std::string(swap_kind_word(input.kind)), shift.id,
               in_return ? SqlValue(in_return->id) : SqlValue(), requester.id, colleague.id,
               current_actor(inner).id, trimmed(input.note), sql_optional_text(shift.branch_id),
               now, now}));
          // The notice reads "asks you to swap their shift" for a swap and "asks you to take their
          // shift" for a give-away.
          const std::string verb = input.kind == SwapKind::Swap ? "swap" : "take";
          TAVORO_TRY(notify(inner, colleague, "shift_swap_asked",
                            requester.input.name + " asks you to " + verb + " their shift on " +
                                shift.date + ". Open Me to answer."));
          core::Json detail = swap_id_detail(id);
          detail["shiftId"] = shift.id;
          detail["colleagueId"] = colleague.id;
          detail["kind"] = swap_kind_json_word(input.kind);
          return write_audit_log(inner, kAuditHrShiftSwapRequested, detail);
        }));
        return id;
      });
}

core::Status respond_shift_swap(BooksContext& outer, std::string_view colleague_id,
                                const ShiftSwapAnswer& answer) {
  return write_transaction(outer, [&](BooksContext& books) -> core::Status {
    TAVORO_TRY(check_note(answer.note));
    const StoredShiftSwap swap = TAVORO_TRY(get_shift_swap(books, answer.id));
    // A caller who is not the named colleague, the requester included, is told that there is no
    // such swap.
    if (swap.colleague_employee_id != colleague_id) {
      return std::unexpected(core::not_found("Swap not found"));
    }
    // An answer is taken only while the swap is asked. A second answer stops here, and so does one
    // that comes after a withdrawal.
    if (swap.status != SwapStatus::Asked) {
      return std::unexpected(core::invalid_input("This swap has already been answered"));
    }
    const HrEmployee requester = TAVORO_TRY(named_employee(books, swap.requester_employee_id));
    const HrEmployee colleague = TAVORO_TRY(named_employee(books, colleague_id));
    const std::string note = trimmed(answer.note);
    core::Json parameters = swap_id_detail(swap.id);
    parameters["accept"] = answer.accept;
    // Saying no skips the tests of the shifts, so a colleague can still decline when a shift has
    // started or the rota has moved on.
    if (!answer.accept) {
      return in_claimed_swap_write(
          books, swap.id, "shift_swap.answer", parameters, [&](BooksContext& inner) {
            return decline_shift_swap(inner, swap, requester, colleague, note);
          });
    }
    // Time may have passed since the request, so the shifts are tested again: a shift may have
    // started by now, or the colleague may have been given leave on that day.
    const StoredShift shift = TAVORO_TRY(load_shift(books, swap.shift_id));
    TAVORO_TRY(check_shift_swappable(books, shift));
    const std::optional<StoredShift> in_return = TAVORO_TRY(colleague_shift_of(books, swap));
    if (in_return) TAVORO_TRY(check_shift_swappable(books, *in_return));
    TAVORO_TRY(check_swap_fits(books, requester, colleague, shift, in_return));
    // Settled before the claimed write, which then knows whether to submit the swap for approval.
    const bool needs_approval = TAVORO_TRY(approval_needed(books, shift));
    return in_claimed_swap_write(books, swap.id, "shift_swap.answer", parameters,
                                 [&](BooksContext& inner) {
                                   return accept_shift_swap(inner, swap, requester, colleague, note,
                                                            shift.branch_id, needs_approval);
                                 });
  });
}

// Lets the requester or the colleague take the swap back at any point before it is decided. The
// note is optional and a missing one is stored as empty.
core::Status withdraw_shift_swap(BooksContext& outer, std::string_view employee_id,
                                 std::string_view id, const std::optional<std::string>& note) {
  return write_transaction(outer, [&](BooksContext& books) -> core::Status {
    const std::string given = note.value_or("");
    TAVORO_TRY(check_note(given));
    const StoredShiftSwap swap = TAVORO_TRY(get_shift_swap(books, id));
    if (swap.requester_employee_id != employee_id && swap.colleague_employee_id != employee_id) {
      return std::unexpected(core::not_found("Swap not found"));
    }
    // Asked, accepted and waiting for approval all count as open, so an agreed swap can still be
    // withdrawn. A closed one is left as it is.
    if (!swap_is_open(swap.status)) {
      return std::unexpected(core::invalid_input("This swap is already closed"));
    }
    return in_claimed_swap_write(
        books, swap.id, "shift_swap.withdraw", swap_id_detail(swap.id),
        [&](BooksContext& inner) -> core::Status {
          // The status read above is passed along, so that a swap waiting in the approvals has its
          // submission withdrawn too.
          TAVORO_TRY(
              close_open_swap(inner, swap.id, swap.status, SwapStatus::Withdrawn, trimmed(given)));
          return write_audit_log(inner, kAuditHrShiftSwapWithdrawn, swap_id_detail(swap.id));
        });
  });
}

// Both ways of deciding go through this test. The requester is known by the login stored at the
// request, while the colleague's login is read from the employee record now, so a link made after
// the request counts. A record with no login gives no text value and matches nobody.
core::Status check_swap_decider(BooksContext& books, const StoredShiftSwap& swap) {
  const std::string actor = current_actor(books).id;
  const SqlValue linked = TAVORO_TRY(query_scalar(
      books.connection, "SELECT user_id FROM employees WHERE id=?", {swap.colleague_employee_id}));
  const auto* colleague_user = std::get_if<std::string>(&linked);
  if (actor == swap.requester_user_id || (colleague_user != nullptr && *colleague_user == actor)) {
    return std::unexpected(
        core::hr_forbidden("Someone in the swap can't decide it. Ask another manager."));
  }
  return {};
}

core::Status decide_shift_swap_command(BooksContext& outer, const StoredShiftSwap& swap,
                                       bool approve, const std::optional<std::string>& note) {
  return write_transaction(outer, [&](BooksContext& books) -> core::Status {
    // Read again in the write: a decision the other writer committed a moment
    // ago closed it.
    const StoredShiftSwap current = TAVORO_TRY(get_shift_swap(books, swap.id));
    // A manager may decide directly only from accepted. Asked still lacks the colleague's word,
    // and pending approval belongs to the approvals, whose own record would otherwise be left
    // open.
    switch (current.status) {
      case SwapStatus::Asked:
        return std::unexpected(core::invalid_input("The colleague has to agree first"));
      case SwapStatus::PendingApproval:
        return std::unexpected(
            core::invalid_input("An approval rule covers this swap. Decide it in Approvals."));
      case SwapStatus::Accepted:
        TAVORO_TRY(check_swap_decider(books, current));
        break;
      default:
        return std::unexpected(core::invalid_input("This swap is already closed"));
    }
    const std::string given = note.value_or("");
    TAVORO_TRY(check_note(given));
    // A rejection needs a reason and white space is not one. An approval may go without.
    if (!approve && trim_white_space(given).empty()) {
      return std::unexpected(core::invalid_input("Add a reason for turning the swap down"));
    }
    core::Json parameters = swap_id_detail(swap.id);
    parameters["approve"] = approve;
    // The note is passed on as given; decide_shift_swap trims it for the row and the history.
    return in_claimed_swap_write(
        books, swap.id, "shift_swap.decide", parameters,
        [&](BooksContext& inner) { return decide_shift_swap(inner, swap.id, approve, given); });
  });
}

// Carries out a decision for both the direct command and the approval hook. Those callers have
// tested the status and the decider; this reads everything afresh and needs a current claim, which
// the swap then joins. Joining comes first because both the shift changes and the decision row
// belong to that claim.
core::Status decide_shift_swap(BooksContext& books, std::string_view id, bool approve,
                               std::string_view note) {
  const std::string key = TAVORO_TRY(swap_document_key(id));
  TAVORO_TRY(add_claim_doc(books, key));
  const StoredShiftSwap swap = TAVORO_TRY(get_shift_swap(books, id));
  const HrEmployee requester = TAVORO_TRY(named_employee(books, swap.requester_employee_id));
  const HrEmployee colleague = TAVORO_TRY(named_employee(books, swap.colleague_employee_id));
  const StoredShift shift = TAVORO_TRY(load_shift(books, swap.shift_id));
  const std::optional<StoredShift> in_return = TAVORO_TRY(colleague_shift_of(books, swap));
  const std::string now = TAVORO_TRY(clock_now_text(books));
  const std::string actor = current_actor(books).id;
  const SwapStatus status = approve ? SwapStatus::Approved : SwapStatus::Rejected;
  if (approve) {
    // The owners must still be the ones who agreed. If s-1 has gone from e-1 to e-3 since then,
    // approving would take a shift from someone who was never asked. A rejection skips this, so a
    // swap overtaken by the rota can still be turned down.
    const bool unchanged =
        shift.active && shift.employee_id == requester.id &&
        (!in_return || (in_return->active && in_return->employee_id == colleague.id));
    if (!unchanged) {
      return std::unexpected(core::invalid_input("The shifts changed since the swap was agreed"));
    }
    // Has to run before the moves below, since it counts on each person still holding the shift
    // they give up.
    TAVORO_TRY(check_swap_fits(books, requester, colleague, shift, in_return));
    const auto move = [&](const std::string& shift_id, const std::string& employee_id) {
      return sql_execute(books.connection,
                         "UPDATE shifts SET employee_id=?,updated_by=?,updated_at=? WHERE id=?",
                         {employee_id, actor, now, shift_id});
    };
    // Both shifts were loaded before this, so the second move does not depend on what the first
    // wrote. For s-1 and s-2 the result is s-1 with e-2 and s-2 with e-1.
    TAVORO_TRY(move(shift.id, colleague.id));
    if (in_return) TAVORO_TRY(move(in_return->id, requester.id));
    // Marks the moved shifts as changed since the rota was published. In a give-away the second
    // entry is null and is passed over.
    for (const StoredShift* moved : {&shift, in_return ? &*in_return : nullptr}) {
      if (moved == nullptr) continue;
      TAVORO_TRY(sql_execute(books.connection,
                             "UPDATE shifts SET changed_after_publish=1,changed_at=? WHERE id=?",
                             {now, moved->id}));
    }
  }
  const std::string trimmed_note = trimmed(note);
  // One time serves the decision, the row's update and the history row, so the three agree
  // exactly.
  TAVORO_TRY(
      sql_execute(books.connection,
                  "UPDATE shift_swaps SET status=?,decision_note=?,decided_by=?,"
                  "decided_at=?,updated_at=? WHERE id=?",
                  {std::string(swap_status_word(status)), trimmed_note, actor, now, now, swap.id}));
  TAVORO_TRY(record_swap_decision(books, swap.id, status, trimmed_note, now));
  // The date is that of the requester's shift, in the colleague's notice too.
  const std::string text =
      "Your shift swap for " + shift.date + (approve ? " was approved." : " was turned down.");
  TAVORO_TRY(notify(books, requester, "shift_swap_decided", text));
  TAVORO_TRY(notify(books, colleague, "shift_swap_decided", text));
  core::Json detail = swap_id_detail(swap.id);
  detail["shiftId"] = swap.shift_id;
  detail["colleagueShiftId"] =
      swap.colleague_shift_id ? core::Json(*swap.colleague_shift_id) : core::Json(nullptr);
  detail["note"] = note;
  return write_audit_log(books, approve ? kAuditHrShiftSwapApproved : kAuditHrShiftSwapRejected,
                         detail);
}

// Called by the rota when a shift goes. The rows are read in full before the loop, as each pass
// changes the statuses the query filters on. With no open swap on the shift it does nothing and
// succeeds.
core::Status cancel_open_shift_swaps(BooksContext& books, std::string_view shift_id,
                                     std::string_view reason) {
  const std::vector<RowMap> rows = TAVORO_TRY(query_all_rows(
      books.connection,
      std::string("SELECT * FROM shift_swaps WHERE (shift_id=?1 OR colleague_shift_id=?1) AND") +
          std::string(kOpenStatuses),
      {std::string(shift_id)}));
  for (const RowMap& row : rows) {
    const StoredShiftSwap swap = TAVORO_TRY(read_shift_swap_row(row));
    // Each swap gets a claim of its own, so its cancellation stands or falls separately from the
    // others when claims are settled.
    TAVORO_TRY(in_claimed_swap_write(
        books, swap.id, "shift_swap.cancel", swap_id_detail(swap.id),
        [&](BooksContext& inner) -> core::Status {
          // The reason becomes the swap's decision note, and a submission waiting in the approvals
          // is withdrawn along with it.
          TAVORO_TRY(close_open_swap(inner, swap.id, swap.status, SwapStatus::Cancelled, reason));
          core::Json detail = swap_id_detail(swap.id);
          detail["reason"] = reason;
          return write_audit_log(inner, kAuditHrShiftSwapCancelled, detail);
        }));
  }
  return {};
}

}  // namespace tavoro::db
