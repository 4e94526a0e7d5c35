// The pieces supplier payments and credit uses share: the request key, the
// allocation rules, the journal lines that settle one bill, and the row
// writers. Not for other families: they go through supplier_payments.hpp.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/journal.hpp"
#include "core/money.hpp"
#include "db/base/books_context.hpp"
#include "db/purchases/payments/supplier_payments.hpp"
#include "db/purchases/withholding/bill_withholding.hpp"

namespace tavoro::db {

inline constexpr std::string_view kSettlementMemoPrefix = "Bill settlement ";
inline constexpr std::string_view kCreditUsedMemo = "Available supplier credit used";
inline constexpr std::string_view kTaxWithheldMemo = "Tax withheld from supplier";

// Nothing when there is no key or no payment holds it; the stored payment when
// one holds it with the same input text; a refusal otherwise (a key too long,
// blank, or held by a different input).
core::Result<std::optional<SupplierPayment>> check_payment_request_key(
    BooksContext& books, const std::optional<std::string>& request_key,
    std::string_view input_json);

// The allocation rules shared by payments and credit uses; the total allocated.
core::Result<core::Amount> check_bill_allocations(BooksContext& books, std::string_view contact_id,
                                                  std::string_view date,
                                                  std::span<const BillAllocation> allocations);

// MODULE_OFF unless withholding is on, when the preview withholds anything.
core::Status check_withholding_allowed(BooksContext& books, const WithholdingPreview& preview);

// The lines that settle one bill, split over the dimension groups of what the
// bill still owes: the withholding lines first, then per group the payables
// debit and, when `money_account_id` is given, the money line.
core::Result<std::vector<core::JournalLine>> settlement_lines(
    BooksContext& books, const BillAllocation& allocation, std::string_view payables_account_id,
    const std::optional<std::string>& money_account_id,
    std::span<const WithholdingDeduction> deductions);

// The sync claim documents of a payment write: the payments named, the
// supplier's credit and every allocated bill.
core::Result<std::vector<std::string>> payment_claim_documents(
    std::span<const std::string> payment_ids, std::string_view contact_id,
    std::span<const BillAllocation> allocations);

struct NewSupplierPayment {
  std::string id;
  std::string contact_id;
  std::string date;
  std::string money_account_id;
  core::Amount amount = 0;
  std::string entry_id;
  std::optional<std::string> reference;
  std::optional<std::string> source_payment_id;
  std::optional<std::string> request_key;
  std::string input_json;
};

// The payment row, one bill_payments row per allocation in order, and the
// bill.payment audit event; inside the caller's write.
core::Status insert_supplier_payment(BooksContext& books, const NewSupplierPayment& payment,
                                     std::span<const BillAllocation> allocations);

// One certificate per deduction that withholds anything, naming the supplier
// as the contact reads now; inside the caller's write.
core::Status insert_withholding_certificates(BooksContext& books, std::string_view contact_id,
                                             std::string_view date, std::string_view entry_id,
                                             std::span<const WithholdingDeduction> deductions);

}  // namespace tavoro::db
