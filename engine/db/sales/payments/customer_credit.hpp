// A customer's credit: what their receivables ledger owes them beyond their open
// invoices. It is never stored; it is the shortfall of the ledger against the
// open invoices, now or as at a date. Credit can be set against an open invoice
// (a payment whose money account is receivables itself) or paid back out.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/error.hpp"
#include "core/money.hpp"
#include "db/base/books_context.hpp"
#include "db/base/method_binding.hpp"
#include "db/books/chart/account.hpp"
#include "db/books/journal/journal_entry.hpp"
#include "db/sales/invoices/invoice_record.hpp"

namespace tavoro::db {

// Open invoices now less the receivables ledger now: negative when the customer
// owes more than their open invoices say (an opening balance, say).
core::Result<core::Amount> customer_credit_balance(BooksContext& books,
                                                   std::string_view contact_id);
// The balance when above 0, else 0.
core::Result<core::Amount> customer_credit(BooksContext& books, std::string_view contact_id);
// The credit as it stood at the end of the date: invoices, payments not yet
// undone and live credit notes dated on or before it, against the ledger then.
core::Result<core::Amount> customer_credit_at(BooksContext& books, std::string_view contact_id,
                                              std::string_view date);

// Sets the amount of the customer's credit against the invoice, on the date,
// inside the caller's write: an entry of two opposite receivables lines, a
// payment whose money account is receivables, the invoice's paid amount and
// status, and its audit event. The caller has made the checks; answers the
// invoice as stored.
core::Result<Invoice> apply_customer_credit(BooksContext& books, const Invoice& invoice,
                                            std::string_view date, core::Amount amount,
                                            const Account& receivables);

struct RefundCreditInput {
  std::string contact_id;
  std::string money_account_id;
  std::string date;
  core::Amount amount = 0;
  std::optional<std::string> reference;

  bool operator==(const RefundCreditInput&) const = default;
};

// Pays credit back to the customer out of a money account, after its checks,
// and answers the posted entry.
core::Result<JournalEntry> apply_customer_credit_amount(BooksContext& books,
                                                        const RefundCreditInput& input);

// applyCustomerCredit and refundCustomerCredit.
BindingTable customer_credit_bindings();

}  // namespace tavoro::db
