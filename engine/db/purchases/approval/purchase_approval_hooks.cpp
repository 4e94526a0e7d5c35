/*
 * Connects three kinds of purchase document to the approvals through a pair of functions each. The
 * describe function reads the stored document and reports whether it is open, its amount, branch,
 * requester and a fingerprint of its content. The decision function claims the document and then
 * writes the decided status to its row, guarded by the status the row has now. For a bill, final
 * approval goes on to issue it. Errors at any step are returned to the caller at once.
 */
#include "db/purchases/approval/purchase_approval_hooks.hpp"

#include <nlohmann/json.hpp>
#include <string>

#include "core/identifier.hpp"
#include "core/result.hpp"
#include "core/sha256.hpp"
#include "db/approvals/approvals.hpp"
#include "db/base/store.hpp"
#include "db/base/sync/claims.hpp"
#include "db/purchases/bills/bill_record.hpp"
#include "db/purchases/bills/issue_bill.hpp"
#include "db/purchases/orders/purchase_order_record.hpp"
#include "db/purchases/runs/payment_run_record.hpp"
#include "db/purchases/withholding/bill_withholding.hpp"

namespace tavoro::db {
namespace {

// Anything other than approved or pending, a rejection included, puts the document back to draft.
std::string document_status(ApprovalStatus status) {
  switch (status) {
    case ApprovalStatus::Approved:
      return "approved";
    case ApprovalStatus::PendingApproval:
      return "pending_approval";
    default:
      return "draft";
  }
}

// A missing row and a null requester both end in a storage error, because a document up for
// approval must have someone who asked for it.
core::Result<std::string> requester_of(BooksContext& books, std::string_view sql,
                                       std::string_view id) {
  const SqlValue found = TAVORO_TRY(query_scalar(books.connection, sql, {std::string(id)}));
  const auto* text = std::get_if<std::string>(&found);
  if (text == nullptr) return std::unexpected(core::storage_error());
  return *text;
}

// The hash covers the whole compact text, so a field added to a document's input JSON gives
// unchanged documents a new fingerprint. A field that may change without touching the approval has
// to be set to null by the describe function first.
core::Result<std::string> hex_of(const core::Json& value) {
  const std::string text = TAVORO_TRY(compact_json_text(value));
  return core::to_hex_lower(core::sha256(text));
}

// Writes null into each line, even one that had no note, so that lines with and without a note
// give the same text.
void drop_override_notes(core::Json& input) {
  if (!input.contains("lines") || !input["lines"].is_array()) return;
  for (core::Json& line : input["lines"]) {
    if (line.is_object()) line["overrideNote"] = nullptr;
  }
}

// The same three words appear in the WHERE clauses of the decision updates below; keep them in
// step.
bool open_for_approval(std::string_view status) {
  return status == "draft" || status == "pending_approval" || status == "approved";
}

// The decision functions call this before their update, so a claim that fails leaves the row as it
// was.
core::Status claim_document(BooksContext& books, ClaimKind kind, std::string_view id) {
  const std::string key = TAVORO_TRY(claim_doc_by_kind(kind, id));
  return add_claim_doc(books, key);
}

core::Result<ApprovalDocument> describe_bill_for_approval(BooksContext& books,
                                                          std::string_view id) {
  TAVORO_TRY(core::check_identifier(id));
  const Bill bill = TAVORO_TRY(get_bill(books, id));
  const BillWithholding withholding = TAVORO_TRY(load_bill_withholding(books, id));
  core::Json input = bill_input_json(bill.input);
  // Set to null and not erased, so the key is present either way and editing the notes from one
  // text to another leaves the fingerprint alone.
  input["notes"] = nullptr;
  input["attachmentId"] = nullptr;
  drop_override_notes(input);
  ApprovalDocument document;
  document.open = open_for_approval(bill_status_word(bill.status));
  document.amount = bill.total;
  document.branch_id = bill.input.dims.branch_id;
  document.requester_id =
      TAVORO_TRY(requester_of(books, "SELECT requester_id FROM bills WHERE id=?", id));
  // Withholding is loaded apart from the bill's input, so it is hashed beside it in an array; a
  // change to the withholding alone then still changes the fingerprint.
  document.fingerprint =
      TAVORO_TRY(hex_of(core::Json::array({input, serialize_bill_withholding(withholding)})));
  return document;
}

core::Status on_bill_decision(BooksContext& books, std::string_view id, ApprovalStatus status) {
  TAVORO_TRY(claim_document(books, ClaimKind::Bill, id));
  // A bill that already has an entry, or whose status has moved past approval, is not matched and
  // keeps its status.
  TAVORO_TRY(sql_execute(books.connection,
                         "UPDATE bills SET status=? WHERE id=? AND entry_id IS NULL AND status IN "
                         "('draft','pending_approval','approved')",
                         {document_status(status), std::string(id)}));
  // The status is written first, so the issue finds the bill approved. The override note saved on
  // the bill goes along as the issue's option, since the decision itself carries none.
  if (status != ApprovalStatus::Approved) return {};
  const Bill bill = TAVORO_TRY(get_bill(books, id));
  TAVORO_TRY(issue_bill_command(books, id, IssueBillOptions{bill.override_note}));
  return {};
}

// Works as for bills, but the fingerprint covers the order's input alone, with no withholding
// beside it.
core::Result<ApprovalDocument> describe_purchase_order_for_approval(BooksContext& books,
                                                                    std::string_view id) {
  const PurchaseOrder order = TAVORO_TRY(get_purchase_order(books, id));
  core::Json input = purchase_order_input_json(order.input);
  input["notes"] = nullptr;
  drop_override_notes(input);
  ApprovalDocument document;
  document.open = open_for_approval(purchase_order_status_word(order.status));
  document.amount = order.total;
  document.branch_id = order.input.dims.branch_id;
  document.requester_id =
      TAVORO_TRY(requester_of(books, "SELECT requester_id FROM purchase_orders WHERE id=?", id));
  document.fingerprint = TAVORO_TRY(hex_of(input));
  return document;
}

// Approval of an order changes its status and nothing else; no issue step follows as it does for a
// bill.
core::Status on_purchase_order_decision(BooksContext& books, std::string_view id,
                                        ApprovalStatus status) {
  TAVORO_TRY(claim_document(books, ClaimKind::PurchaseOrder, id));
  TAVORO_TRY(sql_execute(books.connection,
                         "UPDATE purchase_orders SET status=? WHERE id=? AND status IN "
                         "('draft','pending_approval','approved')",
                         {document_status(status), std::string(id)}));
  return {};
}

core::Result<ApprovalDocument> describe_payment_run_for_approval(BooksContext& books,
                                                                 std::string_view id) {
  const PaymentRun run = TAVORO_TRY(get_payment_run(books, id));
  core::Json input = payment_run_input_json(run.input);
  input["note"] = nullptr;
  ApprovalDocument document;
  document.open = open_for_approval(payment_run_status_word(run.status));
  for (const BillAllocation& line : run.input.lines) {
    // A run's amount is added up from its lines. The overflow test comes first because the sum is
    // only meaningful if the addition did not wrap; the limit is tested after each line, so the
    // loop stops at the line that passes it.
    if (__builtin_add_overflow(document.amount, line.amount, &document.amount) ||
        document.amount > 9'007'199'254'740'991) {
      return std::unexpected(core::invalid_amount("Amount is outside the safe range"));
    }
  }
  document.branch_id = run.input.branch_id;
  document.requester_id =
      TAVORO_TRY(requester_of(books, "SELECT requester_id FROM payment_runs WHERE id=?", id));
  document.fingerprint = TAVORO_TRY(hex_of(input));
  return document;
}

core::Status on_payment_run_decision(BooksContext& books, std::string_view id,
                                     ApprovalStatus status) {
  TAVORO_TRY(claim_document(books, ClaimKind::PaymentRun, id));
  const std::string word = document_status(status);
  // The status word is bound twice, once for the column and once for the CASE. Going back to draft
  // clears the snapshot, while pending and approved runs keep theirs.
  TAVORO_TRY(sql_execute(books.connection,
                         "UPDATE payment_runs SET status=?,snapshot_json=CASE WHEN ?='draft' THEN "
                         "NULL ELSE snapshot_json END WHERE id=? AND status IN "
                         "('draft','pending_approval','approved')",
                         {word, word, std::string(id)}));
  return {};
}

}  // namespace

// Each kind word ties a describe function to the decision function of the same document; a
// mismatched pair would still compile, as the signatures are alike.
void register_purchase_approval_hooks() {
  register_approval_hook("bill", ApprovalHook{describe_bill_for_approval, on_bill_decision});
  register_approval_hook("purchase_order", ApprovalHook{describe_purchase_order_for_approval,
                                                        on_purchase_order_decision});
  register_approval_hook("payment_run",
                         ApprovalHook{describe_payment_run_for_approval, on_payment_run_decision});
}

}  // namespace tavoro::db
