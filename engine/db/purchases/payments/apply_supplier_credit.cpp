// applySupplierCredit's operation: later bills of the supplier settled out of
// a payment's credit, posted as a credit use that moves no money. The credit
// is drawn from the dimension groups it sits on, so credit that came back from
// a voided bill leaves on that bill's branches.
#include <map>
#include <nlohmann/json.hpp>
#include <optional>

#include "core/ordering.hpp"
#include "core/result.hpp"
#include "db/base/store.hpp"
#include "db/base/sync/claims.hpp"
#include "db/base/write_transaction.hpp"
#include "db/books/chart/account.hpp"
#include "db/books/journal/entry_writer.hpp"
#include "db/purchases/bills/bill_record.hpp"
#include "db/purchases/payments/payment_settlement.hpp"
#include "db/purchases/payments/supplier_payments.hpp"
#include "db/purchases_links/purchases_payables.hpp"
#include "db/sales/documents/document_ids.hpp"

namespace tavoro::db {
namespace {

// Settles bills from credit a supplier payment left behind. apply_supplier_credit does its checks
// and its posting in one write transaction, carrying the checked figures to
// post_supplier_credit_use in a CheckedCreditUse. That step claims the documents, posts one entry
// on payables, then stores the payment row and the withholding certificates that point at the
// entry. credit_pool rebuilds the credit per dimension group from journal lines, so the credit
// lines posted here are what later calls read back.
inline constexpr std::string_view kCreditExceeded =
    "The allocation exceeds the available supplier credit";

struct CreditPoolDimsLess {
  bool operator()(const core::Dims& a, const core::Dims& b) const { return core::dims_less(a, b); }
};

// What the source payment's credit still holds per dimension group: the
// payables lines of its entry and of its live credit uses, less the
// settlements of bills that still stand (a voided bill gives its settlement
// back to the pool, on its own groups).
core::Result<std::vector<DimsAmount>> credit_pool(BooksContext& books,
                                                  std::string_view source_payment_id,
                                                  std::string_view payables_account_id) {
  // Matching the id against both columns brings in the payment and its credit uses. The live
  // condition drops payments and uses whose entry no longer stands.
  const auto rows = TAVORO_TRY(query_all_rows(
      books.connection,
      "SELECT l.amount,l.memo,l.branch_id,l.department_id,l.project_id FROM entry_lines l "
      "JOIN supplier_payments p ON p.entry_id=l.entry_id "
      "JOIN entry_state s ON s.entry_id=p.entry_id AND s.live=1 "
      "WHERE (p.id=?1 OR p.source_payment_id=?1) AND l.account_id=?2 "
      "ORDER BY p.rowid,l.line_no",
      {std::string(source_payment_id), std::string(payables_account_id)}));
  std::map<core::Dims, core::Amount, CreditPoolDimsLess> pool;
  for (const RowMap& row : rows) {
    const std::int64_t amount = TAVORO_TRY(row_int(row, "amount"));
    const std::optional<std::string> memo = TAVORO_TRY(row_text(row, "memo"));
    // The memo is read as data: the text after the prefix is the bill id, so a change to the memo
    // format breaks this sum. A payment of 1,000 that settled a 600 bill has lines of 600 and 400.
    // The 600 is skipped while the bill stands, leaving 400; once the bill is void the pool holds
    // 1,000. Negative lines, the credit already drawn, always count.
    if (amount > 0 && memo && memo->starts_with(kSettlementMemoPrefix)) {
      const std::string_view bill_id = std::string_view(*memo).substr(kSettlementMemoPrefix.size());
      const Bill bill = TAVORO_TRY(get_bill(books, bill_id));
      if (bill.status != BillStatus::Void) continue;
    }
    core::Dims dims;
    dims.branch = TAVORO_TRY(row_text(row, "branch_id"));
    dims.department = TAVORO_TRY(row_text(row, "department_id"));
    dims.project = TAVORO_TRY(row_text(row, "project_id"));
    // A group seen for the first time starts at zero. The sum is range-checked after each line, so
    // a total out of range fails the whole call.
    core::Amount& held = pool[dims];
    held = TAVORO_TRY(core::safe_amount(core::Wide{held} + amount));
  }
  std::vector<DimsAmount> pieces;
  pieces.reserve(pool.size());
  for (const auto& [dims, held] : pool) pieces.push_back(DimsAmount{dims, held});
  return pieces;
}

struct CheckedCreditUse {
  std::string input_json;
  SupplierPayment source;
  // What the bills are settled by, tax withheld included.
  core::Amount allocated = 0;
  // What is drawn from the credit: allocated less the tax withheld.
  core::Amount needed = 0;
  WithholdingPreview withholding;
};

core::Status post_supplier_credit_use(BooksContext& books, const ApplySupplierCredit& input,
                                      const CheckedCreditUse& checked, const std::string& use_id,
                                      std::vector<std::string> claim_keys) {
  TAVORO_TRY(
      claim_documents(books, std::move(claim_keys), "credit", core::Json{{"paymentId", use_id}}));
  const Account payables = TAVORO_TRY(account_for_role(books, core::AccountRole::Payables));
  EntryDraft draft;
  draft.date = input.date;
  draft.memo = "Supplier credit applied";
  draft.source = core::EntrySource::Payment;
  draft.source_ref = checked.source.id;
  for (const BillAllocation& allocation : input.allocations) {
    std::vector<core::JournalLine> lines = TAVORO_TRY(settlement_lines(
        books, allocation, payables.id, std::nullopt, checked.withholding.deductions));
    std::move(lines.begin(), lines.end(), std::back_inserter(draft.lines));
  }
  // Read before this use's own row is inserted; afterwards the query would count its lines too.
  const std::vector<DimsAmount> pool =
      TAVORO_TRY(credit_pool(books, checked.source.id, payables.id));
  const std::vector<DimsAmount> drawn = TAVORO_TRY(split_amount_pro_rata(checked.needed, pool));
  for (const DimsAmount& share : drawn) {
    // The negative lines offset the positive settlement lines on the same payables account, so no
    // bank account is touched. Each keeps the dimensions of the group it draws from.
    draft.lines.push_back(core::JournalLine{payables.id, -share.amount,
                                            std::string(kCreditUsedMemo), checked.source.contact_id,
                                            share.dims});
  }
  const JournalEntry entry = TAVORO_TRY(post_entry_with_approval(books, std::move(draft)));

  NewSupplierPayment row;
  row.id = use_id;
  row.contact_id = checked.source.contact_id;
  row.date = input.date;
  // No money moves, so payables stands where a payment would name its bank account.
  row.money_account_id = payables.id;
  row.amount = checked.allocated;
  row.entry_id = entry.meta.id;
  // This link is how credit_pool finds the use again.
  row.source_payment_id = checked.source.id;
  row.request_key = input.request_key;
  row.input_json = checked.input_json;
  TAVORO_TRY(insert_supplier_payment(books, row, input.allocations));
  return insert_withholding_certificates(books, checked.source.contact_id, input.date,
                                         entry.meta.id, checked.withholding.deductions);
}

}  // namespace

core::Result<SupplierPayment> apply_supplier_credit(BooksContext& books,
                                                    const ApplySupplierCredit& input) {
  std::optional<SupplierPayment> answer;
  // Checked inside the write: another writer may spend the same credit or pay
  // the same bill between a check made outside and the write.
  const WriteBody body = [&](BooksContext& inner) -> core::Status {
    CheckedCreditUse checked;
    checked.input_json = TAVORO_TRY(serialize_apply_supplier_credit(input));
    // Comes before the credit checks, so a repeated request gets its earlier payment back even if
    // that payment used up the credit.
    answer = TAVORO_TRY(check_payment_request_key(inner, input.request_key, checked.input_json));
    if (answer) return {};
    checked.source = TAVORO_TRY(get_supplier_payment(inner, input.payment_id));
    checked.allocated = TAVORO_TRY(
        check_bill_allocations(inner, checked.source.contact_id, input.date, input.allocations));
    if (input.date < checked.source.date) {
      return std::unexpected(
          core::invalid_input("Credit cannot be applied before its payment date"));
    }
    checked.withholding = TAVORO_TRY(compute_bill_withholding(inner, input.allocations));
    TAVORO_TRY(check_withholding_allowed(inner, checked.withholding));
    // With 600 allocated and 100 withheld, 500 of credit is needed.
    checked.needed =
        TAVORO_TRY(core::safe_amount(core::Wide{checked.allocated} - checked.withholding.withheld));
    const core::Amount held_then =
        TAVORO_TRY(supplier_credit_as_at(inner, checked.source.id, input.date));
    // Both balances must cover the need. Credit returned by a bill voided on the 10th is available
    // now but was not held on the 9th, while credit held on the 9th may have been spent since. The
    // first test refuses an empty allocation.
    if (checked.allocated < 1 || checked.source.available_credit < checked.needed ||
        held_then < checked.needed) {
      return std::unexpected(core::invalid_input(kCreditExceeded));
    }
    const std::string use_id = TAVORO_TRY(new_id(inner));
    const std::string ids[] = {use_id, checked.source.id};
    std::vector<std::string> keys =
        TAVORO_TRY(payment_claim_documents(ids, checked.source.contact_id, input.allocations));
    TAVORO_TRY(post_supplier_credit_use(inner, input, checked, use_id, std::move(keys)));
    answer = TAVORO_TRY(get_supplier_payment(inner, use_id));
    return {};
  };
  TAVORO_TRY(write_transaction(books, body));
  // Both successful paths through the body set the answer, so it holds a value here.
  return std::move(*answer);
}

}  // namespace tavoro::db
