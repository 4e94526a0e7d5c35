#include "db/purchases/bills/issue_bill.hpp"

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>
#include <vector>

#include "core/account_role.hpp"
#include "core/arg_record.hpp"
#include "core/line_amount.hpp"
#include "core/result.hpp"
#include "db/approvals/approvals.hpp"
#include "db/base/audit.hpp"
#include "db/base/store.hpp"
#include "db/base/sync/claims.hpp"
#include "db/base/text_util.hpp"
#include "db/base/write_transaction.hpp"
#include "db/books/attachments/attachment_store.hpp"
#include "db/books/chart/account.hpp"
#include "db/purchases/bills/create_bill.hpp"
#include "db/purchases/bills/post_bill.hpp"
#include "db/purchases/evidence/purchase_evidence.hpp"
#include "db/purchases/matching/bill_match.hpp"
#include "db/purchases/withholding/bill_withholding.hpp"
#include "db/sales/contacts/contacts.hpp"

namespace tavoro::db {

constexpr auto record_fields(core::RecordTag<IssueBillOptions>) {
  return core::fields(
      core::member<&IssueBillOptions::override_note, core::as_text>("overrideNote"));
}

namespace {

core::Status refuse_bill_issue(std::string_view message) {
  return std::unexpected(core::invalid_input(message));
}

core::Dims bill_dims_of(const PurchaseDims& dims) {
  return core::Dims{dims.branch_id, dims.department_id, dims.project_id};
}

// The line's own branch, department and project, each missing one the bill's.
core::Dims bill_line_dims(const PurchaseDims& line, const PurchaseDims& bill) {
  return core::Dims{line.branch_id ? line.branch_id : bill.branch_id,
                    line.department_id ? line.department_id : bill.department_id,
                    line.project_id ? line.project_id : bill.project_id};
}

// A REAL column, which SQLite may hand back as a whole number.
core::Result<double> receipt_row_quantity(const RowMap& row, std::string_view column) {
  const auto found = row.find(column);
  if (found != row.end()) {
    if (const auto* real = std::get_if<double>(&found->second)) return *real;
    if (const auto* whole = std::get_if<std::int64_t>(&found->second)) {
      return static_cast<double>(*whole);
    }
  }
  return std::unexpected(core::storage_error());
}

// What the bill's lines post: journal drafts (stock lines come with the stock
// ledger) and each line's tax, in line order.
struct BillPostingLines {
  std::vector<StockLine> stock;
  std::vector<JournalLineDraft> journal;
  std::vector<LineTax> taxes;
};

// The quantity of each receipt line that earlier lines of the bill took.
using ReceiptAccumulator = std::map<std::string, double, std::less<>>;

// A line billing goods already received: the received value at the receipt's
// cost clears account 2095 up to the quantity still unbilled, and whatever the
// bill charges beyond it goes to the line's account.
core::Status add_received_line(BooksContext& books, const Bill& bill, const PurchaseLineInput& line,
                               core::Amount net, const core::Dims& dims, ReceiptAccumulator& taken,
                               BillPostingLines& posting) {
  const std::string& receipt_line_id = *line.receipt_line_id;
  const auto row = TAVORO_TRY(query_first_row(
      books.connection, "SELECT quantity,unit_cost FROM goods_receipt_lines WHERE id=?",
      {receipt_line_id}));
  if (!row) return refuse_bill_issue("Receipt line not found");
  const double received = TAVORO_TRY(receipt_row_quantity(*row, "quantity"));
  const core::Amount unit_cost = TAVORO_TRY(row_int(*row, "unit_cost"));
  const double elsewhere =
      TAVORO_TRY(billed_quantity_of_receipt_line(books, receipt_line_id, bill.id, false));
  const double remaining = received - elsewhere - taken[receipt_line_id];
  const double matched = std::max(0.0, std::min(line.quantity, remaining));
  const core::Amount matched_amount = TAVORO_TRY(core::line_amount(matched, unit_cost));
  const core::Amount difference = TAVORO_TRY(core::safe_amount(core::Wide{net} - matched_amount));
  const std::string cleared = TAVORO_TRY(received_not_billed_account(books));
  posting.journal.push_back({cleared, "Goods received, now billed", matched_amount, dims});
  if (difference != 0) {
    // Tracked items correct their stock cost here, with the stock ledger.
    if (!line.account_id) TAVORO_TRY(refuse_bill_issue("Choose an account"));
    posting.journal.push_back({*line.account_id, line.description, difference, dims});
  }
  taken[receipt_line_id] += line.quantity;
  return {};
}

core::Result<BillPostingLines> bill_posting_lines(BooksContext& books, const Bill& bill) {
  BillPostingLines posting;
  ReceiptAccumulator taken;
  for (const PurchaseLineInput& line : bill.input.lines) {
    const CheckedPurchaseLine checked = TAVORO_TRY(check_purchase_line(line));
    const core::Dims dims = bill_line_dims(line.dims, bill.input.dims);
    posting.taxes.push_back({checked.net, checked.vat, checked.rate_bps, checked.tax_class, dims});
    // No stock item exists until the stock ledger lands, so a line naming one
    // never gets this far: the line checks refuse it.
    if (line.item_id) TAVORO_TRY(refuse_bill_issue("Stock item not found"));
    if (line.receipt_line_id) {
      TAVORO_TRY(add_received_line(books, bill, line, checked.net, dims, taken, posting));
      continue;
    }
    if (!line.account_id) TAVORO_TRY(refuse_bill_issue("Choose an account"));
    posting.journal.push_back({*line.account_id, line.description, checked.net, dims});
  }
  return posting;
}

// The orders and receipts the bill draws on join the write's claim, so a
// device that bills the same receipt meets this issue in the sync decision.
core::Status claim_linked_purchase_documents(BooksContext& books, const Bill& bill) {
  for (const PurchaseLineInput& line : bill.input.lines) {
    if (line.po_line_id) {
      const SqlValue order = TAVORO_TRY(
          query_scalar(books.connection, "SELECT po_id FROM purchase_order_lines WHERE id=?",
                       {*line.po_line_id}));
      if (const auto* id = std::get_if<std::string>(&order)) {
        const std::string key = TAVORO_TRY(claim_doc_by_kind(ClaimKind::PurchaseOrder, *id));
        TAVORO_TRY(add_claim_doc(books, key));
      }
    }
    if (line.receipt_line_id) {
      const SqlValue receipt = TAVORO_TRY(
          query_scalar(books.connection, "SELECT receipt_id FROM goods_receipt_lines WHERE id=?",
                       {*line.receipt_line_id}));
      if (const auto* id = std::get_if<std::string>(&receipt)) {
        const std::string key = TAVORO_TRY(claim_doc_by_kind(ClaimKind::Receipt, *id));
        TAVORO_TRY(add_claim_doc(books, key));
      }
    }
  }
  return {};
}

// Elections that no longer fit the bill (a line gone, a code unknown,
// withholding above the amount) stop the issue: the withholding of one
// settlement of the whole bill is worked out and its figures dropped.
core::Status check_bill_withholding_fits(BooksContext& books, const Bill& bill) {
  const BillAllocation whole{bill.id, bill.total};
  TAVORO_TRY(compute_bill_withholding(books, std::span<const BillAllocation>(&whole, 1)));
  return {};
}

// Whether matching the bill against its orders and receipts warns; a broken
// link refuses the issue.
core::Result<bool> bill_has_match_warnings(BooksContext& books, const Bill& bill) {
  const std::vector<PurchaseWarning> warnings = TAVORO_TRY(check_bill_match(books, bill.id));
  return !warnings.empty();
}

// The purchase evidence of the bill's entry: the supplier's name, the
// supplier's number as the invoice reference and the issue date.
core::Status record_bill_evidence(BooksContext& books, const Bill& bill,
                                  std::string_view entry_id) {
  const Contact supplier = TAVORO_TRY(get_contact(books, bill.input.contact_id));
  core::Json patch = core::Json::object();
  patch["supplierName"] = supplier.name;
  patch["invoiceRef"] =
      bill.input.supplier_number ? core::Json(*bill.input.supplier_number) : core::Json(nullptr);
  patch["invoiceDate"] = bill.input.issue_date;
  TAVORO_TRY(patch_purchase_evidence(books, entry_id, patch));
  return {};
}

core::Result<std::string> post_bill_entry(BooksContext& books, const Bill& bill,
                                          const BillPostingLines& lines) {
  const Account payables = TAVORO_TRY(account_for_role(books, core::AccountRole::Payables));
  PurchasePosting posting;
  posting.date = bill.input.issue_date;
  posting.memo = "Bill " + bill.number;
  posting.payables_account_id = payables.id;
  posting.contact_id = bill.input.contact_id;
  posting.note = bill.input.notes;
  posting.stock_flag = bill.etims_purchase_id.has_value();
  posting.detail =
      PostingDetail{bill.number, bill_dims_of(bill.input.dims), core::EntrySource::Bill};
  return post_bill_lines(books, posting, lines.stock, lines.journal, lines.taxes);
}

// The override note a warning needs, and its size whether needed or not.
core::Status check_override_note(const std::optional<std::string>& note, bool needed) {
  const bool blank = !note || trim_white_space(*note).empty();
  if (needed && blank) return std::unexpected(core::purchase_confirmation_required());
  if (note && note->size() > kMostPurchaseTextBytes) {
    return refuse_bill_issue(core::kTextTooLong);
  }
  return {};
}

}  // namespace

core::Result<IssueBillOptions> parse_issue_bill_options(const core::Json& argument) {
  if (argument.is_null()) return IssueBillOptions{};
  return core::read_checked_record<IssueBillOptions>(argument);
}

core::Result<Bill> issue_bill_command(BooksContext& books, std::string_view bill_id,
                                      const IssueBillOptions& options) {
  std::optional<Bill> issued;
  const WriteBody body = [&](BooksContext& inner) -> core::Status {
    const Bill bill = TAVORO_TRY(get_bill(inner, bill_id));
    switch (bill.status) {
      case BillStatus::Open:
      case BillStatus::PartiallyPaid:
      case BillStatus::Paid:
        issued = bill;
        return {};
      case BillStatus::Draft:
      case BillStatus::Approved:
        break;
      case BillStatus::PendingApproval:
      case BillStatus::Void:
        return refuse_bill_issue(kBillAwaitingOrVoid);
    }
    // Accounts, dimensions and the withholding codes may have changed since
    // the draft was saved.
    TAVORO_TRY(check_bill_lines(inner, bill.input.lines));
    TAVORO_TRY(check_bill_withholding_fits(inner, bill));
    const bool warned = TAVORO_TRY(bill_has_match_warnings(inner, bill));
    TAVORO_TRY(check_override_note(options.override_note, warned));
    const std::string key = TAVORO_TRY(claim_doc_by_kind(ClaimKind::Bill, bill.id));
    TAVORO_TRY(claim_documents(inner, {key}, "issue", core::Json{{"billId", bill.id}}));
    issued = TAVORO_TRY(issue_bill(inner, bill, options.override_note));
    return {};
  };
  TAVORO_TRY(write_transaction(books, body));
  return std::move(*issued);
}

core::Result<Bill> issue_bill(BooksContext& books, const Bill& bill,
                              const std::optional<std::string>& override_note) {
  if (bill.status != BillStatus::Approved) {
    const std::optional<ApprovalPolicyRef> policy =
        TAVORO_TRY(find_approval_policy(books, "bill", bill.total, bill.input.dims.branch_id));
    if (policy) {
      TAVORO_TRY(sql_execute(books.connection, "UPDATE bills SET override_note=? WHERE id=?",
                             {sql_optional_text(override_note), bill.id}));
      TAVORO_TRY(
          submit_for_approval(books, "bill", bill.id, bill.total, bill.input.dims.branch_id));
      return get_bill(books, bill.id);
    }
  }
  TAVORO_TRY(claim_linked_purchase_documents(books, bill));
  const BillPostingLines lines = TAVORO_TRY(bill_posting_lines(books, bill));
  const std::string entry_id = TAVORO_TRY(post_bill_entry(books, bill, lines));
  TAVORO_TRY(sql_execute(books.connection,
                         "UPDATE bills SET status='open',entry_id=?,override_note=? WHERE id=?",
                         {entry_id, sql_optional_text(override_note), bill.id}));
  TAVORO_TRY(record_bill_evidence(books, bill, entry_id));
  if (bill.input.attachment_id) {
    TAVORO_TRY(check_attachment_access(books, *bill.input.attachment_id, entry_id));
  }
  core::Json detail = core::Json::object();
  detail["id"] = bill.id;
  detail["number"] = bill.number;
  detail["overrideNote"] = override_note ? core::Json(*override_note) : core::Json(nullptr);
  TAVORO_TRY(write_audit_log(books, "bill.issue", detail));
  return get_bill(books, bill.id);
}

}  // namespace tavoro::db
