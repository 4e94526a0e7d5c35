/*
 * Swaps a posted bill for a corrected copy on another account, all within one write transaction.
 * recategorize_money_purchase loads the entry and passes it to plan_recategorisation, which only
 * reads: it runs the refusals and gathers what the rewrite needs into a BillRecategorisation.
 * recategorize_into_bill then does the writing in a fixed order: note what paid the old bill,
 * replace it, pay the replacement from the same sources, and move the attached records. A refusal
 * can still come after the bill has been replaced, so the rewrite has to run inside a transaction.
 */
#include "db/purchases/money/recategorize_bill.hpp"

#include <nlohmann/json.hpp>
#include <vector>

#include "core/result.hpp"
#include "db/base/audit.hpp"
#include "db/base/store.hpp"
#include "db/base/write_transaction.hpp"
#include "db/books/company/lock_in_force.hpp"
#include "db/books/journal/journal_entry.hpp"
#include "db/purchases/bills/create_bill.hpp"
#include "db/purchases/bills/void_bill.hpp"
#include "db/purchases/payments/supplier_payments.hpp"
#include "db/purchases_links/purchases_links.hpp"

namespace tavoro::db {
namespace {

const AuditAction kAuditEntryRecategorise{"entry.recategorise", kAuditOpen};

// Has no success path: the message comes back as an invalid-input error, so a TAVORO_TRY around
// the call ends the calling function there.
core::Status refuse_recategorisation(std::string_view message) {
  return std::unexpected(core::invalid_input(message));
}

// One allocation of a standing payment to the bill, oldest payment first: the
// payment whose credit pays for it again (a credit use's own source).
struct StandingAllocation {
  std::string credit_source_id;
  std::string date;
  core::Amount amount = 0;
};

// A payment counts only while its entry is live and it has no reversal entry. COALESCE gives a
// credit use's source payment, or the payment's own id when it has none, so two elements may share
// one credit_source_id. Payments of the same date keep their insertion order through rowid.
core::Result<std::vector<StandingAllocation>> standing_allocations_to(BooksContext& books,
                                                                      std::string_view contact_id,
                                                                      std::string_view bill_id) {
  const std::vector<RowMap> rows = TAVORO_TRY(
      query_all_rows(books.connection,
                     "SELECT COALESCE(p.source_payment_id,p.id) AS source,p.date,a.amount "
                     "FROM supplier_payments p JOIN bill_payments a ON a.payment_id=p.id "
                     "JOIN entry_state s ON s.entry_id=p.entry_id AND s.live=1 "
                     "WHERE p.contact_id=?1 AND a.bill_id=?2 AND p.reversal_entry_id IS NULL "
                     "ORDER BY p.date,p.rowid",
                     {std::string(contact_id), std::string(bill_id)}));
  std::vector<StandingAllocation> standing;
  standing.reserve(rows.size());
  for (const RowMap& row : rows) {
    StandingAllocation allocation;
    allocation.credit_source_id = TAVORO_TRY(row_str(row, "source"));
    allocation.date = TAVORO_TRY(row_str(row, "date"));
    const std::int64_t amount = TAVORO_TRY(row_int(row, "amount"));
    allocation.amount = TAVORO_TRY(core::safe_amount(amount));
    standing.push_back(std::move(allocation));
  }
  return standing;
}

// The live bills from money an entry stands for: the bill's own entry, a
// standing payment of the bill, or the payment a standing credit use of the
// bill drew on.
core::Result<std::vector<std::string>> money_bills_of_entry(BooksContext& books,
                                                            std::string_view entry_id) {
  // The payment routes sit inside an IN subquery instead of a join, so a bill reached by several
  // payments or by more than one route is not repeated. plan_recategorisation depends on that, as
  // it counts the ids.
  const std::vector<RowMap> rows = TAVORO_TRY(query_all_rows(
      books.connection,
      "SELECT b.id FROM bills b JOIN entry_state s ON s.entry_id=b.entry_id AND s.live=1 "
      "WHERE b.source='money' AND b.status<>'void' AND (b.entry_id=?1 OR b.id IN ("
      "SELECT a.bill_id FROM bill_payments a JOIN supplier_payments p ON p.id=a.payment_id "
      "JOIN entry_state ps ON ps.entry_id=p.entry_id AND ps.live=1 "
      "WHERE p.entry_id=?1 OR p.source_payment_id IN "
      "(SELECT id FROM supplier_payments WHERE entry_id=?1))) ORDER BY b.id",
      {std::string(entry_id)}));
  std::vector<std::string> ids;
  ids.reserve(rows.size());
  for (const RowMap& row : rows) {
    const std::string_view id = TAVORO_TRY(row_str(row, "id"));
    ids.emplace_back(id);
  }
  return ids;
}

core::Status move_purchase_records(BooksContext& books, std::string_view from_entry,
                                   std::string_view to_entry) {
  TAVORO_TRY(move_purchase_evidence(books, from_entry, to_entry));
  TAVORO_TRY(sql_execute(books.connection, "UPDATE attachments SET entry_id=? WHERE entry_id=?",
                         {std::string(to_entry), std::string(from_entry)}));
  return {};
}

core::Result<BillRecategorisation> plan_recategorisation(BooksContext& books,
                                                         const core::SealedEntry& entry,
                                                         std::string_view new_account_id) {
  if (entry.draft.reverses_id) {
    TAVORO_TRY(refuse_recategorisation("This entry has already been reversed"));
  }
  const bool reversed = TAVORO_TRY(entry_is_reversed(books, entry.meta.id));
  if (reversed) TAVORO_TRY(refuse_recategorisation("This entry has already been reversed"));
  // Two dates are held against the lock: the moved entry's here, and further down the bill's issue
  // date, on which the old bill is voided and the replacement made. A June payment of a May bill
  // needs both dates open.
  TAVORO_TRY(check_lock_date(books, entry.draft.date));
  const std::vector<std::string> bills = TAVORO_TRY(money_bills_of_entry(books, entry.meta.id));
  // No bill and several bills get the same answer. A payment split over two bills gives two ids,
  // and nothing here could say which of them to move.
  if (bills.size() != 1) TAVORO_TRY(refuse_recategorisation(kReplaceBillToChange));
  const Bill bill = TAVORO_TRY(get_bill(books, bills.front()));
  // The new account replaces the account of a single line, so a bill with two lines, an item line
  // or a line without an account is refused. The dereferences below rely on this test.
  if (!bill.entry_id || bill.input.lines.size() != 1 || bill.input.lines.front().item_id ||
      !bill.input.lines.front().account_id) {
    TAVORO_TRY(refuse_recategorisation(kReplaceBillToChange));
  }
  if (*bill.input.lines.front().account_id == new_account_id) {
    TAVORO_TRY(refuse_recategorisation("The transaction is already in that category"));
  }
  BillRecategorisation change;
  change.replacement = bill.input;
  // Only the account differs from the old input. The changed lines are checked straight away, so
  // an account they may not use is refused before anything is written.
  change.replacement.lines.front().account_id = std::string(new_account_id);
  TAVORO_TRY(check_bill_lines(books, change.replacement.lines));
  TAVORO_TRY(check_lock_date(books, bill.input.issue_date));
  change.old_bill_id = bill.id;
  change.supplier_id = bill.input.contact_id;
  change.date = bill.input.issue_date;
  change.old_bill_entry_id = *bill.entry_id;
  change.new_account_id = std::string(new_account_id);
  change.money_entry_id = entry.meta.id;
  return change;
}

}  // namespace

core::Result<core::SealedEntry> recategorize_into_bill(BooksContext& books,
                                                       const BillRecategorisation& change) {
  // Read before replace_bill, because the void inside it releases these allocations as credit.
  const std::vector<StandingAllocation> standing =
      TAVORO_TRY(standing_allocations_to(books, change.supplier_id, change.old_bill_id));
  ReplaceBillInput replace;
  replace.input = change.replacement;
  replace.date = change.date;
  replace.reason = std::string(kRecategorisedFromMoney);
  replace.override_note = change.override_note;
  const Bill replacement = TAVORO_TRY(replace_bill(books, change.old_bill_id, replace));
  // A replacement without an entry has not been posted, so there is nothing to move records to. By
  // now the old bill has been replaced, and undoing that is left to the caller's transaction.
  if (!replacement.entry_id) TAVORO_TRY(refuse_recategorisation(kReplacementNeedsApproval));
  const std::string& new_entry_id = *replacement.entry_id;
  // money_bills_of_entry accepts only bills whose source is 'money', so this mark is what lets the
  // same purchase be moved again later.
  TAVORO_TRY(sql_execute(books.connection, "UPDATE bills SET source='money' WHERE id=?",
                         {replacement.id}));

  // An unpaid bill gives an empty list and no credit is spent. If payment P paid 300 and a later
  // credit use of P paid 200, two credits are applied, both drawn on P, of 300 and 200, each on
  // its original date.
  for (const StandingAllocation& allocation : standing) {
    ApplySupplierCredit credit;
    credit.payment_id = allocation.credit_source_id;
    credit.date = allocation.date;
    credit.allocations.push_back(BillAllocation{replacement.id, allocation.amount});
    TAVORO_TRY(apply_supplier_credit(books, credit));
  }

  TAVORO_TRY(move_purchase_records(books, change.old_bill_entry_id, new_entry_id));
  TAVORO_TRY(
      sql_execute(books.connection,
                  "UPDATE statement_lines SET suggested_account_id=?,suggestion_source='user' "
                  "WHERE entry_id=?",
                  {change.new_account_id, change.money_entry_id}));
  // paymentEntryId holds the entry the user moved, which is the old bill's own entry when that is
  // the one they picked.
  const core::Json detail = {{"billId", change.old_bill_id},
                             {"replacementId", replacement.id},
                             {"paymentEntryId", change.money_entry_id},
                             {"accountId", change.new_account_id}};
  TAVORO_TRY(write_audit_log(books, kAuditEntryRecategorise, detail));
  // If the user moved bill entry E1 and the replacement posted E2, E2 is returned, as E1 went with
  // the voided bill. If they moved payment entry E5, that entry still stands and is returned, read
  // again.
  const bool moved_bill_entry = change.money_entry_id == change.old_bill_entry_id;
  return get_entry(books, moved_bill_entry ? new_entry_id : change.money_entry_id);
}

core::Result<core::SealedEntry> recategorize_money_purchase(BooksContext& books,
                                                            const RecategorizeInput& input) {
  // Filled inside the transaction body. A failed write returns before the dereference at the end,
  // so the optional holds a value there.
  std::optional<core::SealedEntry> answer;
  TAVORO_TRY(write_transaction(books, [&](BooksContext& inner) -> core::Status {
    const core::SealedEntry entry = TAVORO_TRY(get_entry(inner, input.entry_id));
    const BillRecategorisation change =
        TAVORO_TRY(plan_recategorisation(inner, entry, input.new_account_id));
    answer = TAVORO_TRY(recategorize_into_bill(inner, change));
    return {};
  }));
  return std::move(*answer);
}

}  // namespace tavoro::db
