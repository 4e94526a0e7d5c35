// The entry row selects and their fold. The lines are joined on the left so an
// entry whose lines were all removed outside the engine still comes back (with
// none) instead of vanishing from a chain check.
#include "db/books/journal/journal_rows.hpp"

#include <algorithm>
#include <limits>
#include <utility>

#include "core/entry_source.hpp"
#include "core/identifier.hpp"
#include "core/result.hpp"

namespace tavoro::db {

// The argument is a string literal put before each column name: "e." in the joins, "" where one
// table is read alone. The order must match EntryColumn, since rows are read by position.
#define TAVORO_ENTRY_COLUMNS(e)                                                       \
  e "id," e "seq," e "date," e "memo," e "source," e "source_ref," e "reverses_id," e \
    "claim_id," e "created_by_id," e "created_by_name," e "created_at," e "prev_hash," e "hash"
// The line number comes first, then the columns in the order of LineColumn, which starts counting
// at the account id.
#define TAVORO_LINE_COLUMNS(l)                                                        \
  l "line_no," l "account_id," l "amount," l "memo," l "contact_id," l "branch_id," l \
    "department_id," l "project_id"
// An entry with three lines gives three rows that repeat its columns; one without lines gives a
// single row whose line columns are null.
#define TAVORO_ENTRY_ROW_SELECT \
  "SELECT " TAVORO_ENTRY_COLUMNS("e.") "," TAVORO_LINE_COLUMNS("l.") " FROM entries e LEFT " \
  "JOIN entry_lines l ON l.entry_id=e.id"

const std::string_view kEntryRowsById = TAVORO_ENTRY_ROW_SELECT " WHERE e.id=?1 ORDER BY l.line_no";
// UNION drops duplicates, so an entry that is both named and the reversal of a named one comes
// back once.
const std::string_view kEntryRowsOfIds = TAVORO_ENTRY_ROW_SELECT
    " WHERE e.id IN (SELECT value FROM json_each(?1) UNION SELECT r.id FROM "
    "entries r WHERE r.reverses_id IN (SELECT value FROM json_each(?1)) "
    "AND r.reverses_id IS NOT NULL) ORDER BY e.seq,l.line_no";
// Dates are compared as text, which agrees with the calendar for four-digit years and padded
// months and days.
const std::string_view kEntryRowsInRange =
    TAVORO_ENTRY_ROW_SELECT " WHERE e.date>=?1 AND e.date<=?2 ORDER BY e.seq,l.line_no";
// The limit applies to entries before their lines are joined; on the joined rows, a limit of 1
// would keep just one line of an entry with three. CROSS JOIN makes SQLite read the chosen page
// first and look up its entries from there. The outer ORDER BY is needed because the order of a
// subquery does not carry over to the join.
const std::string_view kEntryRowsOfPage =
    "SELECT " TAVORO_ENTRY_COLUMNS("e.") "," TAVORO_LINE_COLUMNS(
        "l.") " FROM (SELECT id FROM entries WHERE date>=?1 AND date<=?2 ORDER BY seq DESC "
              "LIMIT ?3 OFFSET ?4) p CROSS JOIN entries e ON e.id=p.id LEFT JOIN entry_lines l "
              "ON l.entry_id=e.id ORDER BY e.seq DESC,l.line_no";
const std::string_view kEntryCountInRange =
    "SELECT count(*) FROM entries WHERE date>=?1 AND date<=?2";
const std::string_view kEntryRowsInSeqOrder = TAVORO_ENTRY_ROW_SELECT " ORDER BY e.seq,l.line_no";
const std::string_view kEntriesInStoredOrder =
    "SELECT " TAVORO_ENTRY_COLUMNS("") " FROM entries ORDER BY rowid";
const std::string_view kLinesInStoredOrder =
    "SELECT entry_id," TAVORO_LINE_COLUMNS("") " FROM entry_lines ORDER BY rowid";

#undef TAVORO_ENTRY_ROW_SELECT
#undef TAVORO_LINE_COLUMNS
#undef TAVORO_ENTRY_COLUMNS

namespace {

// Column positions of the entry's columns.
enum EntryColumn : int {
  // Counts from 0 in the order of TAVORO_ENTRY_COLUMNS; a column added to one must be added at the
  // same place in the other.
  kId,
  kSeq,
  kDate,
  kMemo,
  kSource,
  kSourceRef,
  kReversesId,
  kClaimId,
  kCreatedById,
  kCreatedByName,
  kCreatedAt,
  kPrevHash,
  kHash,
  kLineNo,  // the joined rows' line number; null when the entry has no line
};

// A line's columns after its first (the account id).
enum LineColumn : int {
  kAccountId,
  kAmount,
  kLineMemo,
  kContactId,
  kBranchId,
  kDepartmentId,
  kProjectId,
};

// kLineNo is 13, so the line's columns start at 14. Adding an entry column without moving the
// header's constant stops the build here.
static_assert(kJoinedLineColumn == kLineNo + 1);

// Assigns into the existing strings, so a fold reusing one entry allocates
// only when a text outgrows the one before it.
void assign_text(std::string& target, std::string_view text) {
  target.assign(text.data(), text.size());
}

// Null clears the target, so no text of the entry read before stays behind in a reused one.
void assign_optional(std::optional<std::string>& target, std::optional<std::string_view> text) {
  if (!text) {
    target.reset();
  } else if (target) {
    assign_text(*target, *text);
  } else {
    target.emplace(*text);
  }
}

core::Status read_optional(const ColumnRow& row, int column, std::optional<std::string>& target) {
  const std::optional<std::string_view> text = TAVORO_TRY(row.optional_text(column));
  assign_optional(target, text);
  return {};
}

core::Status read_text(const ColumnRow& row, int column, std::string& target) {
  const std::string_view text = TAVORO_TRY(row.text(column));
  assign_text(target, text);
  return {};
}

// core::check_identifier, with the common ASCII case decided without decoding.
bool is_identifier(std::string_view text) {
  // Printable ASCII runs from 0x20 to 0x7e. An empty text passes this test too, so emptiness is
  // checked separately below; a control character or a non-ASCII byte leads to the full check.
  const bool plain_ascii = std::ranges::all_of(text, [](char c) {
    return static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7f;
  });
  if (plain_ascii) return !text.empty() && text.size() <= core::kMaxIdentifierBytes;
  return core::check_identifier(text).has_value();
}

core::Status read_identifier(const ColumnRow& row, int column, std::string& target) {
  const std::string_view text = TAVORO_TRY(row.text(column));
  // Text that is no valid identifier is treated like a column that does not read.
  if (!is_identifier(text)) return std::unexpected(core::storage_error());
  assign_text(target, text);
  return {};
}

core::Status read_optional_identifier(const ColumnRow& row, int column,
                                      std::optional<std::string>& target) {
  const std::optional<std::string_view> text = TAVORO_TRY(row.optional_text(column));
  if (text && !is_identifier(*text)) return std::unexpected(core::storage_error());
  assign_optional(target, text);
  return {};
}

core::Result<std::uint32_t> read_seq(const ColumnRow& row) {
  const std::int64_t seq = TAVORO_TRY(row.integer(kSeq));
  // Checked before narrowing: 4294967296 would otherwise turn into seq 0.
  if (seq < 0 || seq > std::numeric_limits<std::uint32_t>::max()) {
    return std::unexpected(core::storage_error());
  }
  return static_cast<std::uint32_t>(seq);
}

// id and seq, which tell the rows of one entry from the next.
core::Status read_entry_key(const ColumnRow& row, JournalEntry& entry) {
  const std::string_view id = TAVORO_TRY(row.text(kId));
  assign_text(entry.meta.id, id);
  entry.meta.seq = TAVORO_TRY(read_seq(row));
  return {};
}

// The entry's columns after id, seq and prevHash.
core::Status read_entry_content(const ColumnRow& row, JournalEntry& entry) {
  // Stops at the first column that fails. In a reused entry the fields after it still hold the
  // previous entry's values, so such content must not be used.
  core::JournalDraft& draft = entry.draft;
  core::SealMetadata& meta = entry.meta;
  TAVORO_TRY(read_text(row, kDate, draft.date));
  TAVORO_TRY(read_text(row, kMemo, draft.memo));
  const std::string_view source_word = TAVORO_TRY(row.text(kSource));
  const auto source = core::parse_entry_source(source_word);
  if (!source) return std::unexpected(core::storage_error());
  draft.source = *source;
  TAVORO_TRY(read_optional(row, kSourceRef, draft.source_ref));
  TAVORO_TRY(read_optional(row, kReversesId, draft.reverses_id));
  TAVORO_TRY(read_text(row, kClaimId, meta.claim_id));
  TAVORO_TRY(read_optional(row, kCreatedById, meta.created_by_id));
  TAVORO_TRY(read_optional(row, kCreatedByName, meta.created_by_name));
  TAVORO_TRY(read_text(row, kCreatedAt, meta.created_at));
  return read_text(row, kHash, entry.hash);
}

}  // namespace

core::Status read_entry_columns(const ColumnRow& row, JournalEntry& entry) {
  TAVORO_TRY(read_entry_key(row, entry));
  TAVORO_TRY(read_text(row, kPrevHash, entry.meta.prev_hash));
  return read_entry_content(row, entry);
}

// The same reader serves both layouts: the amount is column 15 of a joined row (14 + 1) and column
// 3 of a stored line (2 + 1).
core::Status read_line_columns(const ColumnRow& row, int first_column, core::JournalLine& line) {
  TAVORO_TRY(read_identifier(row, first_column + kAccountId, line.account_id));
  line.amount = TAVORO_TRY(row.integer(first_column + kAmount));
  TAVORO_TRY(read_optional(row, first_column + kLineMemo, line.memo));
  TAVORO_TRY(read_optional_identifier(row, first_column + kContactId, line.contact_id));
  TAVORO_TRY(read_optional_identifier(row, first_column + kBranchId, line.dims.branch));
  TAVORO_TRY(read_optional_identifier(row, first_column + kDepartmentId, line.dims.department));
  return read_optional_identifier(row, first_column + kProjectId, line.dims.project);
}

EntryRowFold::EntryRowFold(Unreadable unreadable, FoldedEntryVisit visit)
    : unreadable_(unreadable), visit_(std::move(visit)) {}

// A change of id marks a new entry, so the rows of one entry must arrive together. With three
// lines, rows one to three fill the entry and the fourth row triggers its visit before starting
// the next.
core::Result<RowFlow> EntryRowFold::add(const ColumnRow& row) {
  const std::string_view id = TAVORO_TRY(row.text(kId));
  if (!has_current_ || id != current_.entry.meta.id) {
    if (has_current_) {
      const RowFlow flow = TAVORO_TRY(visit_current());
      // The new row is not read, and the visited entry stays current. Calling finish() after this
      // would visit it a second time.
      if (flow == RowFlow::Stop) return RowFlow::Stop;
    }
    TAVORO_TRY(start_entry(row));
  }
  // Once an entry is unreadable its remaining rows are passed over. A null line number is the row
  // of an entry without lines.
  if (current_.readable && !row.is_null(kLineNo)) TAVORO_TRY(add_line(row));
  return RowFlow::Continue;
}

// With no rows there is nothing to visit. A Stop from this last visit needs no handling, as no
// rows follow.
core::Status EntryRowFold::finish() {
  if (has_current_) TAVORO_TRY(visit_current());
  has_current_ = false;
  return {};
}

core::Status EntryRowFold::start_entry(const ColumnRow& row) {
  JournalEntry& entry = current_.entry;
  // A key that fails to read ends the fold even under Keep, because it does not pass through
  // tolerate().
  TAVORO_TRY(read_entry_key(row, entry));
  has_current_ = true;
  // Only the count restarts; the old lines stay in the vector so their strings can be reused.
  line_count_ = 0;
  current_.readable = true;
  // The link to the previous entry is read on its own, so that content which
  // no longer reads still leaves the chain check its link to compare.
  if (auto link = read_text(row, kPrevHash, entry.meta.prev_hash); !link) {
    entry.meta.prev_hash.clear();  // links to no entry
    return tolerate(std::move(link));
  }
  return tolerate(read_entry_content(row, entry));
}

core::Status EntryRowFold::add_line(const ColumnRow& row) {
  std::vector<core::JournalLine>& lines = current_.entry.draft.lines;
  // Grows the vector only when every slot kept from earlier entries is in use.
  if (line_count_ == lines.size()) lines.emplace_back();
  auto read = read_line_columns(row, kJoinedLineColumn, lines[line_count_]);
  if (!read) return tolerate(std::move(read));
  // Counted only after a full read, so a line that failed halfway is cut off when the entry is
  // visited.
  ++line_count_;
  return {};
}

core::Status EntryRowFold::tolerate(core::Status read) {
  // Success passes through in both modes. Under Keep a failure becomes a success that clears
  // `readable`, and the walk goes on.
  if (read || unreadable_ == Unreadable::Fail) return read;
  current_.readable = false;
  return {};
}

core::Result<RowFlow> EntryRowFold::visit_current() {
  // Cuts off slots left from a longer entry: after one with three lines, an entry with two would
  // otherwise show a stale third.
  current_.entry.draft.lines.resize(line_count_);
  return visit_(current_);
}

core::Status fold_entry_rows(BooksContext& books, std::string_view sql, SqlParams params,
                             EntryRowFold& fold) {
  // The query ends without error both when the rows run out and when a visit stops it. The flag
  // tells them apart, so finish() runs only in the first case.
  bool stopped = false;
  const auto add = [&](const ColumnRow& row) -> core::Result<RowFlow> {
    const RowFlow flow = TAVORO_TRY(fold.add(row));
    stopped = flow == RowFlow::Stop;
    return flow;
  };
  TAVORO_TRY(query_each_column_row(books.connection, sql, params, add));
  if (stopped) return {};
  return fold.finish();
}

}  // namespace tavoro::db
