// Editing a draft invoice: the whole document is prepared again like a new
// one and rewritten over the draft, keeping its number and status.
#pragma once

#include <string_view>

#include "core/error.hpp"
#include "db/base/books_context.hpp"
#include "db/base/method_binding.hpp"
#include "db/sales/invoices/create_invoice.hpp"
#include "db/sales/invoices/invoice_record.hpp"

namespace tavoro::db {

inline constexpr std::string_view kOnlyDraftInvoicesEdited =
    "Only draft invoices can be edited. Void it and create a new one instead";

// updateDraftInvoice in one write (nested inside the caller's, if any): the
// invoice loaded there ("Invoice not found"), refused unless a draft, the
// input prepared (prepare_invoice) and written over the draft. draft, paidNow
// and externalRef of the input are not applied. Answers the invoice as stored.
core::Result<Invoice> update_draft_invoice(BooksContext& books, std::string_view invoice_id,
                                           const InvoiceInput& input);

// updateDraftInvoice.
BindingTable update_draft_invoice_bindings();

}  // namespace tavoro::db
