// Booking a credit note KRA signed against its invoice: the journal entry, its
// VAT analysis, the invoice's credited amount and status, and the goods taken
// back. The signed credit note is not written to credit_notes, which holds the
// credit notes made in the books alone.
#pragma once

#include <string>
#include <string_view>

#include "core/error.hpp"
#include "db/base/books_context.hpp"
#include "db/tax_links/etims_outbox.hpp"

namespace tavoro::db {

// The credit note's own date: the payload's date when it is a valid date,
// else the books' today.
core::Result<std::string> credit_note_signed_date(BooksContext& books, const EtimsDoc& doc);

// Books the document on `date` inside the caller's write, under the control
// unit's invoice number.
core::Status book_etims_credit_note(BooksContext& books, const EtimsDoc& doc,
                                    std::string_view cu_invoice_number, std::string_view date);

}  // namespace tavoro::db
