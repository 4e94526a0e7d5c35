/*
 * Takes a draft payment run through submission and then turns it into stored bank files, with the
 * database rows carrying the state between calls. The command functions parse arguments and hand
 * over to the two public functions, which open a write transaction and read the run inside it
 * before deciding anything. The store functions are the bodies of those writes and open no
 * transaction themselves, so call them from within one. Submission has to come first, because file
 * building takes its suppliers and amounts from the run's frozen preview.
 */
#include "db/purchases/runs/submit_payment_run.hpp"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "core/result.hpp"
#include "db/approvals/approval_services.hpp"
#include "db/approvals/journal_approvals.hpp"
#include "db/base/arg_readers.hpp"
#include "db/base/audit.hpp"
#include "db/base/store.hpp"
#include "db/base/sync/claims.hpp"
#include "db/base/write_transaction.hpp"
#include "db/books/company/company.hpp"
#include "db/purchases/runs/payment_run_preview.hpp"
#include "pack-ke/payment_layouts.hpp"

namespace tavoro::db {
namespace {

// The action text is stored in audit_log and looked up by it, so a renamed action would leave
// earlier rows under the old name.
const AuditAction kAuditPaymentRunSubmitted{"payment_run.submitted", kAuditOpen};
const AuditAction kAuditPaymentRunFile{"payment_run.file", kAuditOpen};

core::Json run_id_detail(std::string_view run_id) {
  core::Json detail = core::Json::object();
  detail["runId"] = run_id;
  return detail;
}

// A submitted run no policy holds is approved at once; one a policy holds waits
// for its decision, which moves the stored status on.
core::Status request_payment_run_approval(BooksContext& books, std::string_view run_id,
                                          core::Amount gross,
                                          const std::optional<std::string>& branch) {
  // The lookup takes the amount and the branch, so the same run can be held in one branch and pass
  // in another.
  const std::optional<ApprovalPolicyRef> policy =
      TAVORO_TRY(find_approval_policy(books, kPaymentRunApprovalKind, gross, branch));
  std::string status = "approved";
  if (policy) {
    TAVORO_TRY(submit_for_approval(books, kPaymentRunApprovalKind, run_id, gross, branch));
    status = "pending_approval";
  }
  // One update serves both outcomes. Until it runs the row still reads draft, and a draft can be
  // submitted again.
  TAVORO_TRY(sql_execute(books.connection, "UPDATE payment_runs SET status=? WHERE id=?",
                         {status, std::string(run_id)}));
  return {};
}

// Three outcomes: a file, an empty optional when the run has none for this layout, or an error
// when the stored text can't be read back. The caller builds a new file on the empty optional
// alone, so damaged text must not be reported that way.
core::Result<std::optional<BulkFile>> stored_payment_run_file(BooksContext& books,
                                                              std::string_view run_id,
                                                              std::string_view layout_id) {
  const std::optional<RowMap> row = TAVORO_TRY(query_first_row(
      books.connection, "SELECT file_json FROM payment_run_files WHERE run_id=? AND layout_id=?",
      {std::string(run_id), std::string(layout_id)}));
  if (!row) return std::optional<BulkFile>();
  const std::string_view text = TAVORO_TRY(row_str(*row, "file_json"));
  const core::Json json = core::parse_json(text);
  // The parser marks bad text with a discarded value instead of throwing, so it has to be tested
  // before any field is read.
  if (json.is_discarded()) return std::unexpected(core::storage_error());
  BulkFile file = TAVORO_TRY(read_bulk_file(json));
  return std::optional<BulkFile>(std::move(file));
}

// The bills the frozen instructions settle, as the bank file names them. An
// issued bill's numbers never change, so the books as they are now give the
// numbers the run was approved with.
core::Result<BillNumbersById> run_bill_numbers(BooksContext& books,
                                               const PaymentRunPreview& preview) {
  BillNumbersById bills;
  for (const PaymentRunSupplier& supplier : preview.suppliers) {
    for (const BillAllocation& allocation : supplier.allocations) {
      // Allocations may name the same bill more than once; its numbers are queried the first time
      // and reused.
      if (bills.contains(allocation.bill_id)) continue;
      const std::optional<RowMap> row = TAVORO_TRY(
          query_first_row(books.connection, "SELECT number,supplier_number FROM bills WHERE id=?",
                          {allocation.bill_id}));
      // The frozen instructions name this bill, so a missing row is a storage fault and not
      // something the user can correct.
      if (!row) return std::unexpected(core::storage_error());
      BillNumbers numbers;
      numbers.number = TAVORO_TRY(row_str(*row, "number"));
      numbers.supplier_number = TAVORO_TRY(row_text(*row, "supplier_number"));
      bills.emplace(allocation.bill_id, std::move(numbers));
    }
  }
  return bills;
}

core::Result<core::Json> submit_payment_run_command(BooksContext& books, std::string_view,
                                                    std::span<const core::Json> args) {
  const std::string run_id = TAVORO_TRY(parse_id_arg(argument_at(args, 0)));
  const PaymentRun run = TAVORO_TRY(submit_payment_run(books, run_id));
  return serialize_payment_run(run);
}

core::Result<core::Json> produce_payment_run_file_command(BooksContext& books, std::string_view,
                                                          std::span<const core::Json> args) {
  const std::string run_id = TAVORO_TRY(parse_id_arg(argument_at(args, 0)));
  const std::string layout_id = TAVORO_TRY(parse_text_arg(argument_at(args, 1)));
  const BulkFile file = TAVORO_TRY(produce_payment_run_file(books, run_id, layout_id));
  return serialize_bulk_file(file);
}

core::Result<core::Json> payment_run_bank_layouts_command(BooksContext&, std::string_view,
                                                          std::span<const core::Json>) {
  // Created as an array explicitly, since a default Json value is null and an empty list would
  // then answer null instead of [].
  core::Json layouts = core::Json::array();
  for (const pack_ke::BulkLayout& layout : pack_ke::ke_payment_file_layouts()) {
    layouts.push_back(pack_ke::serialize_bulk_layout(layout));
  }
  return layouts;
}

}  // namespace

core::Status store_payment_run_submission(BooksContext& books, const PaymentRun& run,
                                          const PaymentRunPreview& preview) {
  const std::string key = TAVORO_TRY(claim_doc_by_kind(ClaimKind::PaymentRun, run.id));
  // Claimed before the run row is touched: a refused claim returns here, ahead of the snapshot,
  // the status and the audit event.
  TAVORO_TRY(claim_documents(books, {key}, "submit", run_id_detail(run.id)));
  const std::string snapshot =
      TAVORO_TRY(compact_json_text(serialize_payment_run_preview(preview)));
  TAVORO_TRY(sql_execute(books.connection, "UPDATE payment_runs SET snapshot_json=? WHERE id=?",
                         {snapshot, run.id}));
  // Approval is judged on the gross of the preview just stored, so the amount a policy sees and
  // the frozen instructions come from the same calculation.
  TAVORO_TRY(
      request_payment_run_approval(books, run.id, preview.withholding.gross, run.input.branch_id));
  TAVORO_TRY(write_audit_log(books, kAuditPaymentRunSubmitted, run_id_detail(run.id)));
  return {};
}

core::Result<PaymentRun> submit_payment_run(BooksContext& books, std::string_view run_id) {
  std::optional<PaymentRun> answer;
  // The run is planned again inside the write, so the snapshot frozen is of
  // the bills and credit as they stand when it is written.
  TAVORO_TRY(write_transaction(books, [&](BooksContext& inner) -> core::Status {
    PaymentRun run = TAVORO_TRY(get_payment_run(inner, run_id));
    // A run past draft skips the whole body, so submitting twice neither replaces the snapshot nor
    // adds a second audit event.
    if (run.status == PaymentRunStatus::Draft) {
      const PaymentRunPreview preview = TAVORO_TRY(build_payment_run_preview(inner, run.input));
      TAVORO_TRY(store_payment_run_submission(inner, run, preview));
      // Read again because `run` still holds the draft status and lacks the snapshot that were
      // just written to its row.
      run = TAVORO_TRY(get_payment_run(inner, run.id));
    }
    answer = std::move(run);
    return {};
  }));
  // Both successful paths through the write body set the answer, and a failed write has already
  // returned, so the optional holds a value here.
  return std::move(*answer);
}

// Does not look at the run's status; the caller must have checked it, since the update below sets
// file_produced whatever the row held.
core::Status store_payment_run_file(BooksContext& books, std::string_view run_id,
                                    const BulkFile& file) {
  const std::string file_json = TAVORO_TRY(compact_json_text(serialize_bulk_file(file)));
  // The row id is derived from run and layout, for example paymentrunfile:<run id>:kcb, so a pair
  // always maps to the same id.
  TAVORO_TRY(
      sql_execute(books.connection,
                  "INSERT INTO payment_run_files(id,run_id,layout_id,file_json) VALUES(?,?,?,?)",
                  {payment_run_file_id(run_id, file.layout.id), std::string(run_id), file.layout.id,
                   file_json}));
  TAVORO_TRY(sql_execute(books.connection,
                         "UPDATE payment_runs SET status='file_produced' WHERE id=?",
                         {std::string(run_id)}));
  core::Json detail = run_id_detail(run_id);
  detail["layout"] = file.layout.id;
  // The total is in minor units: 150000 stands for 1500.00.
  detail["total"] = file.total;
  TAVORO_TRY(write_audit_log(books, kAuditPaymentRunFile, detail));
  return {};
}

core::Result<BulkFile> produce_payment_run_file(BooksContext& books, std::string_view run_id,
                                                std::string_view layout_id) {
  std::optional<BulkFile> answer;
  // Read inside the write: two windows producing one layout store one file,
  // and a run cancelled meanwhile produces none.
  TAVORO_TRY(write_transaction(books, [&](BooksContext& inner) -> core::Status {
    const PaymentRun run = TAVORO_TRY(get_payment_run(inner, run_id));
    // Looked up before the status check, so a file already produced is still answered when the run
    // has since moved to a state that allows no new ones.
    answer = TAVORO_TRY(stored_payment_run_file(inner, run.id, layout_id));
    if (answer) return {};
    // FileProduced is accepted as well as Approved because the first file changes the status:
    // after kcb is stored, mpesa must still be allowed. An unknown layout on a draft run gets this
    // refusal, as the layout is not examined until the build.
    if (run.status != PaymentRunStatus::Approved && run.status != PaymentRunStatus::FileProduced) {
      return std::unexpected(core::invalid_input("Approve the payment run before producing files"));
    }
    // Submission writes the snapshot in the same transaction as the status, so a run at this point
    // without one means damaged storage.
    if (!run.preview) return std::unexpected(core::storage_error());
    // The exponent places the decimal point in the file's amounts: with 2, 150000 is written as
    // 1500.00.
    const std::uint8_t exponent = TAVORO_TRY(book_currency_exponent(inner));
    const BillNumbersById bills = TAVORO_TRY(run_bill_numbers(inner, *run.preview));
    BulkFile file = TAVORO_TRY(build_bulk_file(run.input.payment_date, layout_id,
                                               run.preview->suppliers, bills, exponent));
    TAVORO_TRY(store_payment_run_file(inner, run.id, file));
    answer = std::move(file);
    return {};
  }));
  return std::move(*answer);
}

BindingTable payment_run_submission_bindings() {
  static constexpr MethodBinding kBindings[] = {
      {"submitPaymentRun", submit_payment_run_command},
      {"producePaymentRunFile", produce_payment_run_file_command},
      {"paymentRunBankLayouts", payment_run_bank_layouts_command},
  };
  return kBindings;
}

}  // namespace tavoro::db
