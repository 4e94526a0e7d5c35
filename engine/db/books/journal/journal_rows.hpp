// Reading entries back from the rows of an entry and its lines: the selects
// every reader shares, the readers of an entry's columns and of a line's, and
// the fold that turns the joined rows of each entry (one row per line, in seq
// and line order) into one JournalEntry as they stream past, so a walk over the
// whole journal holds one entry at a time.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

#include "core/error.hpp"
#include "core/journal.hpp"
#include "db/base/store.hpp"
#include "db/books/journal/journal_entry.hpp"

namespace tavoro::db {

// The joined rows of one entry by id (?1).
extern const std::string_view kEntryRowsById;
// The joined rows of the entries whose id, or the id of the entry they reverse,
// is one of the JSON list ?1, in seq order: each found through its key.
extern const std::string_view kEntryRowsOfIds;
// The joined rows of the entries dated from ?1 to ?2, in seq order.
extern const std::string_view kEntryRowsInRange;
// The joined rows of one page of the entries dated from ?1 to ?2, newest (highest
// seq) first: ?4 entries skipped, at most ?3 kept. The page is chosen from the
// entries alone, so only its own lines are read.
extern const std::string_view kEntryRowsOfPage;
// The number of entries dated from ?1 to ?2.
extern const std::string_view kEntryCountInRange;
// The joined rows of every entry in seq order. The plan walks the seq index
// and each entry's lines by key, so nothing is sorted or held aside.
extern const std::string_view kEntryRowsInSeqOrder;
// Every entry alone in the order it was stored (which is seq order unless the
// file was changed), with the columns the joined rows start with.
extern const std::string_view kEntriesInStoredOrder;
// Every line in the order it was stored: its entry's id, then kLineNumberColumn
// and the line's columns from kStoredLineColumn.
extern const std::string_view kLinesInStoredOrder;
inline constexpr int kLineNumberColumn = 1;
inline constexpr int kStoredLineColumn = 2;
// Where the line's columns start in the joined rows.
inline constexpr int kJoinedLineColumn = 14;

// The entry's columns of a row (the first 13 of the selects above).
core::Status read_entry_columns(const ColumnRow& row, JournalEntry& entry);
// A line's columns, from account id to project, starting at `first_column`.
core::Status read_line_columns(const ColumnRow& row, int first_column, core::JournalLine& line);

// One entry as read. An entry whose content does not read (a source word the
// engine does not know, a type SQLite was made to store in a column) is kept
// with `readable` false when the fold tolerates it; its id and seq always read.
struct FoldedEntry {
  JournalEntry entry;
  bool readable = true;
};

using FoldedEntryVisit = std::function<core::Result<RowFlow>(FoldedEntry& folded)>;

class EntryRowFold {
 public:
  enum class Unreadable { Fail, Keep };

  EntryRowFold(Unreadable unreadable, FoldedEntryVisit visit);

  // A joined row; when it starts a new entry the one before is complete and
  // visited first.
  core::Result<RowFlow> add(const ColumnRow& row);
  // Visits the last entry; call once the rows are done (unless a visit stopped).
  core::Status finish();

 private:
  core::Status start_entry(const ColumnRow& row);
  core::Status add_line(const ColumnRow& row);
  core::Result<RowFlow> visit_current();
  // A read failure ends the fold, or marks the entry unreadable when tolerated.
  core::Status tolerate(core::Status read);

  Unreadable unreadable_;
  FoldedEntryVisit visit_;
  FoldedEntry current_;
  bool has_current_ = false;
  std::size_t line_count_ = 0;
};

// Runs one of the joined selects through the fold.
core::Status fold_entry_rows(BooksContext& books, std::string_view sql, SqlParams params,
                             EntryRowFold& fold);

}  // namespace tavoro::db
