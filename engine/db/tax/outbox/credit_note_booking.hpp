// Booking a credit note KRA signed against its invoice: the journal entry, its
// VAT analysis, the invoice's credited amount and status, and the goods taken
// back. The signed credit note is not written to credit_notes, which holds the
// credit notes made in the books alone.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/json.hpp"
#include "core/money.hpp"
#include "core/vat_amount.hpp"
#include "db/base/books_context.hpp"
#include "db/sales/invoices/invoice_record.hpp"
#include "db/tax_links/etims_outbox.hpp"

namespace tavoro::db {

// The credit note's own date: the payload's date when it is a valid date,
// else the books' today.
core::Result<std::string> credit_note_signed_date(BooksContext& books, const EtimsDoc& doc);

// The VAT analysis of the credit note, before it is negated: the payload's
// lines by class when they all read and carry a net, else the invoice's; then
// scaled to the document's subtotal and tax.
core::Result<std::vector<core::CheckedVat>> etims_credit_note_analysis(const Invoice& invoice,
                                                                       const core::Json& payload,
                                                                       core::Amount subtotal,
                                                                       core::Amount tax);

// Books the document on `date` inside the caller's write, under the control
// unit's invoice number.
core::Status book_etims_credit_note(BooksContext& books, const EtimsDoc& doc,
                                    std::string_view cu_invoice_number, std::string_view date);

}  // namespace tavoro::db
