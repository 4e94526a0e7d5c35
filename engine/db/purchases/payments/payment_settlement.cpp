/*
 * Checks bill allocations, turns each into the journal lines that settle it, and writes the rows a
 * settlement leaves behind. The checks come first, then the lines, then the posted entry, and last
 * the payment rows and certificates, which both carry the entry's id. Those rows and the
 * settlement memo feed the next settlement: outstanding_groups finds earlier debits through them
 * to see what each dimension group still owes. Nothing here opens a transaction, so the caller's
 * write has to hold the checks and the inserts together.
 */
#include "db/purchases/payments/payment_settlement.hpp"

#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "core/ordering.hpp"
#include "core/result.hpp"
#include "db/base/audit.hpp"
#include "db/base/store.hpp"
#include "db/base/sync/claims.hpp"
#include "db/books/chart/account.hpp"
#include "db/books/company/company.hpp"
#include "db/books/company/module_switches.hpp"
#include "db/books/journal/journal_entry.hpp"
#include "db/purchases/bills/bill_record.hpp"
#include "db/sales/contacts/contacts.hpp"
#include "db/sales/documents/document_ids.hpp"

namespace tavoro::db {
namespace {

const AuditAction kAuditBillPayment{"bill.payment", kAuditOpen};

// Gives back an error whatever the message, so TAVORO_TRY around a call leaves the calling check
// at once.
core::Status refuse_allocation(std::string_view message) {
  return std::unexpected(core::invalid_input(message));
}

// Gives the groups a fixed order, so the same bill yields its weights, shares and journal lines in
// the same sequence each time.
struct SettlementDimsLess {
  bool operator()(const core::Dims& a, const core::Dims& b) const { return core::dims_less(a, b); }
};

using SettlementGroups = std::map<core::Dims, core::Amount, SettlementDimsLess>;

// Credits are negative, so subtracting one raises what is owed: a payables line of -1,000 takes a
// new group from 0 to 1,000, and a later settlement debit of 600 brings it to 400. The difference
// is taken in the wide type and range-checked before it is stored.
core::Result<core::Amount> subtract_from_group(SettlementGroups& groups, const core::Dims& dims,
                                               core::Amount amount) {
  core::Amount& total = groups[dims];
  total = TAVORO_TRY(core::safe_amount(core::Wide{total} - amount));
  return total;
}

// What the bill still owes on each dimension group of its payables: its own
// payables credits, less the settlement debits of the live payments and credit
// uses that allocated to it. Only those entries are read, so a manual journal
// that happens to carry a settlement memo does not move the split.
core::Result<SettlementGroups> outstanding_groups(BooksContext& books, const Bill& bill,
                                                  std::string_view payables_account_id) {
  // The split starts from the bill's own posted lines, so a bill without an entry cannot be
  // settled.
  if (!bill.entry_id) return std::unexpected(core::storage_error());
  const JournalEntry entry = TAVORO_TRY(get_entry(books, *bill.entry_id));
  SettlementGroups groups;
  for (const core::JournalLine& line : entry.draft.lines) {
    if (line.account_id != payables_account_id) continue;
    TAVORO_TRY(subtract_from_group(groups, line.dims, line.amount));
  }
  // This must be the same text settlement_lines puts on its payables debits. With a different
  // prefix, earlier settlements would no longer match and their groups would count as owed in
  // full.
  const std::string memo = std::string(kSettlementMemoPrefix) + bill.id;
  // The join on live drops payments whose entry no longer stands. The memo filter is needed
  // because one payment entry can settle several bills and also carry a credit line on the same
  // payables account. A payment allocates to a bill once, so the join does not repeat an entry
  // line.
  const auto rows = TAVORO_TRY(query_all_rows(
      books.connection,
      "SELECT l.amount,l.branch_id,l.department_id,l.project_id FROM bill_payments a "
      "JOIN supplier_payments p ON p.id=a.payment_id "
      "JOIN entry_state s ON s.entry_id=p.entry_id AND s.live=1 "
      "JOIN entry_lines l ON l.entry_id=p.entry_id "
      "WHERE a.bill_id=? AND l.account_id=? AND l.memo=? ORDER BY a.rowid,l.line_no",
      {bill.id, std::string(payables_account_id), memo}));
  for (const RowMap& row : rows) {
    core::Dims dims;
    dims.branch = TAVORO_TRY(row_text(row, "branch_id"));
    dims.department = TAVORO_TRY(row_text(row, "department_id"));
    dims.project = TAVORO_TRY(row_text(row, "project_id"));
    const std::int64_t amount = TAVORO_TRY(row_int(row, "amount"));
    // A group that is fully settled stays in the map at zero and goes into the split with that
    // weight.
    TAVORO_TRY(subtract_from_group(groups, dims, amount));
  }
  return groups;
}

// whtPayable for income tax, vatWithholdingPayable for VAT.
core::Result<std::string> withholding_account_id(BooksContext& books, pack_ke::WhtKind kind) {
  // Every kind other than Income takes the VAT account, so a further kind would need its own
  // branch here.
  const core::AccountRole role = kind == pack_ke::WhtKind::Income
                                     ? core::AccountRole::WhtPayable
                                     : core::AccountRole::VatWithholdingPayable;
  const Account account = TAVORO_TRY(account_for_role(books, role));
  return account.id;
}

}  // namespace

// Runs inside the caller's write, so the balances it compares are the ones the payment will
// settle. An empty list passes with a total of 0, which is how a payment made wholly in advance
// gets through.
core::Result<core::Amount> check_bill_allocations(BooksContext& books, std::string_view contact_id,
                                                  std::string_view date,
                                                  std::span<const BillAllocation> allocations) {
  // The message spells the limit out, so it has to change together with kMostBillAllocations.
  if (allocations.size() > kMostBillAllocations) {
    TAVORO_TRY(refuse_allocation("Pay at most 400 bills at once"));
  }
  std::set<std::string_view> seen;
  core::Amount total = 0;
  for (const BillAllocation& allocation : allocations) {
    // The balance check below looks at one allocation at a time. Two allocations of 600 to a bill
    // owing 1,000 would each pass it while settling 1,200.
    if (!seen.insert(allocation.bill_id).second) {
      TAVORO_TRY(refuse_allocation("Allocate to each bill only once"));
    }
    const Bill bill = TAVORO_TRY(get_bill(books, allocation.bill_id));
    const bool payable =
        bill.status == BillStatus::Open || bill.status == BillStatus::PartiallyPaid;
    if (bill.input.contact_id != contact_id || !payable) {
      TAVORO_TRY(refuse_allocation("Choose an open bill for this supplier"));
    }
    // Both dates are year-month-day text, so comparing them as strings follows the calendar.
    // Paying on the issue date itself is accepted.
    if (date < std::string_view(bill.input.issue_date)) {
      TAVORO_TRY(refuse_allocation("A payment cannot precede its bill"));
    }
    if (allocation.amount < 1 || allocation.amount > bill.outstanding) {
      TAVORO_TRY(refuse_allocation(
          "Allocate a positive amount up to the bill balance; leave the rest as supplier credit"));
    }
    // Amounts that are each in range can still add up to one that is not, so the running total is
    // checked at every step.
    total = TAVORO_TRY(core::add_amounts(total, allocation.amount));
  }
  return total;
}

core::Status check_withholding_allowed(BooksContext& books, const WithholdingPreview& preview) {
  if (preview.deductions.empty()) return {};
  return feature_enabled(books, "withholding");
}

// Splits the allocation over the owed groups, then splits each deduction over those shares. With
// 600 owed on branch A and 400 on B, an allocation of 500 gives shares of 300 and 200, a deduction
// of 50 gives 30 and 20, and the money lines are -270 and -180. Each group then balances on its
// own: 300 - 30 - 270 = 0.
core::Result<std::vector<core::JournalLine>> settlement_lines(
    BooksContext& books, const BillAllocation& allocation, std::string_view payables_account_id,
    const std::optional<std::string>& money_account_id,
    std::span<const WithholdingDeduction> deductions) {
  const Bill bill = TAVORO_TRY(get_bill(books, allocation.bill_id));
  const SettlementGroups groups = TAVORO_TRY(outstanding_groups(books, bill, payables_account_id));
  std::vector<DimsAmount> weights;
  weights.reserve(groups.size());
  for (const auto& [dims, owed] : groups) weights.push_back(DimsAmount{dims, owed});
  const std::vector<DimsAmount> shares =
      TAVORO_TRY(split_amount_pro_rata(allocation.amount, weights));

  std::vector<core::JournalLine> lines;
  SettlementGroups withheld;
  for (const WithholdingDeduction& deduction : deductions) {
    if (deduction.bill_id != bill.id || deduction.amount == 0) continue;
    const std::string account_id = TAVORO_TRY(withholding_account_id(books, deduction.kind));
    // The tax is spread by the shares of this allocation and not by the owed weights, so it
    // follows the amounts actually settled on each group.
    const std::vector<DimsAmount> parts =
        TAVORO_TRY(split_amount_pro_rata(deduction.amount, shares));
    for (const DimsAmount& part : parts) {
      // A bill can carry more than one deduction, so the withheld tax adds up per group before the
      // money line is worked out.
      core::Amount& group_withheld = withheld[part.dims];
      group_withheld = TAVORO_TRY(core::add_amounts(group_withheld, part.amount));
      lines.push_back(core::JournalLine{account_id, -part.amount, std::string(kTaxWithheldMemo),
                                        bill.input.contact_id, part.dims});
    }
  }
  const std::string memo = std::string(kSettlementMemoPrefix) + bill.id;
  for (const DimsAmount& share : shares) {
    lines.push_back(core::JournalLine{std::string(payables_account_id), share.amount, memo,
                                      bill.input.contact_id, share.dims});
    // Without a money account the lines are left short by the allocation less the tax withheld,
    // and the caller has to add the lines that balance them.
    if (!money_account_id) continue;
    const auto found = withheld.find(share.dims);
    const core::Amount kept = found == withheld.end() ? 0 : found->second;
    const core::Amount cash = TAVORO_TRY(core::safe_amount(core::Wide{share.amount} - kept));
    // A share that is withheld in full moves no money and gets no money line.
    if (cash != 0) {
      lines.push_back(
          core::JournalLine{*money_account_id, -cash, std::nullopt, std::nullopt, share.dims});
    }
  }
  return lines;
}

// The supplier's credit is claimed even when nothing is allocated, because an unallocated payment
// still changes that credit. It accounts for the extra slot in the reserve.
core::Result<std::vector<std::string>> payment_claim_documents(
    std::span<const std::string> payment_ids, std::string_view contact_id,
    std::span<const BillAllocation> allocations) {
  std::vector<std::string> keys;
  keys.reserve(payment_ids.size() + allocations.size() + 1);
  for (const std::string& id : payment_ids) {
    std::string key = TAVORO_TRY(claim_doc_by_kind(ClaimKind::BillPayment, id));
    keys.push_back(std::move(key));
  }
  std::string credit = TAVORO_TRY(claim_doc_by_kind(ClaimKind::SupplierCredit, contact_id));
  keys.push_back(std::move(credit));
  for (const BillAllocation& allocation : allocations) {
    std::string key = TAVORO_TRY(claim_doc_by_kind(ClaimKind::Bill, allocation.bill_id));
    keys.push_back(std::move(key));
  }
  return keys;
}

// The entry must already be posted, as the row stores its id. A source_payment_id marks the row as
// a credit use; without one it is a payment that can hold credit.
core::Status insert_supplier_payment(BooksContext& books, const NewSupplierPayment& payment,
                                     std::span<const BillAllocation> allocations) {
  TAVORO_TRY(sql_execute(
      books.connection,
      "INSERT INTO supplier_payments(id,contact_id,date,money_account_id,amount,entry_id,"
      "reference,source_payment_id,request_key,input_json) VALUES(?,?,?,?,?,?,?,?,?,?)",
      {payment.id, payment.contact_id, payment.date, payment.money_account_id, payment.amount,
       payment.entry_id, sql_optional_text(payment.reference),
       sql_optional_text(payment.source_payment_id), sql_optional_text(payment.request_key),
       payment.input_json}));
  // Reading a payment back orders its allocations by rowid, so inserting them in input order is
  // what keeps that order.
  for (const BillAllocation& allocation : allocations) {
    const std::string id = TAVORO_TRY(new_id(books));
    TAVORO_TRY(sql_execute(
        books.connection, "INSERT INTO bill_payments(id,payment_id,bill_id,amount) VALUES(?,?,?,?)",
        {id, payment.id, allocation.bill_id, allocation.amount}));
  }
  core::Json detail = core::Json::object();
  detail["paymentId"] = payment.id;
  detail["amount"] = payment.amount;
  detail["creditFrom"] = optional_text_json(payment.source_payment_id);
  return write_audit_log(books, kAuditBillPayment, detail);
}

// Zero deductions are skipped just as in settlement_lines, so the certificates match the
// withholding lines of the entry. The entry and bill ids stored here are what
// read_supplier_payment_row and credit_spent_by_uses later sum the withheld tax by.
core::Status insert_withholding_certificates(BooksContext& books, std::string_view contact_id,
                                             std::string_view date, std::string_view entry_id,
                                             std::span<const WithholdingDeduction> deductions) {
  std::optional<Contact> supplier;
  for (const WithholdingDeduction& deduction : deductions) {
    if (deduction.amount == 0) continue;
    // The contact is read at the first real deduction, so a payment that withholds nothing does
    // not read it here.
    if (!supplier) supplier = TAVORO_TRY(get_contact(books, contact_id));
    const std::string id = TAVORO_TRY(new_id(books));
    TAVORO_TRY(sql_execute(
        books.connection,
        "INSERT INTO withholding_certificates(id,contact_id,supplier_pin,supplier_name,date,code,"
        "kind,taxable,amount,rate_bps,entry_id,bill_id,note) VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?)",
        {id, std::string(contact_id), supplier->tax_id.value_or(""), supplier->name,
         std::string(date), deduction.code, std::string(pack_ke::wht_kind_word(deduction.kind)),
         deduction.taxable, deduction.amount, std::int64_t{deduction.rate_bps},
         std::string(entry_id), deduction.bill_id, sql_optional_text(deduction.note)}));
  }
  return {};
}

}  // namespace tavoro::db
