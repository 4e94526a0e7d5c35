// Book counts: one statement over the rows present in the book, whatever their
// sync standing; the invoices are counted by the sales ledger.
#include "db/books/reports/book_counts.hpp"

#include <nlohmann/json.hpp>
#include <string>

#include "core/result.hpp"
#include "db/base/store.hpp"
#include "db/sales_links/sales_links.hpp"

namespace tavoro::db {

core::Result<core::Json> book_counts(BooksContext& books, std::string_view today) {
  const std::optional<RowMap> row = TAVORO_TRY(
      query_first_row(books.connection,
                      "SELECT (SELECT COUNT(*) FROM entries) AS entries,"
                      "(SELECT COUNT(*) FROM statement_lines WHERE status='new') AS pending"));
  if (!row) return std::unexpected(core::storage_error());
  const InvoiceCounts invoices = TAVORO_TRY(invoice_counts(books, today));
  core::Json counts = core::Json::object();
  counts["entries"] = TAVORO_TRY(row_int(*row, "entries"));
  counts["pendingStatementLines"] = TAVORO_TRY(row_int(*row, "pending"));
  counts["unpaidInvoices"] = invoices.unpaid;
  counts["overdueInvoices"] = invoices.overdue;
  return counts;
}

}  // namespace tavoro::db
