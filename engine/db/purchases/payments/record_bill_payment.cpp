// recordBillPayment's operation: one write that checks the payment, claims
// the payment, the supplier's credit and the bills, posts the payment entry
// and keeps its rows and certificates.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/result.hpp"
#include "db/base/store.hpp"
#include "db/base/sync/claims.hpp"
#include "db/base/write_transaction.hpp"
#include "db/books/chart/account.hpp"
#include "db/books/journal/entry_writer.hpp"
#include "db/purchases/payments/payment_settlement.hpp"
#include "db/purchases/payments/supplier_payments.hpp"
#include "db/sales/contacts/contacts.hpp"

namespace tavoro::db {
namespace {

inline constexpr std::string_view kPaymentMustCover =
    "The payment must cover the allocations and be greater than zero";

// What the checks worked out, handed on so that posting does not compute it again. The gross is
// the money paid plus the tax withheld, and gross less allocated is what stays as supplier credit:
// 60,000 paid with 1,000 withheld is 61,000 gross, and allocating 58,000 leaves 3,000.
struct CheckedBillPayment {
  std::string input_json;
  core::Amount gross = 0;
  core::Amount allocated = 0;
  WithholdingPreview withholding;
};

// Expects input that record_bill_payment has already checked, within the same write. The entry is
// posted before the rows because the payment row and the certificates store its id.
core::Status post_bill_payment(BooksContext& books, const BillPaymentInput& input,
                               const CheckedBillPayment& checked, const std::string& payment_id,
                               std::vector<std::string> claim_keys) {
  // The claims come first, so a refused claim ends the payment before an entry is posted.
  TAVORO_TRY(
      claim_documents(books, std::move(claim_keys), "pay", core::Json{{"paymentId", payment_id}}));
  const Account payables = TAVORO_TRY(account_for_role(books, core::AccountRole::Payables));
  const Contact supplier = TAVORO_TRY(get_contact(books, input.contact_id));

  EntryDraft draft;
  draft.date = input.date;
  draft.memo = "Payment to " + supplier.name;
  draft.source = core::EntrySource::Payment;
  draft.source_ref = input.reference;
  for (const BillAllocation& allocation : input.allocations) {
    // The whole deduction list goes in each time; settlement_lines picks out those of its own
    // bill.
    std::vector<core::JournalLine> lines = TAVORO_TRY(settlement_lines(
        books, allocation, payables.id, input.money_account_id, checked.withholding.deductions));
    std::move(lines.begin(), lines.end(), std::back_inserter(draft.lines));
  }
  // This cannot be negative, because record_bill_payment refuses a gross below the allocated
  // total.
  const core::Amount credit =
      TAVORO_TRY(core::safe_amount(core::Wide{checked.gross} - checked.allocated));
  if (credit != 0) {
    // The credit is a payables debit without a settlement memo and without dimensions, so
    // outstanding_groups does not count it towards a bill. With 60,000 paid, 1,000 withheld and
    // 58,000 allocated, the settlement takes 57,000 from the money account and this pair the other
    // 3,000.
    draft.lines.push_back(
        core::JournalLine{payables.id, credit, std::nullopt, input.contact_id, {}});
    draft.lines.push_back(
        core::JournalLine{input.money_account_id, -credit, std::nullopt, std::nullopt, {}});
  }
  // The split can leave a group with a zero share, and settlement_lines adds its payables and
  // withholding lines without testing for that.
  std::erase_if(draft.lines, [](const core::JournalLine& line) { return line.amount == 0; });
  const JournalEntry entry = TAVORO_TRY(post_entry_with_approval(books, std::move(draft)));

  // source_payment_id stays unset, which marks this row as a payment that can hold credit and not
  // as a use of one.
  NewSupplierPayment row;
  row.id = payment_id;
  row.contact_id = input.contact_id;
  row.date = input.date;
  row.money_account_id = input.money_account_id;
  row.amount = checked.gross;
  row.entry_id = entry.meta.id;
  row.reference = input.reference;
  row.request_key = input.request_key;
  row.input_json = checked.input_json;
  TAVORO_TRY(insert_supplier_payment(books, row, input.allocations));
  return insert_withholding_certificates(books, input.contact_id, input.date, entry.meta.id,
                                         checked.withholding.deductions);
}

// An active account is not enough: one without a role, or with a role that is not a money role, is
// refused.
core::Status check_money_account(BooksContext& books, std::string_view account_id) {
  const Account account = TAVORO_TRY(get_active_account(books, account_id));
  if (!account.role || !core::is_money_role(*account.role)) {
    return std::unexpected(core::invalid_input("Choose a cash, bank or mobile money account"));
  }
  return {};
}

}  // namespace

core::Result<SupplierPayment> record_bill_payment(BooksContext& books,
                                                  const BillPaymentInput& input) {
  std::optional<SupplierPayment> answer;
  // The checks read the bills, the supplier's credit and the request keys as
  // the write will find them: another writer may pay the same bill between a
  // check made outside and the write.
  const WriteBody body = [&](BooksContext& inner) -> core::Status {
    CheckedBillPayment checked;
    checked.input_json = TAVORO_TRY(serialize_bill_payment_input(input));
    // The replay test has to come before the other checks. The first request has already lowered
    // the bill's balance, so repeating it would otherwise be refused as paying too much.
    answer = TAVORO_TRY(check_payment_request_key(inner, input.request_key, checked.input_json));
    if (answer) return {};
    TAVORO_TRY(get_contact(inner, input.contact_id));
    TAVORO_TRY(check_money_account(inner, input.money_account_id));
    checked.allocated =
        TAVORO_TRY(check_bill_allocations(inner, input.contact_id, input.date, input.allocations));
    checked.withholding = TAVORO_TRY(compute_bill_withholding(inner, input.allocations));
    TAVORO_TRY(check_withholding_allowed(inner, checked.withholding));
    checked.gross = TAVORO_TRY(core::add_amounts(input.amount, checked.withholding.withheld));
    // The amount is tested apart from the gross because withheld tax could lift a negative amount
    // above zero. An amount of 0 passes when the tax alone covers the allocations. For 58,000
    // allocated with 1,000 withheld, 57,000 is enough and 56,999 is refused.
    if (input.amount < 0 || checked.gross <= 0 || checked.gross < checked.allocated) {
      return std::unexpected(core::invalid_input(kPaymentMustCover));
    }
    TAVORO_TRY(check_posting_allowed(inner, input.money_account_id, input.date));
    // The id is made before posting because the claims already name the payment.
    const std::string payment_id = TAVORO_TRY(new_id(inner));
    const std::string ids[] = {payment_id};
    std::vector<std::string> keys =
        TAVORO_TRY(payment_claim_documents(ids, input.contact_id, input.allocations));
    TAVORO_TRY(post_bill_payment(inner, input, checked, payment_id, std::move(keys)));
    // Reading the payment back inside the write gives the derived figures, such as the credit
    // left, from the rows just stored.
    answer = TAVORO_TRY(get_supplier_payment(inner, payment_id));
    return {};
  };
  TAVORO_TRY(write_transaction(books, body));
  // Both ways the body can succeed set the answer, so it holds a payment once the write has gone
  // through.
  return std::move(*answer);
}

}  // namespace tavoro::db
