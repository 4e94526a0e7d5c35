/*
 * Works out what a payment run would pay, refusing bad input and gathering warnings on the way.
 * The checks on the run as a whole come first, then the withholding on all its lines together,
 * then a loop that checks each bill and adds it to its supplier's sums. The suppliers are kept in
 * a map by contact id until the loop ends, then moved into the preview with their credit and
 * payment detail warnings. Budget warnings come last, and only with the budgets module on. The
 * first error met ends the work and is returned in place of a preview.
 */
#include "db/purchases/runs/payment_run_preview.hpp"

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/result.hpp"
#include "db/books/chart/account.hpp"
#include "db/books/company/module_switches.hpp"
#include "db/budgets/budgets.hpp"
#include "db/purchases/bills/bill_record.hpp"
#include "db/purchases/budget/purchase_budget.hpp"
#include "db/purchases/payments/supplier_payments.hpp"
#include "db/sales/contacts/contacts.hpp"

namespace tavoro::db {
namespace {

// Returns a bare Status so that TAVORO_TRY(refuse_run(...)) can end functions of different result
// types, here both Status and Result<PaymentRunPreview>.
core::Status refuse_run(std::string_view message) {
  return std::unexpected(core::invalid_input(message));
}

// An account without a role, or with one such as payables, cannot pay a run.
bool pays_from_money(const Account& account) {
  return account.role == core::AccountRole::Cash || account.role == core::AccountRole::Bank ||
         account.role == core::AccountRole::MobileMoney;
}

// The order decides which message a run with several faults gets: account, then number of lines,
// then note.
core::Status check_run_frame(BooksContext& books, const PaymentRunInput& input) {
  const Account account = TAVORO_TRY(get_active_account(books, input.money_account_id));
  if (!pays_from_money(account)) TAVORO_TRY(refuse_run(kChooseRunMoneyAccount));
  if (input.lines.empty() || input.lines.size() > kMostPaymentRunLines) {
    TAVORO_TRY(refuse_run(kChooseRunSize));
  }
  // The limit is in bytes, so accented letters in UTF-8 use it up faster. A note of exactly the
  // limit passes, as does no note.
  if (input.note && input.note->size() > kMostPaymentRunNoteBytes) {
    TAVORO_TRY(refuse_run(core::kTextTooLong));
  }
  return {};
}

core::Status check_run_bill(const Bill& bill, const BillAllocation& line,
                            std::string_view payment_date) {
  const bool open = bill.status == BillStatus::Open || bill.status == BillStatus::PartiallyPaid;
  if (!open || line.amount < 1 || line.amount > bill.outstanding) {
    TAVORO_TRY(refuse_run(kChooseOpenBills));
  }
  // Compares the dates as text, which follows the calendar only because both are YYYY-MM-DD:
  // "2025-01-31" sorts before "2025-02-01". Paying on the issue date itself is allowed.
  if (payment_date < std::string_view(bill.input.issue_date)) {
    TAVORO_TRY(refuse_run(kPaymentBeforeBill));
  }
  return {};
}

// The supplier's credit on its payments dated on or before the payment date.
core::Result<core::Amount> run_supplier_credit(BooksContext& books, std::string_view contact_id,
                                               std::string_view payment_date) {
  const std::vector<SupplierPayment> payments =
      TAVORO_TRY(list_supplier_payments(books, contact_id));
  core::Amount credit = 0;
  for (const SupplierPayment& payment : payments) {
    // With a payment date of 2025-03-31, a credit of 5,000 from 2025-03-01 counts and one of 2,000
    // from 2025-04-05 does not.
    if (std::string_view(payment.date) > payment_date) continue;
    credit = TAVORO_TRY(core::add_amounts(credit, payment.available_credit));
  }
  return credit;
}

// Called at a supplier's first bill only. The sums are left to add_to_supplier, which builds them
// up line by line.
core::Result<PaymentRunSupplier> new_run_supplier(BooksContext& books, std::string_view contact_id,
                                                  std::string_view payment_date) {
  PaymentRunSupplier supplier;
  supplier.contact_id = std::string(contact_id);
  supplier.details = TAVORO_TRY(get_supplier_payment_details(books, contact_id));
  const Contact contact = TAVORO_TRY(get_contact(books, contact_id));
  supplier.name = contact.name;
  supplier.available_credit = TAVORO_TRY(run_supplier_credit(books, contact_id, payment_date));
  return supplier;
}

// A bill can have several deductions, which are added up; one with none gives 0.
core::Result<core::Amount> withheld_from_bill(const WithholdingPreview& withholding,
                                              std::string_view bill_id) {
  core::Amount withheld = 0;
  for (const WithholdingDeduction& deduction : withholding.deductions) {
    if (deduction.bill_id != bill_id) continue;
    withheld = TAVORO_TRY(core::add_amounts(withheld, deduction.amount));
  }
  return withheld;
}

core::Status add_to_supplier(PaymentRunSupplier& supplier, const BillAllocation& line,
                             core::Amount withheld) {
  supplier.allocations.push_back(line);
  supplier.gross = TAVORO_TRY(core::add_amounts(supplier.gross, line.amount));
  supplier.withheld = TAVORO_TRY(core::add_amounts(supplier.withheld, withheld));
  // Worked out again from the running sums at each line. After 20,000 with nothing withheld and
  // 30,000 with 1,500 withheld, gross is 50,000 and cash 48,500.
  supplier.cash = TAVORO_TRY(core::safe_amount(core::Wide{supplier.gross} - supplier.withheld));
  // Grows with the gross until the credit runs out: a credit of 5,000 suggests 3,000 against a
  // gross of 3,000, and 5,000 against 8,000. It is only a suggestion and is not taken off the
  // cash.
  supplier.suggested_credit_offset = std::min(supplier.available_credit, supplier.gross);
  return {};
}

core::Result<std::vector<std::string>> run_budget_warnings(BooksContext& books,
                                                           const PaymentRunInput& input) {
  std::vector<std::string> warnings;
  for (const BillAllocation& line : input.lines) {
    const Bill bill = TAVORO_TRY(get_bill(books, line.bill_id));
    // Passes all the lines of the bill with the bill's own branch, department and project; the
    // amount allocated in this run plays no part. Bills alike in these can raise the same text,
    // which the caller removes.
    const std::vector<BudgetPurchaseLine> lines =
        TAVORO_TRY(budget_purchase_lines(books, bill.input.lines));
    const core::Dims dims{bill.input.dims.branch_id, bill.input.dims.department_id,
                          bill.input.dims.project_id};
    PurchaseBudgetPreview found =
        TAVORO_TRY(check_purchase_budget(books, lines, dims, input.payment_date, true));
    for (std::string& warning : found.warnings) warnings.push_back(std::move(warning));
  }
  return warnings;
}

}  // namespace

core::Result<PaymentRunPreview> build_payment_run_preview(BooksContext& books,
                                                          const PaymentRunInput& input) {
  TAVORO_TRY(check_run_frame(books, input));
  PaymentRunPreview preview;
  // Runs before the loop, so its refusals win over those of check_run_bill: 10,001 against a
  // balance of 10,000 is answered with the allocation message, not kChooseOpenBills.
  preview.withholding = TAVORO_TRY(compute_bill_withholding(books, input.lines));
  preview.warnings = preview.withholding.warnings;

  // An ordered map, so the suppliers come out by contact id whatever the order of the lines.
  std::map<std::string, PaymentRunSupplier, std::less<>> suppliers;
  // Holds views into input.lines, which stays unchanged throughout the loop.
  std::unordered_set<std::string_view> seen;
  for (const BillAllocation& line : input.lines) {
    // check_run_bill measures each line against the whole balance. Without this test, two lines of
    // 6,000 would both pass on a bill of 10,000.
    if (!seen.insert(line.bill_id).second) TAVORO_TRY(refuse_run(kChooseEachBillOnce));
    const Bill bill = TAVORO_TRY(get_bill(books, line.bill_id));
    TAVORO_TRY(check_run_bill(bill, line, input.payment_date));
    // A bill with no branch also counts as belonging to another one. Without a branch on the run,
    // nothing is compared.
    if (input.branch_id && bill.input.dims.branch_id != input.branch_id) {
      preview.warnings.push_back(bill.number + " belongs to another branch.");
    }
    const std::string& contact_id = bill.input.contact_id;
    auto found = suppliers.find(contact_id);
    if (found == suppliers.end()) {
      PaymentRunSupplier supplier =
          TAVORO_TRY(new_run_supplier(books, contact_id, input.payment_date));
      found = suppliers.emplace(contact_id, std::move(supplier)).first;
    }
    const core::Amount withheld = TAVORO_TRY(withheld_from_bill(preview.withholding, bill.id));
    TAVORO_TRY(add_to_supplier(found->second, line, withheld));
  }

  for (auto& [contact_id, supplier] : suppliers) {
    if (supplier.available_credit > 0) {
      preview.warnings.push_back(supplier.name +
                                 " has supplier credit. Apply it before submitting to reduce "
                                 "this run.");
    }
    if (!missing_payment_details(supplier.details).empty()) {
      preview.warnings.push_back("Complete payment details for " + supplier.name +
                                 " before producing a file.");
    }
    // Must stay last in the loop, as the warnings above still read the supplier's name and
    // details.
    preview.suppliers.push_back(std::move(supplier));
  }

  preview.budget_available = TAVORO_TRY(module_enabled(books, "budgets"));
  if (preview.budget_available) {
    std::vector<std::string> budget = TAVORO_TRY(run_budget_warnings(books, input));
    for (std::string& warning : budget) preview.warnings.push_back(std::move(warning));
    // unique drops only neighbouring repeats, hence the sort. With budgets off neither step runs,
    // and two suppliers of the same name give the same warning twice.
    std::ranges::stable_sort(preview.warnings);
    const auto repeats = std::ranges::unique(preview.warnings);
    preview.warnings.erase(repeats.begin(), repeats.end());
  }
  return preview;
}

}  // namespace tavoro::db
