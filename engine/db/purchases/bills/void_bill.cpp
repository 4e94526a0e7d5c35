/*
 * Voids a bill by posting reversals, and replaces one by voiding it and issuing a new bill in the
 * same transaction. `void_bill` checks the date and reason first, then opens the write, reads the
 * bill and applies the rules that depend on it; `write_bill_void` does the writes. `replace_bill`
 * runs `void_bill` inside its own write, so a refusal at a later step undoes the void as well.
 */
#include "db/purchases/bills/void_bill.hpp"

#include <nlohmann/json.hpp>
#include <vector>

#include "core/arg_record.hpp"
#include "core/dates.hpp"
#include "core/raw_json.hpp"
#include "core/result.hpp"
#include "db/approvals/approvals.hpp"
#include "db/assets/assets.hpp"
#include "db/base/store.hpp"
#include "db/base/sync/claims.hpp"
#include "db/base/text_util.hpp"
#include "db/base/write_transaction.hpp"
#include "db/books/journal/entry_writer.hpp"
#include "db/books/journal/journal_entry.hpp"
#include "db/purchases/bills/create_bill.hpp"
#include "db/purchases/bills/issue_bill.hpp"
#include "db/purchases/withholding/bill_withholding.hpp"
#include "db/stock/stock.hpp"

namespace tavoro::db {
namespace {

// The record as it arrives: the bill input is read by the bill's own reader.
struct ReplaceBillArgument {
  core::RawJson input;
  std::string date;
  std::string reason;
  std::optional<std::string> override_note;
};

constexpr auto record_fields(core::RecordTag<ReplaceBillArgument>) {
  using R = ReplaceBillArgument;
  return core::fields(core::member<&R::input, core::as_raw>("input"),
                      core::member<&R::date, core::as_date>("date"),
                      core::member<&R::reason, core::as_text>("reason"),
                      core::member<&R::override_note, core::as_text>("overrideNote"));
}

// Always returns an error, so wrapping it in TAVORO_TRY leaves the calling function at that point;
// nothing after it runs.
core::Status refuse_bill_void(std::string_view message) {
  return std::unexpected(core::invalid_input(message));
}

// The size is measured in bytes and before trimming, so an overlong reason made of blanks is
// reported as too long, not as missing.
core::Status check_void_reason(std::string_view reason) {
  if (reason.size() > kMostPurchaseTextBytes) return refuse_bill_void(core::kTextTooLong);
  if (trim_white_space(reason).empty()) return refuse_bill_void(kGiveVoidReason);
  return {};
}

// Posts the reversal of the entry on `date` with the reason as memo, through
// the journal's gate (the lock, journal approval), and undoes its stock moves
// at their valuation.
core::Result<std::string> reverse_bill_entry(BooksContext& books, std::string_view entry_id,
                                             std::string_view date, std::string_view reason) {
  const JournalEntry entry = TAVORO_TRY(get_entry(books, entry_id));
  EntryDraft draft =
      TAVORO_TRY(core::reversal_entry(entry, std::string(date), std::string(reason)));
  const JournalEntry reversal = TAVORO_TRY(post_entry_with_approval(books, std::move(draft)));
  // Needs the posted reversal as well as the original, so it can only follow the posting.
  TAVORO_TRY(reverse_entry_stock_moves(books, entry, reversal));
  return reversal.meta.id;
}

// The cost adjustments the bill's issue posted, those still live.
core::Result<std::vector<std::string>> live_bill_adjustments(BooksContext& books,
                                                             std::string_view bill_id) {
  // The fixed order makes the reversals post in the same sequence each time.
  const auto rows = TAVORO_TRY(query_all_rows(
      books.connection, "SELECT entry_id FROM bill_adjustments WHERE bill_id=? ORDER BY entry_id",
      {std::string(bill_id)}));
  std::vector<std::string> live;
  for (const RowMap& row : rows) {
    const std::string_view entry_id = TAVORO_TRY(row_str(row, "entry_id"));
    // An adjustment someone has already reversed is left out, or the void would reverse it a
    // second time. The ids are copied into strings because the rows they are read from end with
    // this function.
    const bool reversed = TAVORO_TRY(entry_is_reversed(books, entry_id));
    if (!reversed) live.emplace_back(entry_id);
  }
  return live;
}

// The void's writes for a bill checked as voidable.
core::Status write_bill_void(BooksContext& books, const Bill& bill, std::string_view date,
                             std::string_view reason) {
  // Claims the bill and the supplier credit of its contact, under the action "void". Both come
  // before the writes below, so a failed claim ends the function before any reversal is posted.
  const std::string bill_key = TAVORO_TRY(claim_doc_by_kind(ClaimKind::Bill, bill.id));
  const std::string credit_key =
      TAVORO_TRY(claim_doc_by_kind(ClaimKind::SupplierCredit, bill.input.contact_id));
  TAVORO_TRY(
      claim_documents(books, {bill_key, credit_key}, "void", core::Json{{"billId", bill.id}}));
  // No entry means a draft or a bill still awaiting approval: there is nothing to reverse, only a
  // submission to withdraw, and `reversal_entry_id` stays null.
  if (!bill.entry_id) {
    TAVORO_TRY(withdraw_approval_submission(books, "bill", bill.id, true));
  } else {
    // Asked before the reversal is posted, since assets tied to the entry can stand in its way.
    TAVORO_TRY(check_entry_assets_reversible(books, *bill.entry_id));
    const std::string reversal =
        TAVORO_TRY(reverse_bill_entry(books, *bill.entry_id, date, reason));
    TAVORO_TRY(sql_execute(books.connection, "UPDATE bills SET reversal_entry_id=? WHERE id=?",
                           {reversal, bill.id}));
  }
  // Runs whether or not the bill had an entry of its own. The adjustments take the same date and
  // reason, but the bill records only the reversal of its own entry.
  const std::vector<std::string> adjustments = TAVORO_TRY(live_bill_adjustments(books, bill.id));
  for (const std::string& entry_id : adjustments) {
    TAVORO_TRY(reverse_bill_entry(books, entry_id, date, reason));
  }
  // This status is what `void_bill` looks at to leave an already voided bill alone, so it is set
  // by the same write that posts the reversals.
  TAVORO_TRY(sql_execute(books.connection,
                         "UPDATE bills SET status='void',void_reason=? WHERE id=?",
                         {std::string(reason), bill.id}));
  return {};
}

}  // namespace

// The outer record is checked first, so a missing date or reason is reported before any problem
// inside the bill input.
core::Result<ReplaceBillInput> parse_replace_bill_input(const core::Json& argument) {
  const ReplaceBillArgument read =
      TAVORO_TRY(core::read_checked_record<ReplaceBillArgument>(argument));
  ReplaceBillInput replacement;
  replacement.input = TAVORO_TRY(parse_bill_input(read.input.value()));
  replacement.date = read.date;
  replacement.reason = read.reason;
  replacement.override_note = read.override_note;
  return replacement;
}

core::Result<Bill> void_bill(BooksContext& books, std::string_view bill_id, std::string_view date,
                             std::string_view reason) {
  // The date is written into the reversal entry: it must be a date first.
  const std::string void_date = TAVORO_TRY(core::parse_iso_date(date));
  TAVORO_TRY(check_void_reason(reason));
  // The write body can return only a status, so the bill leaves it through this variable. Each
  // successful path through the body sets it, which is why it can be dereferenced once the
  // transaction has succeeded.
  std::optional<Bill> voided;
  const WriteBody body = [&](BooksContext& inner) -> core::Status {
    const Bill bill = TAVORO_TRY(get_bill(inner, bill_id));
    // For a bill already void, no date rule applies and nothing is written; it is only read again.
    // The checks above still run for it.
    if (bill.status != BillStatus::Void) {
      // Dates in YYYY-MM-DD form sort as text in calendar order, so "2024-01-31" is less than
      // "2024-02-01". An equal date passes: a bill can be voided on its own day.
      if (void_date < bill.input.issue_date) {
        TAVORO_TRY(refuse_bill_void(std::string(kReversalBeforeBill) + ", dated " +
                                    bill.input.issue_date + ". Void it on that day or later"));
      }
      if (bill.etims_purchase_id) TAVORO_TRY(refuse_bill_void(kEtimsBillKept));
      TAVORO_TRY(write_bill_void(inner, bill, void_date, reason));
    }
    voided = TAVORO_TRY(get_bill(inner, bill_id));
    return {};
  };
  TAVORO_TRY(write_transaction(books, body));
  return std::move(*voided);
}

core::Result<Bill> replace_bill(BooksContext& books, std::string_view old_bill_id,
                                const ReplaceBillInput& replacement) {
  std::optional<Bill> issued;
  const WriteBody body = [&](BooksContext& inner) -> core::Status {
    // Reading the elections reads the old bill too ("Bill not found").
    BillWithholding elections = TAVORO_TRY(load_bill_withholding(inner, old_bill_id));
    // createBill answers the bill already made under a reference: that bill
    // would be relinked and issued as the replacement and no new bill made.
    // Only a repeat of this same replacement may meet its own bill again.
    const std::optional<Bill> holder = TAVORO_TRY(bill_under_reference(inner, replacement.input));
    // With old bill A, a holder that replaces A is an earlier run of this same replacement and may
    // go on. A holder that replaces nothing, or another bill, is refused. That includes A itself,
    // so the new input cannot reuse the old bill's reference.
    if (holder && holder->replaces_id != old_bill_id) {
      return std::unexpected(core::invalid_input(kBillRefTaken));
    }
    // On a repeat the old bill is already void, and this step changes nothing.
    TAVORO_TRY(void_bill(inner, old_bill_id, replacement.date, replacement.reason));
    const Bill draft = TAVORO_TRY(create_bill(inner, replacement.input));
    // The elections were loaded from the old bill; giving them the draft's id makes them the new
    // bill's. They are saved before issuing, so they are in place when the bill is posted.
    if (!elections.elections.empty()) {
      elections.bill_id = draft.id;
      TAVORO_TRY(save_bill_withholding(inner, elections));
    }
    // Linked before issuing, so the bill answered below already shows what it replaces. The check
    // on the reference holder relies on this link when the call is repeated.
    TAVORO_TRY(sql_execute(inner.connection, "UPDATE bills SET replaces_id=? WHERE id=?",
                           {std::string(old_bill_id), draft.id}));
    const IssueBillOptions options{replacement.override_note};
    issued = TAVORO_TRY(issue_bill_command(inner, draft.id, options));
    return {};
  };
  TAVORO_TRY(write_transaction(books, body));
  return std::move(*issued);
}

}  // namespace tavoro::db
