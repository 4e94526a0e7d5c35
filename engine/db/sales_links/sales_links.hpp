// Sales as other parts of the engine see it: contacts, invoices with their
// payments and credit notes, and the searches over them, read from the sales
// tables.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/json.hpp"
#include "core/money.hpp"
#include "core/ordering.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

// The action of the sync claim a void of an issued invoice makes on the
// invoice: whether such a claim stands or lost decides the invoice's status.
inline constexpr std::string_view kInvoiceVoidAction = "invoice.void";

// One issued invoice as at a date. Its receivable debit lines, grouped by
// dimension combination, weigh how its open amount spreads over dimensions.
struct OpenInvoice {
  std::string invoice_id;
  std::string contact_id;
  std::string issue_date;
  std::string due_date;
  std::vector<core::ProRataPart> weights;
  core::Amount net = 0;          // total less credits, never below 0
  core::Amount outstanding = 0;  // net less payments, never below 0
};

// Every invoice issued on or before the date whose entry is dated on or before
// it and still stands at it (fully settled ones included), by invoice id.
// Payments and credits count when dated on or before the date and still
// standing at it; an entry whose sync claim lost never counts.
core::Result<std::vector<OpenInvoice>> open_invoices_as_at(BooksContext& books,
                                                           std::string_view as_at);

// The name of a contact; "Contact not found" when there is none.
core::Result<std::string> contact_name(BooksContext& books, std::string_view contact_id);

// Whether a contact of that id exists.
core::Result<bool> contact_exists(BooksContext& books, std::string_view id);

// Whether an invoice (or its cost of sales) or an invoice payment posted or
// reversed through the entry.
core::Result<bool> entry_of_sales_document(BooksContext& books, std::string_view entry_id);

// Issued and partly paid invoices, and those of them due before `today`.
struct InvoiceCounts {
  std::int64_t unpaid = 0;
  std::int64_t overdue = 0;
};
core::Result<InvoiceCounts> invoice_counts(BooksContext& books, std::string_view today);

// The global search's hits among invoices ({id, number, customerName, total,
// status}, newest first) and contacts ({id, name, kind}, by name): `pattern`
// is the LIKE pattern of the text (escaped with '\'), `text` the trimmed text
// itself (a contact's phone or tax id matches it whole), at most `limit` hits.
core::Result<core::Json> search_invoices(BooksContext& books, std::string_view pattern,
                                         std::string_view text, std::int64_t limit);
core::Result<core::Json> search_contacts(BooksContext& books, std::string_view pattern,
                                         std::string_view text, std::int64_t limit);

// Statements of one parameter, the document's id, that select its branch_id:
// of an invoice, and of an invoice payment (its invoice's branch). Empty while
// there is no such document, which the branch scope lets through.
std::string_view invoice_branch_sql();
std::string_view invoice_payment_branch_sql();

// The id of the record made from outside with `reference` (its externalRef),
// or none: a contact, an invoice, a credit note, an invoice payment.
core::Result<std::optional<std::string>> contact_id_by_external_ref(BooksContext& books,
                                                                    std::string_view reference);
core::Result<std::optional<std::string>> invoice_id_by_external_ref(BooksContext& books,
                                                                    std::string_view reference);
core::Result<std::optional<std::string>> credit_note_id_by_external_ref(BooksContext& books,
                                                                        std::string_view reference);
core::Result<std::optional<std::string>> invoice_payment_id_by_external_ref(
    BooksContext& books, std::string_view reference);

}  // namespace tavoro::db
