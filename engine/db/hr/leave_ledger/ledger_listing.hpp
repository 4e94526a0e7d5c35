// The rows of the leave ledger listing, as the caller may see them.
#pragma once

#include <vector>

#include "core/error.hpp"
#include "db/base/books_context.hpp"
#include "db/hr/leave_ledger/leave_ledger.hpp"
#include "db/hr/views/hr_query.hpp"

namespace tavoro::db {

// ledger_entry_view over many rows, reading the leave types once.
core::Result<std::vector<LeaveLedgerEntry>> ledger_entries_view(
    BooksContext& books, std::vector<LeaveLedgerEntry> entries);

// Rows of the query's employee and effective dates (every member optional), by
// effective date, creation and id, at most 10,000.
core::Result<std::vector<LeaveLedgerEntry>> leave_ledger_listing(BooksContext& books,
                                                                 const HrQuery& query);

}  // namespace tavoro::db
