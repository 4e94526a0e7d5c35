#include <algorithm>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "core/dates.hpp"
#include "core/result.hpp"
#include "db/approvals/approval_services.hpp"
#include "db/base/audit.hpp"
#include "db/base/store.hpp"
#include "db/base/sync/claims.hpp"
#include "db/base/text_rules.hpp"
#include "db/base/write_transaction.hpp"
#include "db/purchases/payments/supplier_payments.hpp"
#include "db/purchases/runs/confirm_payment_run.hpp"
#include "db/purchases/runs/submit_payment_run.hpp"

namespace tavoro::db {
namespace {

const AuditAction kAuditPaymentRunCancelled{"payment_run.cancelled", kAuditOpen};

// Each supplier payment behind the run's lines once, in id order: one payment
// settles every bill of its supplier.
std::vector<std::string> cancelled_run_payment_ids(const PaymentRun& run) {
  std::vector<std::string> ids;
  for (const PaymentRunLine& line : run.lines) {
    if (line.payment_id) ids.push_back(*line.payment_id);
  }
  std::ranges::sort(ids);
  const auto repeated = std::ranges::unique(ids);
  ids.erase(repeated.begin(), repeated.end());
  return ids;
}

core::Status store_payment_run_cancellation(BooksContext& books, const PaymentRun& run,
                                            const std::string& date, const std::string& note) {
  const std::string key = TAVORO_TRY(claim_doc_by_kind(ClaimKind::PaymentRun, run.id));
  core::Json detail = core::Json::object();
  detail["runId"] = run.id;
  TAVORO_TRY(claim_documents(books, {key}, "cancel", detail));
  TAVORO_TRY(withdraw_approval_submission(books, kPaymentRunApprovalKind, run.id));
  for (const std::string& payment_id : cancelled_run_payment_ids(run)) {
    TAVORO_TRY(undo_bill_payment(books, payment_id, date));
  }
  TAVORO_TRY(sql_execute(books.connection,
                         "UPDATE payment_runs SET status='cancelled',note=? WHERE id=?",
                         {note, run.id}));
  detail["note"] = note;
  TAVORO_TRY(write_audit_log(books, kAuditPaymentRunCancelled, detail));
  return {};
}

}  // namespace

core::Result<PaymentRun> cancel_payment_run(BooksContext& books, std::string_view run_id,
                                            std::string_view date, std::string_view note) {
  // The date goes into the reversals of the run's payments: it is checked here,
  // whether or not the run turns out to have any.
  const std::string undo_date = TAVORO_TRY(core::parse_iso_date(date));
  TAVORO_TRY(check_required_text(note, kMostPaymentRunNoteBytes, "Explain the cancellation"));
  const std::string kept_note(note);
  std::optional<PaymentRun> answer;
  // Read inside the write: a run confirmed by another window meanwhile has
  // payments this cancellation must undo.
  TAVORO_TRY(write_transaction(books, [&](BooksContext& inner) -> core::Status {
    PaymentRun run = TAVORO_TRY(get_payment_run(inner, run_id));
    if (run.status != PaymentRunStatus::Cancelled) {
      TAVORO_TRY(store_payment_run_cancellation(inner, run, undo_date, kept_note));
      run = TAVORO_TRY(get_payment_run(inner, run.id));
    }
    answer = std::move(run);
    return {};
  }));
  return std::move(*answer);
}

}  // namespace tavoro::db
