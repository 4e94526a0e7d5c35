// Releasing the statement lines matched to an entry that has just been reversed.
#include "core/result.hpp"
#include "db/bank_links/bank_links.hpp"
#include "db/base/store.hpp"

namespace tavoro::db {

core::Status unmatch_reversed_entry(BooksContext& books, const MatchReleaseBooks& release,
                                    const core::SealedEntry& reversed) {
  const std::vector<RowMap> rows = TAVORO_TRY(query_all_rows(
      books.connection,
      "SELECT s.statement_line_id AS id FROM match_items b "
      "JOIN match_groups g ON g.id=b.group_id AND g.status='confirmed' "
      "JOIN match_items s ON s.group_id=b.group_id AND s.statement_line_id IS NOT NULL "
      "WHERE b.entry_id=? GROUP BY s.statement_line_id ORDER BY MIN(s.rowid)",
      {reversed.meta.id}));
  std::vector<std::string> line_ids;
  for (const RowMap& row : rows) {
    const std::string_view id = TAVORO_TRY(row_str(row, "id"));
    line_ids.emplace_back(id);
  }
  for (const std::string& line_id : line_ids) {
    TAVORO_TRY(release_statement_line(books, release, line_id, "Entry reversed", false));
  }
  // A line posted from the entry was categorised by its own posting, which
  // stays its best guess; a line linked to someone else's entry is guessed
  // afresh.
  if (reversed.draft.source == core::EntrySource::Import || line_ids.empty()) return {};
  for (const std::string& line_id : line_ids) {
    TAVORO_TRY(sql_execute(books.connection,
                           "UPDATE statement_lines SET suggested_account_id=NULL,"
                           "suggestion_source=NULL WHERE id=?",
                           {line_id}));
  }
  return release.rerun_rules(books, line_ids);
}

}  // namespace tavoro::db
