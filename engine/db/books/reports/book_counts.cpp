// Book counts: one statement over the rows present in the book, whatever their
// sync standing. Invoices arrive with sales; a book without their table has
// none to count.
#include "db/books/reports/book_counts.hpp"

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/result.hpp"
#include "db/base/schema_presence.hpp"
#include "db/base/store.hpp"

namespace tavoro::db {

core::Result<core::Json> book_counts(BooksContext& books, std::string_view today) {
  std::string sql =
      "SELECT (SELECT COUNT(*) FROM entries) AS entries,"
      "(SELECT COUNT(*) FROM statement_lines WHERE status='new') AS pending,";
  std::vector<SqlValue> params;
  const bool has_invoices = TAVORO_TRY(book_has_table(books.connection, "invoices"));
  if (has_invoices) {
    sql +=
        "(SELECT COUNT(*) FROM invoices WHERE status IN ('issued','partially_paid')) AS unpaid,"
        "(SELECT COUNT(*) FROM invoices WHERE status IN ('issued','partially_paid') "
        "AND due_date<?) AS overdue";
    params.emplace_back(std::string(today));
  } else {
    sql += "0 AS unpaid,0 AS overdue";
  }
  const std::optional<RowMap> row = TAVORO_TRY(query_first_row(books.connection, sql, params));
  if (!row) return std::unexpected(core::storage_error());
  core::Json counts = core::Json::object();
  counts["entries"] = TAVORO_TRY(row_int(*row, "entries"));
  counts["pendingStatementLines"] = TAVORO_TRY(row_int(*row, "pending"));
  counts["unpaidInvoices"] = TAVORO_TRY(row_int(*row, "unpaid"));
  counts["overdueInvoices"] = TAVORO_TRY(row_int(*row, "overdue"));
  return counts;
}

}  // namespace tavoro::db
