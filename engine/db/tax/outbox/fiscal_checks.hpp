// How a fiscal document is held to its invoice: a sale's payload lines are
// written from the invoice's lines, and a credit note stays within what is
// left on the invoice in money, in date and in the quantity of each item.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/json.hpp"
#include "core/money.hpp"
#include "db/base/books_context.hpp"
#include "db/sales/invoices/invoice_record.hpp"

namespace tavoro::db {

// Writes each payload line's quantity, band, totals and discount from the
// invoice line at its position; a payload without lines is left as it is.
core::Status check_fiscal_lines(const std::vector<InvoiceLineInput>& lines, core::Json& payload);

// The credit note's limits against its invoice, leaving `leave_out` (the
// document itself, when it is being changed) out of the sums.
core::Status check_etims_credit_note(BooksContext& books, const Invoice& invoice,
                                     const core::Json& payload, core::Amount amount,
                                     std::optional<std::string_view> leave_out);

// How much of the item the invoice's credit notes took off, fiscal and made in
// the books: with `booked_only` only what the books booked and restocked.
core::Result<double> etims_credited_quantity(BooksContext& books, std::string_view invoice_id,
                                             std::string_view item_id, bool booked_only,
                                             std::optional<std::string_view> leave_out);

}  // namespace tavoro::db
