// A customer's payment of an issued invoice: one payment row, one journal entry
// that clears the receivable over the invoice's dimensions in proportion (less a
// bank fee and VAT the customer withheld), and the invoice's new paid amount and
// status. Money received beyond what is owed stays on receivables as credit.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/error.hpp"
#include "core/json.hpp"
#include "core/money.hpp"
#include "db/base/books_context.hpp"
#include "db/base/method_binding.hpp"
#include "db/books/journal/journal_entry.hpp"
#include "db/sales/invoices/invoice_record.hpp"

namespace tavoro::db {

inline constexpr std::string_view kPaymentRefTaken =
    "This externalRef belongs to a different payment";
inline constexpr std::string_view kCannotReceivePayments = "This account cannot receive payments";

struct InvoicePaymentInput {
  std::string date;
  std::string money_account_id;
  std::optional<core::Amount> amount;  // absent: the whole outstanding amount
  std::optional<std::string> reference;
  std::optional<std::string> external_ref;

  bool operator==(const InvoicePaymentInput&) const = default;
};

// An object, or an array of the five values in key order; INVALID_INPUT
// kCheckFields when it does not read.
core::Result<InvoicePaymentInput> read_invoice_payment_input(const core::Json& argument);

// Which accounts money may arrive in. The services take any balance-sheet
// account but receivables; what a person records by hand (the command, paid
// now) must land in a cash, bank or mobile-money account.
enum class MoneyAccounts : std::uint8_t { BalanceSheet, MoneyRoles };

struct RecordedPayment {
  Invoice invoice;  // as read after the payment
  JournalEntry entry;
};

// record_invoice_payment_with_fee with no VAT withheld.
core::Result<RecordedPayment> record_invoice_payment(
    BooksContext& books, const Invoice& invoice, const InvoicePaymentInput& input, core::Amount fee,
    MoneyAccounts accounts = MoneyAccounts::BalanceSheet);

// Checks the invoice, amount, money account and fee, then writes the payment in
// a write of its own (a nested level inside the caller's). Nothing is written on
// a refusal, the caller's work included when it holds the write.
core::Result<RecordedPayment> record_invoice_payment_with_fee(
    BooksContext& books, const Invoice& invoice, const InvoicePaymentInput& input, core::Amount fee,
    std::optional<core::Amount> withheld_vat, MoneyAccounts accounts = MoneyAccounts::BalanceSheet);

// As record_invoice_payment, for a caller holding the write in which it read
// `current` (or had it back from an earlier payment of that write), so nothing
// else can have changed it: it is not read again. Outside a write it is read
// again as record_invoice_payment reads it.
core::Result<RecordedPayment> record_current_invoice_payment(
    BooksContext& books, const Invoice& current, const InvoicePaymentInput& input, core::Amount fee,
    MoneyAccounts accounts = MoneyAccounts::BalanceSheet);

// recordInvoicePayment.
BindingTable invoice_payment_bindings();

}  // namespace tavoro::db
