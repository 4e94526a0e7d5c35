// The counters the application frame and the home screen show: journal
// entries, statement lines waiting for review, and unpaid and overdue invoices
// on a given day.
#pragma once

#include <string_view>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

// {entries, pendingStatementLines, unpaidInvoices, overdueInvoices}; an invoice
// due on `today` is not yet overdue.
core::Result<core::Json> book_counts(BooksContext& books, std::string_view today);

}  // namespace tavoro::db
