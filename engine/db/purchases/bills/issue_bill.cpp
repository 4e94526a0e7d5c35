/*
 * Turns a stored draft or approved bill into a posted journal entry. issue_bill_command reads the
 * bill inside one write, checks it against the books as they stand now, opens the claim and hands
 * over to issue_bill, which either submits the bill under an approval policy or posts it. Posting
 * sorts the lines into stock, journal and tax drafts and, on the way, writes separate correction
 * entries where received goods were billed at another price. The order matters: the claim comes
 * before issue_bill, the lines before the entry, and the entry id before the bill row, evidence
 * and attachment.
 */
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
#include "db/books/journal/entry_writer.hpp"
#include "db/purchases/bills/create_bill.hpp"
#include "db/purchases/bills/post_bill.hpp"
#include "db/purchases/evidence/purchase_evidence.hpp"
#include "db/purchases/matching/bill_match.hpp"
#include "db/purchases/withholding/bill_withholding.hpp"
#include "db/sales/contacts/contacts.hpp"
#include "db/stock/stock.hpp"
#include "db/stock/value/stock_value.hpp"

namespace tavoro::db {

namespace {

const AuditAction kAuditBillIssue{"bill.issue", kAuditOpen};

}  // namespace

// Stands outside the unnamed namespaces so that argument-dependent lookup, which reaches
// tavoro::db through the tag's template argument, can find it from core's record reader.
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
  // The three parts fall back separately: a line naming only branch A on a bill with branch B and
  // project P posts under branch A, no department and project P.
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
  // A missing column, a null or a text value is an error rather than zero, since zero would pass
  // for a receipt line with nothing left to bill.
  return std::unexpected(core::storage_error());
}

// What the bill's lines post: goods into stock, journal drafts, each line's
// tax in line order, and the batches the goods come in under.
struct BillPostingLines {
  std::vector<StockLine> stock;
  std::vector<JournalLineDraft> journal;
  std::vector<LineTax> taxes;
  std::vector<PendingBatchChoice> batches;
};

// The quantity of each receipt line that earlier lines of the bill took.
using ReceiptAccumulator = std::map<std::string, double, std::less<>>;

core::Result<std::string> role_account_id(BooksContext& books, core::AccountRole role) {
  const Account account = TAVORO_TRY(account_for_role(books, role));
  return account.id;
}

// A supplier's price that differs from the price the goods were received at:
// the share of the difference on goods still held re-prices the item (a
// revaluation), the share already sold goes to cost of sales, in an entry of
// its own that the bill's stock adjustments debit cancels.
core::Status post_cost_correction(BooksContext& books, const Bill& bill, std::string_view item_id,
                                  double matched, core::Amount difference, const core::Dims& dims) {
  // Read from the books here because an earlier line of the same bill may already have re-priced
  // the item.
  const StockItem item = TAVORO_TRY(get_stock_item(books, item_id));
  const double on_hand = item.quantity;
  // Capped both ways: stock beyond the matched goods takes no share, and negative stock counts as
  // none held. The caller passes a matched quantity above zero, which the division below relies
  // on.
  const double held = std::min(matched, std::max(on_hand, 0.0));
  // Ten units received at 100 and billed at 110 differ by 100. With 4 left, worth 400, the portion
  // is 100 * 4 / 10 = 40, the raised value 440 and the new cost 440 / 4 = 110; 40 then goes to
  // stock and 60 to cost of sales.
  const core::Amount portion =
      TAVORO_TRY(round_to_safe_integer(static_cast<double>(difference) * held / matched));
  // With nothing on hand there is no quantity to spread a value over, so the item keeps its cost
  // and the division is skipped.
  core::Amount cost = item.cost;
  if (on_hand > 0) {
    const core::Amount raised = TAVORO_TRY(core::add_amounts(item.value, portion));
    cost = TAVORO_TRY(round_to_safe_integer(static_cast<double>(raised) / on_hand));
  }
  if (cost < 0) return refuse_bill_issue("The price correction would make stock cost negative");
  const core::Amount value_after = TAVORO_TRY(core::line_amount(on_hand, cost));
  // Worked from the rounded cost, not from the portion, so that the ledger moves to what quantity
  // times cost gives. With 3 on hand worth 300 and a portion of 10, 310 / 3 rounds to 103, the
  // value becomes 309 and the change is 9; the odd 1 falls to the sold part.
  const core::Amount stock_change =
      TAVORO_TRY(core::safe_amount(core::Wide{value_after} - item.value));
  const core::Amount sold_part =
      TAVORO_TRY(core::safe_amount(core::Wide{difference} - stock_change));
  const std::string memo = "Item " + item.id;
  const std::string adjustments =
      TAVORO_TRY(role_account_id(books, core::AccountRole::StockAdjustments));
  EntryDraft draft;
  draft.date = bill.input.issue_date;
  draft.memo = "Supplier cost adjustment: " + item.name;
  draft.source = core::EntrySource::Stock;
  // The two parts add up to the whole difference, so the entry balances against the credit below
  // even when a zero part is left out.
  if (stock_change != 0) {
    const std::string stock = TAVORO_TRY(inventory_account_for_item(books, item));
    draft.lines.push_back({stock, stock_change, memo, std::nullopt, dims});
  }
  if (sold_part != 0) {
    const std::string sold = TAVORO_TRY(cost_of_sales_account_for_item(books, item));
    draft.lines.push_back({sold, sold_part, memo, std::nullopt, dims});
  }
  const core::Amount credit = TAVORO_TRY(core::safe_amount(-core::Wide{difference}));
  draft.lines.push_back({adjustments, credit, memo, std::nullopt, dims});
  const JournalEntry entry = TAVORO_TRY(post_entry_with_approval(books, std::move(draft)));
  // A move of no quantity: the goods stay as they are and the move brings the new unit cost. It
  // follows the posting because it needs the entry's id.
  NewStockMove move;
  move.dims = dims;
  move.date = bill.input.issue_date;
  move.quantity = 0;
  move.unit_cost = cost;
  move.note = "Supplier cost adjustment";
  move.kind = StockMoveKind::Revalue;
  // The entry above carries the revaluation's value; its own lines are
  // gathered only to be dropped.
  std::vector<core::JournalLine> carried;
  TAVORO_TRY(
      record_stock_move(books, item, move, adjustments, SharedStockLines{carried, entry.meta.id}));
  // The bill row has room for one entry id, its own, so each correction entry is tied to the bill
  // here.
  TAVORO_TRY(sql_execute(books.connection,
                         "INSERT INTO bill_adjustments(bill_id,entry_id) VALUES(?,?)",
                         {bill.id, entry.meta.id}));
  return {};
}

// A line billing goods already received: the received value at the receipt's
// cost clears account 2095 up to the quantity still unbilled; whatever the
// bill charges beyond it corrects a tracked item's cost, or goes to the
// line's account.
core::Status add_received_line(BooksContext& books, const Bill& bill, const PurchaseLineInput& line,
                               const std::optional<StockItem>& item, core::Amount net,
                               const core::Dims& dims, ReceiptAccumulator& taken,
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
  // Counts down what this receipt line still has to bill. With 10 received, 3 billed elsewhere and
  // 5 taken by an earlier line of this bill, 2 remain, so a line for 6 matches 2.
  const double remaining = received - elsewhere - taken[receipt_line_id];
  const double matched = std::max(0.0, std::min(line.quantity, remaining));
  const core::Amount matched_amount = TAVORO_TRY(core::line_amount(matched, unit_cost));
  // Holds price and quantity differences together: 12 billed at 100 against 10 remaining at 100
  // gives 1200 - 1000 = 200. A supplier price below the receipt's makes it negative, and the same
  // branches then post a credit.
  const core::Amount difference = TAVORO_TRY(core::safe_amount(core::Wide{net} - matched_amount));
  const std::string cleared = TAVORO_TRY(received_not_billed_account(books));
  posting.journal.push_back({cleared, "Goods received, now billed", matched_amount, dims});
  const bool tracked = item && item->track_quantity;
  if (difference != 0) {
    if (tracked && matched > 0) {
      TAVORO_TRY(post_cost_correction(books, bill, item->id, matched, difference, dims));
      const std::string adjustments =
          TAVORO_TRY(role_account_id(books, core::AccountRole::StockAdjustments));
      // Carries the same amount and dims as the credit in the correction entry, so the two cancel
      // within each branch, department and project too.
      posting.journal.push_back(
          {adjustments, "Supplier price or quantity adjustment", difference, dims});
    } else if (tracked) {
      // Nothing on the receipt line is left to bill, so there are no goods whose cost could be
      // corrected. The whole net is a charge, and cost of sales takes it when the line names no
      // account.
      std::string account;
      if (line.account_id) {
        account = *line.account_id;
      } else {
        account = TAVORO_TRY(role_account_id(books, core::AccountRole::CostOfSales));
      }
      posting.journal.push_back(
          {std::move(account), "Supplier charge without additional goods", difference, dims});
    } else {
      // An account is asked for only once there is a difference to post; a line billed exactly at
      // its received value passes without one. The refusal returns from the function, so the
      // dereference below has a value.
      if (!line.account_id) TAVORO_TRY(refuse_bill_issue("Choose an account"));
      posting.journal.push_back({*line.account_id, line.description, difference, dims});
    }
  }
  // Adds the full billed quantity, not just the matched part. The remainder may therefore go below
  // zero for later lines, which the clamp above turns into a match of 0.
  taken[receipt_line_id] += line.quantity;
  return {};
}

// Does more than gather: correction entries and revaluations are written while the lines are read,
// so it must run once per issue and inside the write. Goods on the bill's plain stock lines are
// not in stock yet at that point.
core::Result<BillPostingLines> bill_posting_lines(BooksContext& books, const Bill& bill) {
  BillPostingLines posting;
  ReceiptAccumulator taken;
  for (const PurchaseLineInput& line : bill.input.lines) {
    std::optional<StockItem> item;
    if (line.item_id) item = TAVORO_TRY(get_stock_item(books, *line.item_id));
    const CheckedPurchaseLine checked = TAVORO_TRY(check_purchase_line(line));
    const core::Dims dims = bill_line_dims(line.dims, bill.input.dims);
    // Recorded before the line takes any branch below, so a line on a receipt is taxed on its full
    // net however its cost is split.
    posting.taxes.push_back({checked.net, checked.vat, checked.rate_bps, checked.tax_class, dims});
    if (line.receipt_line_id) {
      TAVORO_TRY(add_received_line(books, bill, line, item, checked.net, dims, taken, posting));
      continue;
    }
    if (item && item->track_quantity) {
      // The unit cost is rounded, so the exact net travels beside it: 3 units for 1000 give a unit
      // cost of 333, which alone would account for only 999.
      const core::Amount unit_cost =
          TAVORO_TRY(round_to_safe_integer(static_cast<double>(checked.net) / line.quantity));
      posting.stock.push_back({item->id, line.quantity, unit_cost, checked.net, dims});
      const std::optional<PendingBatchChoice> batch =
          TAVORO_TRY(batch_choice_for_line(*item, StockMoveKind::Purchase, line.batch_no,
                                           line.expiry_date, std::nullopt, std::nullopt));
      if (batch) posting.batches.push_back(*batch);
      continue;
    }
    // Reached by lines without an item and by items whose quantity is not tracked; both post
    // straight to the account the line names.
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
      // A lookup that yields no id adds nothing to the claim and raises no error here.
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
  // The bill's full total stands as a single allocation, so an election that cannot be met in full
  // shows up now and not at payment.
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
  // An absent number is written as an explicit null, so the patch always has the same three keys.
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
  // A note of nothing but white space does not accept warnings, though it is kept as given when
  // none were raised. The size limit counts bytes before trimming.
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
    // An issued bill is answered before the checks and the note are looked at, so a repeated call
    // succeeds even if an account was archived since.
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
    // The claim is opened after the checks, so a refused issue never reaches it, and before
    // issue_bill, which adds the linked orders and receipts to it.
    const std::string key = TAVORO_TRY(claim_doc_by_kind(ClaimKind::Bill, bill.id));
    TAVORO_TRY(claim_documents(inner, {key}, "issue", core::Json{{"billId", bill.id}}));
    issued = TAVORO_TRY(issue_bill(inner, bill, options.override_note));
    return {};
  };
  TAVORO_TRY(write_transaction(books, body));
  // Each path through the body that succeeds has set the bill, and a failed write has already
  // returned above.
  return std::move(*issued);
}

core::Result<Bill> issue_bill(BooksContext& books, const Bill& bill,
                              const std::optional<std::string>& override_note) {
  // An approved bill skips the policy lookup; otherwise the policy that held it would catch it
  // again and it would never post.
  if (bill.status != BillStatus::Approved) {
    const std::optional<ApprovalPolicyRef> policy =
        TAVORO_TRY(find_approval_policy(books, "bill", bill.total, bill.input.dims.branch_id));
    if (policy) {
      // Nothing is posted on this path, so the note is stored now, ahead of the submission, to
      // stay with the waiting bill.
      TAVORO_TRY(sql_execute(books.connection, "UPDATE bills SET override_note=? WHERE id=?",
                             {sql_optional_text(override_note), bill.id}));
      TAVORO_TRY(
          submit_for_approval(books, "bill", bill.id, bill.total, bill.input.dims.branch_id));
      return get_bill(books, bill.id);
    }
  }
  TAVORO_TRY(claim_linked_purchase_documents(books, bill));
  const BillPostingLines lines = TAVORO_TRY(bill_posting_lines(books, bill));
  std::string entry_id;
  {
    // The batch choices are in force just for the posting: the scope object ends with this block,
    // before the bill row is updated.
    const PendingBatchScope batches(books, lines.batches);
    entry_id = TAVORO_TRY(post_bill_entry(books, bill, lines));
  }
  TAVORO_TRY(sql_execute(books.connection,
                         "UPDATE bills SET status='open',entry_id=?,override_note=? WHERE id=?",
                         {entry_id, sql_optional_text(override_note), bill.id}));
  TAVORO_TRY(record_bill_evidence(books, bill, entry_id));
  // Waits until the entry exists, because the file is checked and tied against the entry's id.
  if (bill.input.attachment_id) {
    TAVORO_TRY(check_attachment_access(books, *bill.input.attachment_id, entry_id));
  }
  core::Json detail = core::Json::object();
  detail["id"] = bill.id;
  detail["number"] = bill.number;
  detail["overrideNote"] = override_note ? core::Json(*override_note) : core::Json(nullptr);
  TAVORO_TRY(write_audit_log(books, kAuditBillIssue, detail));
  // The bill passed in still shows its old status and no entry, so the answer is read from the
  // books.
  return get_bill(books, bill.id);
}

}  // namespace tavoro::db
