// The matched lines the journal reads, from the confirmed match groups.
#include <string>

#include "core/result.hpp"
#include "db/bank_links/bank_links.hpp"
#include "db/base/store.hpp"

namespace tavoro::db {

// Joins match_items to itself: b is the journal line's item, s the statement items of the same
// group. Where several statement lines qualify, the one whose item was stored first (lowest rowid)
// is returned.
core::Result<std::optional<std::string>> matched_statement_line(BooksContext& books,
                                                                std::string_view entry_id,
                                                                std::int64_t line_no,
                                                                std::string_view money_account_id) {
  const SqlValue found = TAVORO_TRY(query_scalar(
      books.connection,
      "SELECT s.statement_line_id FROM match_items b JOIN match_groups g ON g.id=b.group_id "
      "JOIN match_items s ON s.group_id=b.group_id AND s.statement_line_id IS NOT NULL "
      "JOIN statement_lines l ON l.id=s.statement_line_id "
      "WHERE b.entry_id=?1 AND b.line_no=?2 AND g.status='confirmed' AND l.money_account_id=?3 "
      "ORDER BY s.rowid LIMIT 1",
      {std::string(entry_id), line_no, std::string(money_account_id)}));
  // The query skips null line ids, so an empty result can only mean that no row was found.
  if (std::holds_alternative<std::monostate>(found)) return std::nullopt;
  const auto* line_id = std::get_if<std::string>(&found);
  // A value that is not text is reported as an error, not passed off as an unmatched line.
  if (line_id == nullptr) return std::unexpected(core::storage_error());
  return *line_id;
}

// A journal line split over two confirmed groups is selected twice, which is harmless under IN but
// would double rows in a plain join.
std::string_view matched_book_lines_sql() {
  return "SELECT m.entry_id,m.line_no FROM match_items m JOIN match_groups g ON g.id=m.group_id "
         "WHERE g.status='confirmed' AND m.entry_id IS NOT NULL";
}

}  // namespace tavoro::db
