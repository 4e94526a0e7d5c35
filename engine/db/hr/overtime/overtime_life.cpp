// A claim's life: submitted (by HR, the employee or the rota) and sent for
// approval, decided through the approval hook, and cancelled. Each change is one
// write that claims the document for device sync and ends with an audit event;
// a refusal anywhere leaves nothing written.
#include <functional>
#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "db/approvals/approvals.hpp"
#include "db/approvals/branch_scope.hpp"
#include "db/base/audit.hpp"
#include "db/base/store.hpp"
#include "db/base/sync/claims.hpp"
#include "db/base/text_util.hpp"
#include "db/base/write_transaction.hpp"
#include "db/books/company/books_today.hpp"
#include "db/hr/changes/settled_final_pay.hpp"
#include "db/hr/leave_types/leave_types.hpp"
#include "db/hr/overtime/overtime_claims.hpp"
#include "db/payroll/employees/employee_write_date.hpp"

namespace tavoro::db {
namespace {

// The hours at a rate, and the warnings that tell whether the person may be paid
// overtime, give away their pay.
const AuditAction kAuditHrOvertimeSubmitted{
    "hr.overtime.submitted",
    FieldClass::General,
    {{"hoursMilli", FieldClass::Pay}, {"rateBps", FieldClass::Pay}, {"warnings", FieldClass::Pay}}};
const AuditAction kAuditHrOvertimeCancelled{"hr.overtime.cancelled", FieldClass::General};

// Hours are counted in thousandths, so 7'500 is seven and a half hours and 24'000 is one full day,
// the most a single claim can hold.
constexpr std::uint32_t kMaxOvertimeHoursMilli = 24'000;
// The submission and the withdrawal both name this kind. A different word on either side would
// leave a cancel looking for an approval under the wrong kind.
constexpr std::string_view kOvertimeKind = "overtime";

core::Json claim_id_detail(std::string_view id) {
  core::Json detail = core::Json::object();
  detail["id"] = id;
  return detail;
}

// The claim read back inside the write, so the reply shows it as written.
core::Result<OvertimeClaim> in_overtime_write(
    BooksContext& books, std::string_view id, std::string_view action,
    const std::function<core::Status(BooksContext&)>& step) {
  // The document key is worked out before the transaction opens, so an id that gives no key
  // returns its error with nothing begun.
  const std::string key = TAVORO_TRY(claim_doc_by_kind(ClaimKind::Overtime, id));
  OvertimeClaim claim;
  TAVORO_TRY(write_transaction(books, [&](BooksContext& inner) -> core::Status {
    // The document is claimed first, then the step makes its change, then the claim is read back.
    // The read uses the same transaction, so it sees rows not yet committed, and if it fails the
    // step's change is dropped too.
    TAVORO_TRY(claim_documents(inner, {key}, action, claim_id_detail(id)));
    TAVORO_TRY(step(inner));
    claim = TAVORO_TRY(load_overtime_claim(inner, id));
    return {};
  }));
  return claim;
}

// This expects a claim from load_overtime_claim, whose status takes payroll into account. The
// stored row of a claim already paid can still say approved, and judging by that would let it be
// cancelled with just a note.
core::Status check_cancellable(const OvertimeClaim& claim, std::string_view note) {
  switch (claim.status) {
    case OvertimeStatus::Rejected:
    case OvertimeStatus::Cancelled:
      return std::unexpected(core::invalid_input("This claim is already closed"));
    case OvertimeStatus::Approved:
      // A note made only of spaces counts as none. Draft and submitted claims need no note at all.
      if (trim_white_space(note).empty()) {
        return std::unexpected(core::invalid_input("Add a note to cancel approved overtime"));
      }
      break;
    case OvertimeStatus::Paid:
      return std::unexpected(
          core::invalid_input("This overtime is paid. Reverse the payroll run to undo it."));
    case OvertimeStatus::Draft:
    case OvertimeStatus::Submitted:
      break;
  }
  // The length is measured in bytes on the note as given, before trimming, because that is the
  // text the audit event keeps.
  return core::check_text_length(note.size(), kMaxOvertimeNoteBytes);
}

}  // namespace

// All checks and lookups run before the write opens, so the transaction holds only the insert, the
// approval request and the audit event.
core::Result<OvertimeClaim> submit_overtime_claim(BooksContext& books, const HrEmployee& employee,
                                                  const OvertimeInput& given) {
  OvertimeInput input = given;
  // The employee passed in wins over any id in the input, so the checks, the row and the audit
  // event all speak of one person.
  input.employee_id = employee.id;
  // Both ends are allowed: 1 is 0.001 hours and 24'000 is 24 hours, while 0 and 24'001 are
  // refused.
  if (input.hours_milli < 1 || input.hours_milli > kMaxOvertimeHoursMilli) {
    return std::unexpected(core::invalid_input("Enter between 0.001 and 24 hours"));
  }
  const std::string today = TAVORO_TRY(books_today(books));
  // The dates compare as text, which orders them rightly only while both are written year first at
  // a fixed width. A claim dated today passes.
  if (input.date > today) {
    return std::unexpected(core::invalid_input("Claim overtime after it is worked"));
  }
  TAVORO_TRY(check_employee_write_date(employee, input.date, kNotEmployedOnDate));
  TAVORO_TRY(core::check_text_length(input.note.size(), kMaxOvertimeNoteBytes));
  // The rate is settled once, and the estimate, the row and the audit event share it. The input
  // keeps the rate the caller gave, or none, for the override check below.
  const std::uint32_t rate =
      TAVORO_TRY(resolve_overtime_rate(books, input.overtime_class, input.rate_bps));
  std::vector<HrWarning> warnings = TAVORO_TRY(check_overtime_claim(books, employee, input));
  const std::optional<HrWarning> changed = TAVORO_TRY(overtime_rate_override(books, input));
  if (changed) warnings.push_back(*changed);
  // This must follow the push above: a changed rate is itself a warning, and it has to be in the
  // list when the note is asked for.
  TAVORO_TRY(require_override_note(warnings, input.note));
  const std::string id = TAVORO_TRY(new_id(books));
  // The estimate is not stored with the claim. It goes only to the approval request below.
  const core::Amount amount =
      TAVORO_TRY(estimate_overtime_amount(employee, input.hours_milli, rate));
  const std::string requester = current_actor(books).id;
  return in_overtime_write(books, id, "overtime.submit", [&](BooksContext& inner) -> core::Status {
    const std::string now = TAVORO_TRY(clock_now_text(inner));
    // The employee's branch, department and project are copied into the row, so the claim keeps
    // them if the person moves later. The payroll run is left NULL because readers work it out
    // from the payroll lines.
    TAVORO_TRY(sql_execute(
        inner.connection,
        "INSERT INTO overtime_claims(id,employee_id,date,hours_milli,class,rate_bps,status,"
        "payroll_run_id,note,requester_id,created_at,branch_id,department_id,project_id) "
        "VALUES(?,?,?,?,?,?,'submitted',NULL,?,?,?,?,?,?)",
        {id, employee.id, input.date, std::int64_t{input.hours_milli},
         std::string(overtime_class_word(input.overtime_class)), std::int64_t{rate}, input.note,
         requester, now, sql_optional_text(employee.dims.branch),
         sql_optional_text(employee.dims.department), sql_optional_text(employee.dims.project)}));
    TAVORO_TRY(
        submit_document_for_approval(inner, kOvertimeKind, id, amount, employee.dims.branch));
    core::Json detail = claim_id_detail(id);
    // The names hoursMilli, rateBps and warnings must match those in kAuditHrOvertimeSubmitted,
    // which is where they are marked as pay.
    detail["employeeId"] = employee.id;
    detail["hoursMilli"] = input.hours_milli;
    detail["rateBps"] = rate;
    detail["warnings"] = overtime_warnings_to_json(warnings);
    return write_audit_log(inner, kAuditHrOvertimeSubmitted, detail);
  });
}

core::Result<OvertimeClaim> cancel_overtime_claim(BooksContext& books, std::string_view id,
                                                  std::string_view note) {
  return in_overtime_write(books, id, "overtime.cancel", [&](BooksContext& inner) -> core::Status {
    // Read inside the write: a second cancel at the same moment finds the
    // claim closed, and an approval committed first asks for its note.
    const OvertimeClaim claim = TAVORO_TRY(load_overtime_claim(inner, id));
    TAVORO_TRY(check_cancellable(claim, note));
    // Only a submitted claim has an approval request waiting. A draft or an approved claim goes
    // straight to the update.
    if (claim.status == OvertimeStatus::Submitted) {
      TAVORO_TRY(withdraw_approval_submission(inner, kOvertimeKind, claim.id, false));
    }
    // The row is kept and only its status changes. The cancelling note goes to the audit event,
    // and the claim's own note stays as it was.
    TAVORO_TRY(sql_execute(inner.connection,
                           "UPDATE overtime_claims SET status='cancelled' WHERE id=?", {claim.id}));
    core::Json detail = claim_id_detail(claim.id);
    detail["note"] = note;
    return write_audit_log(inner, kAuditHrOvertimeCancelled, detail);
  });
}

core::Status write_overtime_decided_status(BooksContext& books, std::string_view id,
                                           OvertimeStatus status) {
  // A claim a run past draft has paid stays as the run left it: only reversing
  // the run gives it back.
  const std::optional<OvertimeClaimRun> run = TAVORO_TRY(overtime_claim_payroll_run(books, id));
  // A draft run does not hold the decision back. For a run past draft this returns success with
  // nothing changed, so the caller cannot tell the two apart.
  if (run && run->status != "draft") return {};
  // Cancelled is not in the list, so a decision arriving after a cancel matches no row and the
  // claim stays closed. That too counts as success.
  TAVORO_TRY(sql_execute(books.connection,
                         "UPDATE overtime_claims SET status=? WHERE id=? AND status IN "
                         "('draft','submitted','approved','rejected')",
                         {std::string(overtime_status_word(status)), std::string(id)}));
  return {};
}

// Unlike submit and cancel, this opens no transaction and writes no audit event itself. It adds
// the claim's document and changes the status on the connection it is given.
core::Status apply_overtime_decision_status(BooksContext& books, std::string_view id,
                                            OvertimeStatus status) {
  const std::string key = TAVORO_TRY(claim_doc_by_kind(ClaimKind::Overtime, id));
  TAVORO_TRY(add_claim_doc(books, key));
  // Only an approval can add pay, so only it is checked against a settled final pay. A rejection
  // skips the check.
  if (status == OvertimeStatus::Approved) {
    const auto claim = TAVORO_TRY(
        query_first_row(books.connection, "SELECT employee_id,date FROM overtime_claims WHERE id=?",
                        {std::string(id)}));
    // An id with no row skips the check, and the update that follows then matches nothing.
    if (claim) {
      const std::string employee = TAVORO_TRY(row_string(*claim, "employee_id"));
      const std::string date = TAVORO_TRY(row_string(*claim, "date"));
      TAVORO_TRY(check_overtime_before_settled_final_pay(books, employee, date));
    }
  }
  return write_overtime_decided_status(books, id, status);
}

}  // namespace tavoro::db
