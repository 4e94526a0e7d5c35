// Quotes: kept apart from invoices, priced and checked as invoice drafts, moved
// through their states by hand, and turned into a draft invoice when the
// customer accepts. They post nothing and write no audit events of their own.
//
// Each operation runs inside the caller's write transaction and checks what the
// books hold there, in order, before it writes anything.
#pragma once

#include <string_view>

#include "core/error.hpp"
#include "db/base/books_context.hpp"
#include "db/base/method_binding.hpp"
#include "db/sales/invoices/invoice_record.hpp"
#include "db/sales/quotes/quote_record.hpp"

namespace tavoro::db {

// createQuote: a draft or sent quote with the next QUO number; answers its id.
core::Result<std::string> insert_quote(BooksContext& books, const QuoteInput& input);

// updateQuote: every field rewritten; without a status the quote keeps its own.
core::Status update_quote(BooksContext& books, std::string_view id, const QuoteInput& input);

// setQuoteStatus: any state from any other; a quote whose invoice stands only
// to accepted.
core::Status set_quote_status(BooksContext& books, std::string_view id, QuoteStatus status);

core::Status delete_quote(BooksContext& books, std::string_view id);

// convertQuote: a draft invoice dated `today` from the quote's customer, lines,
// notes, salesperson and dimensions; the quote is accepted and names it.
core::Result<Invoice> convert_quote(BooksContext& books, std::string_view id,
                                    const ConvertQuoteOptions& options);

// listQuotes, getQuote, createQuote, updateQuote, setQuoteStatus, deleteQuote,
// convertQuote.
BindingTable quote_bindings();

}  // namespace tavoro::db
