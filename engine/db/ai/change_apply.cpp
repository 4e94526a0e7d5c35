/*
 * Applies a stored change once its preview is approved, by planning it again and holding the run
 * to that plan. The command reads the id, hash and mode and opens a write transaction. Inside it
 * the fresh plan's hash must equal the approved one before the steps run, and what they return and
 * save must match the plan before the receipt and audit row are written. Expected refusals, such
 * as a stale preview, come back as outcomes with a code, so the stale mark is kept. A failed
 * verification is an error that ends the transaction, after which the command marks the change
 * failed.
 */
#include "db/ai/change_apply.hpp"

#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

#include "core/actor.hpp"
#include "core/command_input.hpp"
#include "core/result.hpp"
#include "db/ai/auto_apply_gate.hpp"
#include "db/ai/change_receipt.hpp"
#include "db/ai/change_record.hpp"
#include "db/ai/change_store.hpp"
#include "db/ai/intent_checks.hpp"
#include "db/ai/preview_run.hpp"
#include "db/ai/result_checks.hpp"
#include "db/ai/run_values.hpp"
#include "db/ai/step_runner.hpp"
#include "db/ai/undo_proposals.hpp"
#include "db/base/arg_readers.hpp"
#include "db/base/audit.hpp"
#include "db/base/store.hpp"
#include "db/base/write_transaction.hpp"

namespace tavoro::db {
namespace {

const AuditAction kAuditAiChangeApply{"ai.change.apply", kAuditOpen};

constexpr std::string_view kAlreadyApplied = "This change was already applied.";
constexpr std::string_view kReviewLatest = "Review the latest preview.";
constexpr std::string_view kBooksChanged =
    "The books changed. Review the new preview before approving.";
constexpr std::string_view kPreconditionChanged = "A precondition no longer matches the preview.";
constexpr std::string_view kResultDiffers =
    "The result did not match the approved preview. Nothing was applied.";
constexpr std::string_view kSavedDiffers =
    "The saved records did not match the approved preview. Nothing was applied.";

// These outcomes are values, not errors, so the transaction body still ends in success and writes
// made before them stand.
AiApplyOutcome outcome_with(changes::AiChangeRecord change, std::string_view code,
                            std::string_view message) {
  return AiApplyOutcome{std::move(change), std::string(code), std::string(message)};
}

// The mode may be a string or an object with exactly one key, as in "tap" or {"tap": ...}; the
// value under the key is not looked at here. Other shapes leave the text empty and end in the
// fields error.
core::Result<AiApplyMode> read_apply_mode(const core::Json& argument) {
  TAVORO_TRY(core::check_command_input(argument));
  std::string_view text;
  if (argument.is_string()) {
    // Taking a reference matters: the view must point into the argument, as a copied string would
    // be gone after this statement.
    text = argument.get_ref<const std::string&>();
  } else if (argument.is_object() && argument.size() == 1) {
    text = argument.begin().key();
  }
  if (text == "auto") return AiApplyMode::Auto;
  if (text == "tap") return AiApplyMode::Tap;
  return std::unexpected(core::fields_error());
}

// The plan made again from the stored request against the books as they are.
core::Result<changes::Plan> plan_again(BooksContext& books, const PlannerCalls& calls,
                                       const changes::StoredChange& stored,
                                       std::string_view change_id) {
  if (!stored.undo_of.empty()) {
    // An undo change is planned from the receipts of the changes it undoes,
    // which only the undo planner reads.
    return plan_turn_undo(books, calls, stored.undo_of);
  }
  changes::Plan plan = TAVORO_TRY(plan_change_set(books, calls, stored.request.operations));
  // The intent is checked before the preview is completed, so a plan that fails the check goes no
  // further.
  TAVORO_TRY(check_change_intent(books, calls.context_reads, plan, stored.request, change_id));
  TAVORO_TRY(complete_ai_preview(books, plan, stored.request));
  return plan;
}

core::Status check_preconditions(BooksContext& books, const AiEngineCall& call,
                                 const changes::Plan& plan) {
  for (const changes::Assertion& pre : plan.pre) {
    // The value is read from the books as they stand now, so this must run before any step changes
    // them. The first mismatch ends the check.
    const core::Json value = TAVORO_TRY(evaluate_assertion(books, call, pre));
    if (!run_values_equal(value, pre.expected)) {
      return std::unexpected(core::verify_failed(kPreconditionChanged));
    }
  }
  return {};
}

// What the steps returned and saved, named relative to the run, against what
// the preview recorded.
core::Status check_against_preview(BooksContext& books, const AiEngineCall& call,
                                   const changes::Plan& plan, const PlanStepRun& run) {
  // Returned values are compared before anything is read back, so when both kinds differ, the
  // caller sees the message about the result.
  const std::vector<core::Json> results = canonical_run_values(run.results, run.names());
  if (!run_value_lists_equal(results, plan.expected)) {
    return std::unexpected(core::verify_failed(kResultDiffers));
  }
  // The read-back is given the run's own results. Relative names are put in afterwards, only for
  // the comparison.
  const std::vector<core::Json> read_back =
      TAVORO_TRY(check_step_results(books, call, plan.steps, run.results, run.created));
  const std::vector<core::Json> saved = canonical_run_values(read_back, run.names());
  if (!run_value_lists_equal(saved, plan.post_expected)) {
    return std::unexpected(core::verify_failed(kSavedDiffers));
  }
  return {};
}

// The audit row names the person the assistant acted for, come through the
// assistant, as the steps ran.
core::Status audit_apply(BooksContext& books, std::string_view change_id, std::string_view user,
                         AiApplyMode mode) {
  // The name has to be taken before the actor is swapped below, or the attribution would name the
  // step actor. With no session actor it reads "AI on behalf of Owner".
  const std::string name = books.session_actor ? books.session_actor->name : "Owner";
  // The activity pages find this row by changeId and show its attribution, so renaming either key
  // would empty that column for applied changes.
  const core::Json detail = {
      {"changeId", change_id},
      {"receiptId", change_id},
      {"userId", user},
      {"decidedBy", user},
      {"mode", mode == AiApplyMode::Auto ? "auto" : "tap"},
      {"attribution", "AI on behalf of " + name},
  };
  // The step actor is worked out before the exchange takes place, so it still sees the original
  // session actor. The write's status is held, not returned at once, so that the original actor is
  // put back even when the write fails.
  std::optional<core::Actor> acting = std::exchange(books.session_actor, ai_step_actor(books));
  const core::Status written = write_audit_log(books, kAuditAiChangeApply, detail);
  books.session_actor = std::move(acting);
  return written;
}

}  // namespace

core::Json ai_apply_outcome_to_value(const AiApplyOutcome& outcome) {
  core::Json value = core::Json::object();
  changes::put_change_entry(value, outcome.change);
  // Null in both code and message means that the change was applied by this call.
  value["code"] = outcome.code ? core::Json(*outcome.code) : core::Json(nullptr);
  value["message"] = outcome.message ? core::Json(*outcome.message) : core::Json(nullptr);
  return value;
}

// Must run inside a write transaction. It writes the applied status before the steps, and on a
// later error relies on the caller's transaction to take those writes back.
core::Result<AiApplyOutcome> apply_ai_change(BooksContext& books, const PlannerCalls& calls,
                                             std::string_view change_id,
                                             std::string_view approved_hash, AiApplyMode mode) {
  changes::AiChangeRecord current = TAVORO_TRY(ai_change_reply(books, change_id));
  // A repeated apply is answered with the current record whatever hash it names, and runs no steps
  // again.
  if (current.status == changes::ChangeStatus::Applied) {
    return outcome_with(std::move(current), "ALREADY_APPLIED", kAlreadyApplied);
  }
  if (current.status != changes::ChangeStatus::Proposed &&
      current.status != changes::ChangeStatus::Stale) {
    return std::unexpected(
        core::change_conflict("Only a proposed or stale change can be applied."));
  }
  // This compares the approval with the stored preview before any planning is done. A stale change
  // gets past it when the approval names the hash the record now holds.
  if (current.preview_hash != approved_hash) {
    return outcome_with(std::move(current), "STALE_PREVIEW", kReviewLatest);
  }
  const std::string user = TAVORO_TRY(acting_change_user(books));
  changes::StoredChange stored = TAVORO_TRY(load_stored_change(books, change_id, user));
  // The fresh plan replaces the stored one in place, so marking the change stale below passes on
  // the new plan together with its hash.
  stored.plan = TAVORO_TRY(plan_again(books, calls, stored, change_id));
  const changes::Plan& plan = stored.plan;
  const std::string hash = TAVORO_TRY(preview_hash(plan));
  // If h1 was approved and the books have since changed so that planning gives h2, no step runs:
  // the change is marked stale with h2, and the record is read again so that the reply shows the
  // mark.
  if (hash != approved_hash) {
    TAVORO_TRY(mark_change_stale(books, change_id, stored, hash));
    changes::AiChangeRecord stale = TAVORO_TRY(ai_change_reply(books, change_id));
    return outcome_with(std::move(stale), "STALE_PREVIEW", kBooksChanged);
  }
  // The gate is asked in both modes, so an error from it stops a tap as well. Its answer matters
  // only for an automatic apply, which is refused when the plan needs a tap.
  const bool automatic = TAVORO_TRY(change_applies_without_tap(books, plan));
  if (!automatic && mode == AiApplyMode::Auto) {
    return std::unexpected(core::ai_ceiling("This change needs your approval."));
  }
  const std::string now = TAVORO_TRY(clock_now_text(books));
  TAVORO_TRY(mark_change_applied(books, change_id, mode == AiApplyMode::Auto, now));
  TAVORO_TRY(check_preconditions(books, calls.call, plan));
  // Permission to read the results back is settled before the steps run, not discovered after they
  // have written.
  TAVORO_TRY(require_read_backs_allowed(books, plan.steps));
  const PlanStepRun run = TAVORO_TRY(run_plan_steps(books, calls.call, plan.steps));
  TAVORO_TRY(check_against_preview(books, calls.call, plan, run));
  const changes::Applied receipt = TAVORO_TRY(assemble_change_receipt(books, calls, plan, run));
  TAVORO_TRY(store_change_receipt(books, change_id, receipt));
  TAVORO_TRY(mark_changes_undone(books, plan.completed_undo));
  TAVORO_TRY(audit_apply(books, change_id, user, mode));
  // The record is read last, so the reply includes the applied status and the receipt just stored.
  changes::AiChangeRecord applied = TAVORO_TRY(ai_change_reply(books, change_id));
  return AiApplyOutcome{std::move(applied), std::nullopt, std::nullopt};
}

core::Result<core::Json> ai_change_apply_command(BooksContext& books, const PlannerCalls& calls,
                                                 std::span<const core::Json> args) {
  // Missing arguments are read as JSON null, so a short list is never indexed past its end.
  const core::Json none;
  const std::string change_id = TAVORO_TRY(require_text_value(args.size() > 0 ? args[0] : none));
  const std::string hash = TAVORO_TRY(require_text_value(args.size() > 1 ? args[1] : none));
  const AiApplyMode mode = TAVORO_TRY(read_apply_mode(args.size() > 2 ? args[2] : none));
  // The assistant cannot pass its own call off as the person's tap. This is refused before a
  // transaction is opened; a call with no session actor counts as the person's.
  if (mode == AiApplyMode::Tap && books.session_actor &&
      books.session_actor->via == core::ActorVia::assistant()) {
    return std::unexpected(core::ai_ceiling("Only the signed-in person can approve this change."));
  }
  AiApplyOutcome outcome;
  // The transaction hands back only a status, so the outcome is carried out through the captured
  // variable and read only on success.
  const core::Status applied = write_transaction(books, [&](BooksContext& inner) -> core::Status {
    outcome = TAVORO_TRY(apply_ai_change(inner, calls, change_id, hash, mode));
    return {};
  });
  if (applied) return ai_apply_outcome_to_value(outcome);
  // Other errors go to the caller unchanged and do not mark the change failed.
  if (applied.error().code != "VERIFY_FAILED") return std::unexpected(applied.error());
  bool marked = false;
  // This mark is written after the transaction has ended, so it is not lost with the steps. The
  // reply is then an outcome, not an error, and carries the message of the check that failed.
  TAVORO_TRY(mark_change_failed(books, change_id, marked));
  changes::AiChangeRecord failed = TAVORO_TRY(ai_change_reply(books, change_id));
  return ai_apply_outcome_to_value(
      outcome_with(std::move(failed), "VERIFY_FAILED", applied.error().message));
}

}  // namespace tavoro::db
