// Submitting an exit ends its editing: the procedure with its warnings and the
// final dues are frozen on the row with the submitter's note, exits are given
// the owner's approval when the book has no policy for them, and the exit goes
// to the approvals, whose decision sets its status.
#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "db/approvals/approval_services.hpp"
#include "db/approvals/branch_scope.hpp"
#include "db/base/audit.hpp"
#include "db/base/store.hpp"
#include "db/base/sync/claims.hpp"
#include "db/base/write_transaction.hpp"
#include "db/books/company/module_switches.hpp"
#include "db/hr/exits/decisions/exit_decisions.hpp"
#include "db/hr/exits/dues/final_dues.hpp"
#include "db/hr/exits/exits.hpp"

namespace tavoro::db {
namespace {

const AuditAction kAuditHrExitSubmitted{"hr.exit.submitted", FieldClass::General};

constexpr std::size_t kMaxSubmitNoteBytes = 1000;

core::Result<bool> module_on(BooksContext& books, std::string_view module) {
  const core::Status on = feature_enabled(books, module);
  if (on) return true;
  if (on.error().code == "MODULE_OFF") return false;
  return std::unexpected(on.error());
}

// Members in the Owner role approve exits until the owner sets a policy of
// their own; one that was switched off stays off.
core::Status ensure_exit_policy(BooksContext& books) {
  const SqlValue found = TAVORO_TRY(query_scalar(
      books.connection, "SELECT 1 FROM approval_policies WHERE doc_kind='exit' LIMIT 1"));
  if (!std::holds_alternative<std::monostate>(found)) return {};
  TAVORO_TRY(sql_execute(books.connection,
                         "INSERT INTO approval_policies(id,doc_kind,min_amount,branch_id,steps,"
                         "allow_self,active) VALUES('hr:exit:owner','exit',0,NULL,?,1,1)",
                         {std::string(R"([{"kind":"role","id":"Owner"}])")}));
  return {};
}

struct Submission {
  const Exit* exit = nullptr;
  std::vector<HrWarning> warnings{};
  std::optional<FinalDues> dues{};
  std::string note{};
};

core::Status write_exit_submission(BooksContext& books, const Submission& submission) {
  const Exit& exit = *submission.exit;
  const std::string key = TAVORO_TRY(claim_doc_by_kind(ClaimKind::Exit, exit.id));
  // The dues freeze the leave to pay out, which a device that never held this
  // exit may pay out apart. The days are claimed by the final pay that pays
  // them: a run recorded apart before it is counted by it.
  std::string leave = TAVORO_TRY(leave_pay_claim_key(exit.input.employee_id));
  TAVORO_TRY(claim_documents(books, {key, std::move(leave)}, "exit.submit", core::Json::object()));
  const std::string snapshot =
      procedure_snapshot_text(exit.input.procedure, exit.input.overrides, submission.warnings);
  const std::string dues = submission.dues ? final_dues_text(*submission.dues) : "{}";
  // created_by keeps who started the exit; the submitter is who asks for the
  // approval, and the audit and the submission name them.
  const core::Actor actor = current_actor(books);
  const std::string now = TAVORO_TRY(clock_now_text(books));
  TAVORO_TRY(sql_execute(books.connection,
                         "UPDATE exits SET procedure_json=?,dues_json=?,note=?,submitted_by=?,"
                         "updated_at=? WHERE id=?",
                         {snapshot, dues, submission.note, actor.id, now, exit.id}));
  TAVORO_TRY(ensure_exit_policy(books));
  const core::Amount net = submission.dues ? submission.dues->net_before_tax : 0;
  TAVORO_TRY(submit_for_approval(books, "exit", exit.id, net > 0 ? net : 0, exit.dims.branch));
  core::Json codes = core::Json::array();
  for (const HrWarning& warning : submission.warnings) codes.push_back(warning.code);
  core::Json detail = core::Json::object();
  detail["exitId"] = exit.id;
  detail["warningCodes"] = std::move(codes);
  detail["note"] = submission.note;
  return write_audit_log(books, kAuditHrExitSubmitted, detail);
}

}  // namespace

core::Result<core::Json> submit_exit(BooksContext& books, std::string_view exit_id,
                                     std::string_view note) {
  std::optional<Exit> reply;
  // The dues are computed and frozen inside the submission's own write, so the
  // pay they freeze is the pay on record when it commits.
  TAVORO_TRY(write_transaction(books, [&](BooksContext& ctx) -> core::Status {
    const Exit exit = TAVORO_TRY(load_exit(ctx, exit_id));
    reply = exit;
    if (exit.status == ExitStatus::Cancelled) {
      return std::unexpected(core::invalid_input("Start a new exit after cancelling this one"));
    }
    if (exit.status != ExitStatus::Draft) return {};
    Submission submission{.exit = &exit, .note = std::string(note)};
    const bool with_dues = TAVORO_TRY(module_on(ctx, "final_dues"));
    if (with_dues) {
      submission.dues = TAVORO_TRY(compute_final_dues(ctx, exit.input));
      // The dues' warnings begin with the procedure's.
      submission.warnings = submission.dues->warnings;
    } else {
      submission.warnings = TAVORO_TRY(check_exit_procedure(ctx, exit.input));
    }
    TAVORO_TRY(require_warnings_note(submission.warnings.size(), note));
    if (note.size() > kMaxSubmitNoteBytes) {
      return std::unexpected(
          core::invalid_input("This text is too long. Shorten it and try again."));
    }
    TAVORO_TRY(check_no_live_exit(ctx, exit.input, exit.id));
    TAVORO_TRY(write_exit_submission(ctx, submission));
    reply = TAVORO_TRY(load_exit(ctx, exit.id));
    return {};
  }));
  return serialize_exit(redact_exit(books, std::move(*reply)));
}

}  // namespace tavoro::db
