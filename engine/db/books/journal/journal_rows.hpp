// Reading entries back from the joined rows of an entry and its lines (one row
// per line, in seq and line order): the selects every reader shares, and the
// fold that turns the rows of each entry into one JournalEntry as they stream
// past, so a walk over the whole journal holds one entry at a time.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

#include "core/error.hpp"
#include "db/books/journal/journal_entry.hpp"
#include "db/store.hpp"

namespace tavoro::db {

// The rows of one entry by id (?1).
extern const std::string_view kEntryRowsById;
// The rows of the entries dated from ?1 to ?2, in seq order.
extern const std::string_view kEntryRowsInRange;
// The rows of every entry in seq order. The plan walks the seq index and each
// entry's lines by key, so nothing is sorted or held aside.
extern const std::string_view kEntryRowsInSeqOrder;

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

  // A row of the selects above; when it starts a new entry the one before is
  // complete and visited first.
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

// Runs one of the selects through the fold.
core::Status fold_entry_rows(BooksContext& books, std::string_view sql, SqlParams params,
                             EntryRowFold& fold);

}  // namespace tavoro::db
