// The overtime approval kind: what a claim is for the approvals (who asked, its
// branch, the pay it is estimated at, and a fingerprint of the hours and rate a
// decision is about), and the status a decision carries back into the claim.
#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "core/sha256.hpp"
#include "db/approvals/approvals.hpp"
#include "db/hr/leave_types/leave_types.hpp"
#include "db/hr/overtime/overtime_claims.hpp"

namespace tavoro::db {
namespace {

// Builds what the approvals layer judges a claim by. The employee is loaded as of the claim's own
// date, so a claim for an earlier day is priced on the record found for that day. The note is left
// out of the fingerprint: two claims that differ only in their note give the same one.
core::Result<ApprovalDocument> describe_overtime_claim(BooksContext& books, std::string_view id) {
  const OvertimeClaim claim = TAVORO_TRY(load_overtime_claim(books, id));
  const OvertimeInput& input = claim.input;
  const HrEmployee employee = TAVORO_TRY(load_leave_employee(books, input.employee_id, input.date));
  const std::uint32_t rate = input.rate_bps.value_or(0);
  const core::Amount amount =
      TAVORO_TRY(estimate_overtime_amount(employee, input.hours_milli, rate));
  // The order of these values is part of the fingerprint. Moving, adding or dropping one changes
  // the hash of a claim that has not itself changed.
  const core::Json facts = core::Json::array({input.employee_id, input.date, input.hours_milli,
                                              overtime_class_word(input.overtime_class), rate});
  const std::string text = TAVORO_TRY(compact_json_text(facts));
  return ApprovalDocument{
      .requester_id = claim.requester_id,
      .fingerprint = core::to_hex_lower(core::sha256(text)),
      .branch_id = claim.dims.branch,
      .amount = amount,
      .open = claim.status != OvertimeStatus::Cancelled && claim.status != OvertimeStatus::Paid};
}

// Draft and Withdrawn share one answer, Draft, which rederive_overtime_status reads as "no longer
// before the approvals".
OvertimeStatus claim_status_of(ApprovalStatus status) {
  switch (status) {
    case ApprovalStatus::PendingApproval:
      return OvertimeStatus::Submitted;
    case ApprovalStatus::Approved:
      return OvertimeStatus::Approved;
    case ApprovalStatus::Rejected:
      return OvertimeStatus::Rejected;
    case ApprovalStatus::Draft:
    case ApprovalStatus::Withdrawn:
      break;
  }
  return OvertimeStatus::Draft;
}

core::Status on_overtime_decision(BooksContext& books, std::string_view id, ApprovalStatus status) {
  return apply_overtime_decision_status(books, id, claim_status_of(status));
}

}  // namespace

// Reads the stored word directly, since the derived status would show a claim in a finished
// payroll run as paid. Any word but these three, or a value that is not text, ends here with
// success and no write.
core::Status rederive_overtime_status(BooksContext& books, std::string_view id) {
  const SqlValue stored = TAVORO_TRY(query_scalar(
      books.connection, "SELECT status FROM overtime_claims WHERE id=?", {std::string(id)}));
  const auto* word = std::get_if<std::string>(&stored);
  if (word == nullptr || (*word != "submitted" && *word != "approved" && *word != "rejected")) {
    return {};
  }
  const ApprovalState state = TAVORO_TRY(load_approval_state(books, "overtime", id));
  const OvertimeStatus status = claim_status_of(state.status);
  // Without this stop a withdrawn approval would write draft over the claim's status.
  if (status == OvertimeStatus::Draft) return {};
  return write_overtime_decided_status(books, id, status);
}

void register_overtime_approval_hook() {
  register_approval_hook("overtime", ApprovalHook{describe_overtime_claim, on_overtime_decision,
                                                  FieldClass::General | FieldClass::Pay});
}

}  // namespace tavoro::db
