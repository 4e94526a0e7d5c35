/*
 * Turns a confirmation into supplier payments, and binds the commands that confirm and cancel a
 * run. Confirming reads the run inside one write and lets its status decide between answering a
 * replay, refusing and going on. Going on means checking the failed bills, claiming the run and
 * its bills, paying each supplier of the approved preview, marking the failed lines and storing
 * the confirmation text. That stored text is what a later replay is compared with.
 */
#include "db/purchases/runs/confirm_payment_run.hpp"

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "core/result.hpp"
#include "db/base/arg_readers.hpp"
#include "db/base/audit.hpp"
#include "db/base/store.hpp"
#include "db/base/sync/claims.hpp"
#include "db/base/text_rules.hpp"
#include "db/base/write_transaction.hpp"
#include "db/purchases/payments/supplier_payments.hpp"
#include "db/purchases/withholding/bill_withholding.hpp"

namespace tavoro::db {
namespace {

const AuditAction kAuditPaymentRunPaid{"payment_run.paid", kAuditOpen};

// Failed bills by id (byte order), each with its note.
using FailedRunBills = std::map<std::string, std::string>;

// Refuses a failed bill that is not on the run or is named twice; naming one bill twice fails when
// the second emplace finds the key taken. The bill is looked for first, so the map holds only
// bills of this run.
core::Result<FailedRunBills> check_failed_run_lines(const PaymentRun& run,
                                                    const pack_ke::ConfirmPaymentRun& confirm) {
  FailedRunBills failed;
  for (const pack_ke::FailedPaymentRunLine& line : confirm.failed) {
    TAVORO_TRY(
        check_required_text(line.note, kMostPaymentRunNoteBytes, "Explain the failed payment"));
    const bool on_run = std::ranges::any_of(run.lines, [&](const PaymentRunLine& run_line) {
      return run_line.bill_id == line.bill_id;
    });
    if (!on_run || !failed.emplace(line.bill_id, line.note).second) {
      return std::unexpected(core::invalid_input("Choose each failed bill once from this run"));
    }
  }
  return failed;
}

// The run first, then the bill of every line in line order.
core::Result<std::vector<std::string>> confirmation_claim_keys(const PaymentRun& run) {
  std::vector<std::string> keys;
  keys.reserve(run.lines.size() + 1);
  std::string run_key = TAVORO_TRY(claim_doc_by_kind(ClaimKind::PaymentRun, run.id));
  keys.push_back(std::move(run_key));
  // Bills reported as failed are claimed too, since the keys come from the lines and not from the
  // confirmation.
  for (const PaymentRunLine& line : run.lines) {
    std::string bill_key = TAVORO_TRY(claim_doc_by_kind(ClaimKind::Bill, line.bill_id));
    keys.push_back(std::move(bill_key));
  }
  return keys;
}

// What the approved instructions withheld from these bills.
core::Result<core::Amount> approved_withholding(const WithholdingPreview& approved,
                                                std::span<const BillAllocation> allocations) {
  core::Amount withheld = 0;
  // Only deductions of the bills being paid count. With 300 withheld on one bill and 200 on
  // another that failed, the result is 300, comparable with a fresh computation over the first
  // bill alone.
  for (const WithholdingDeduction& deduction : approved.deductions) {
    const bool settled = std::ranges::any_of(allocations, [&](const BillAllocation& allocation) {
      return allocation.bill_id == deduction.bill_id;
    });
    if (settled) withheld = TAVORO_TRY(core::add_amounts(withheld, deduction.amount));
  }
  return withheld;
}

// One supplier's payment of the bills that went through, with the settlement
// rows and the lines it pays.
core::Status pay_run_supplier(BooksContext& books, const PaymentRun& run,
                              const PaymentRunPreview& approved, const PaymentRunSupplier& supplier,
                              const FailedRunBills& failed, const std::string& reference) {
  std::vector<BillAllocation> allocations;
  for (const BillAllocation& allocation : supplier.allocations) {
    if (!failed.contains(allocation.bill_id)) allocations.push_back(allocation);
  }
  // A supplier whose bills all failed gets no payment.
  if (allocations.empty()) return {};
  // Withholding is computed again over the bills that went through, because the supplier's frozen
  // cash covers the failed ones as well. The payment uses this fresh cash, but only if the total
  // withheld still equals what was approved for the same bills. The totals are compared, not the
  // single deductions.
  const WithholdingPreview now = TAVORO_TRY(compute_bill_withholding(books, allocations));
  const core::Amount withheld = TAVORO_TRY(approved_withholding(approved.withholding, allocations));
  if (withheld != now.withheld) {
    return std::unexpected(core::invalid_input(kSettlementChangedAfterApproval));
  }
  BillPaymentInput input;
  input.contact_id = supplier.contact_id;
  input.date = run.input.payment_date;
  input.money_account_id = run.input.money_account_id;
  input.amount = now.cash;
  input.allocations = allocations;
  input.reference = reference;
  const SupplierPayment payment = TAVORO_TRY(record_bill_payment(books, input));
  // Each bill gets its own settlement row and all share one payment id. The id set on the line is
  // the one cancel_payment_run later collects to undo the payment.
  for (const BillAllocation& allocation : allocations) {
    const std::string id = TAVORO_TRY(new_id(books));
    TAVORO_TRY(sql_execute(
        books.connection,
        "INSERT INTO payment_run_settlements(id,run_id,bill_id,payment_id) VALUES(?,?,?,?)",
        {id, run.id, allocation.bill_id, payment.id}));
    TAVORO_TRY(sql_execute(
        books.connection,
        "UPDATE payment_run_lines SET status='paid',payment_id=? WHERE run_id=? AND bill_id=?",
        {payment.id, run.id, allocation.bill_id}));
  }
  return {};
}

core::Status store_payment_run_confirmation(BooksContext& books, const PaymentRun& run,
                                            const pack_ke::ConfirmPaymentRun& confirm,
                                            const FailedRunBills& failed,
                                            std::vector<std::string> keys,
                                            const std::string& confirmation) {
  core::Json detail = core::Json::object();
  detail["runId"] = run.id;
  TAVORO_TRY(claim_documents(books, std::move(keys), "pay", detail));
  // The preview holds the approved instructions, so without it there is nothing to pay from; the
  // check must come before it is dereferenced below.
  if (!run.preview) return std::unexpected(core::storage_error());
  for (const PaymentRunSupplier& supplier : run.preview->suppliers) {
    TAVORO_TRY(pay_run_supplier(books, run, *run.preview, supplier, failed,
                                confirm.confirmation_reference));
  }
  // No payment id is set on a failed line, so a later cancellation finds no payment to undo
  // through it.
  for (const auto& [bill_id, note] : failed) {
    TAVORO_TRY(sql_execute(books.connection,
                           "UPDATE payment_run_lines SET status='failed',failure_note=? WHERE "
                           "run_id=? AND bill_id=?",
                           {note, run.id, bill_id}));
  }
  TAVORO_TRY(sql_execute(books.connection,
                         "UPDATE payment_runs SET status='paid',confirmation_json=? WHERE id=?",
                         {confirmation, run.id}));
  detail["failed"] = confirm.failed.size();
  TAVORO_TRY(write_audit_log(books, kAuditPaymentRunPaid, detail));
  return {};
}

core::Result<core::Json> confirm_payment_run_command(BooksContext& books, std::string_view,
                                                     std::span<const core::Json> args) {
  const pack_ke::ConfirmPaymentRun confirm =
      TAVORO_TRY(pack_ke::read_confirm_payment_run(argument_at(args, 0)));
  const PaymentRun run = TAVORO_TRY(confirm_payment_run(books, confirm));
  return serialize_payment_run(run);
}

// Arguments are the run id, the date and the note, in that order. The date is read as plain text
// here and checked as a date by cancel_payment_run.
core::Result<core::Json> cancel_payment_run_command(BooksContext& books, std::string_view,
                                                    std::span<const core::Json> args) {
  const std::string run_id = TAVORO_TRY(parse_id_arg(argument_at(args, 0)));
  const std::string date = TAVORO_TRY(parse_text_arg(argument_at(args, 1)));
  const std::string note = TAVORO_TRY(parse_text_arg(argument_at(args, 2)));
  const PaymentRun run = TAVORO_TRY(cancel_payment_run(books, run_id, date, note));
  return serialize_payment_run(run);
}

}  // namespace

core::Result<PaymentRun> confirm_payment_run(BooksContext& books,
                                             const pack_ke::ConfirmPaymentRun& confirm) {
  // This text is both stored with the run and compared with the stored one, so a replay is
  // identical only when its serialized form matches exactly.
  const std::string confirmation =
      TAVORO_TRY(compact_json_text(pack_ke::serialize_confirm_payment_run(confirm)));
  std::optional<PaymentRun> answer;
  // The run's state is read inside the write: a second window confirming or
  // cancelling the same run meanwhile must be seen, or its bills paid twice.
  TAVORO_TRY(write_transaction(books, [&](BooksContext& inner) -> core::Status {
    const PaymentRun run = TAVORO_TRY(get_payment_run(inner, confirm.run_id));
    switch (run.status) {
      // These states follow a confirmation that already went through. A matching replay gets the
      // run as it is now, reversed or not, and pays nothing again.
      case PaymentRunStatus::Paid:
      case PaymentRunStatus::Reversed:
      case PaymentRunStatus::PartiallyReversed:
        if (run.confirmation_json != confirmation) {
          return std::unexpected(
              core::invalid_input("This run already has a different confirmation"));
        }
        answer = run;
        return {};
      // Producing a bank file is optional: an approved run can be confirmed without one.
      case PaymentRunStatus::Approved:
      case PaymentRunStatus::FileProduced:
        break;
      default:
        return std::unexpected(core::invalid_input("Approve the run before confirming payment"));
    }
    TAVORO_TRY(check_required_text(confirm.confirmation_reference, kMostConfirmationReferenceBytes,
                                   "Enter the bank confirmation or payment reference"));
    const FailedRunBills failed = TAVORO_TRY(check_failed_run_lines(run, confirm));
    std::vector<std::string> keys = TAVORO_TRY(confirmation_claim_keys(run));
    TAVORO_TRY(store_payment_run_confirmation(inner, run, confirm, failed, keys, confirmation));
    // Read again because the run loaded above still has its old status and lines.
    answer = TAVORO_TRY(get_payment_run(inner, run.id));
    return {};
  }));
  // Each successful path through the write sets the answer, and a failure has already returned, so
  // it holds a run here.
  return std::move(*answer);
}

BindingTable payment_run_confirmation_bindings() {
  static constexpr MethodBinding kBindings[] = {
      {"confirmPaymentRun", confirm_payment_run_command},
      {"cancelPaymentRun", cancel_payment_run_command},
  };
  return kBindings;
}

}  // namespace tavoro::db
