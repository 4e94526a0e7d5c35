// The range reader and the chain walk. The walk first reads the journal as it
// lies on disk (entries and lines in stored order), which needs no look-up per
// entry; the joined read by key, the authority, runs only when that first walk
// meets anything out of the ordinary.
#include "db/books/journal/journal_range.hpp"

#include <limits>
#include <nlohmann/json.hpp>
#include <utility>

#include "core/result.hpp"
#include "db/books/journal/journal_rows.hpp"

namespace tavoro::db {
namespace {

// The chain's state between entries, and the checks each entry must pass.
class ChainWalk {
 public:
  // Why the entry breaks the chain, if it does; otherwise the walk moves past it.
  std::optional<std::string> step(const JournalEntry& entry, bool readable) {
    if (entry.meta.seq != expected_seq_) return "expected seq " + std::to_string(expected_seq_);
    if (entry.meta.prev_hash != previous_hash_) return "prevHash does not match previous entry";
    if (!readable || !core::journal_entry_hash_is(entry.draft, entry.meta, entry.hash, text_)) {
      return "content does not match hash";
    }
    previous_hash_ = entry.hash;
    ++expected_seq_;
    return std::nullopt;
  }

 private:
  std::uint64_t expected_seq_ = 1;
  std::string previous_hash_{kChainStartHash};
  std::string text_;  // the hashed text, its buffer kept from entry to entry
};

// The lines of `entry` that follow in stored order: they must name the entry
// and rise in line number. False when the run is not that.
core::Result<bool> take_stored_lines(RowCursor& lines, bool& has_line, JournalEntry& entry) {
  std::vector<core::JournalLine>& taken = entry.draft.lines;
  std::size_t count = 0;
  std::int64_t last_line_no = std::numeric_limits<std::int64_t>::min();
  while (has_line) {
    const ColumnRow& row = lines.row();
    const auto owner = row.text(0);
    if (!owner) return false;
    if (*owner != entry.meta.id) break;
    const auto line_no = row.integer(kLineNumberColumn);
    if (!line_no || *line_no <= last_line_no) return false;
    last_line_no = *line_no;
    if (count == taken.size()) taken.emplace_back();
    if (!read_line_columns(row, kStoredLineColumn, taken[count])) return false;
    ++count;
    has_line = TAVORO_TRY(lines.next());
  }
  taken.resize(count);
  return true;
}

// The walk over the journal as stored. True when the chain is sound (so the
// entries came in seq order) and every line was met in its entry's run, which
// makes each entry exactly what the joined read would give; false when
// anything is off (a break, an entry or line out of its place, a value that
// does not read), for the joined walk to judge.
core::Result<bool> chain_sound_as_stored(BooksContext& books, DerivedTally& tally) {
  RowCursor entries = TAVORO_TRY(RowCursor::open(books.connection, kEntriesInStoredOrder));
  RowCursor lines = TAVORO_TRY(RowCursor::open(books.connection, kLinesInStoredOrder));
  bool has_line = TAVORO_TRY(lines.next());
  ChainWalk walk;
  JournalEntry entry;
  for (;;) {
    const bool has_entry = TAVORO_TRY(entries.next());
    if (!has_entry) break;
    if (!read_entry_columns(entries.row(), entry)) return false;
    const bool lines_in_place = TAVORO_TRY(take_stored_lines(lines, has_line, entry));
    if (!lines_in_place) return false;
    if (walk.step(entry, true)) return false;
    tally.add_entry(entry);
  }
  return !has_line;
}

// The walk over the joined rows, entry by entry in seq order: the first break.
core::Result<std::optional<BookBreak>> first_break(BooksContext& books) {
  ChainWalk walk;
  std::optional<BookBreak> broken;
  EntryRowFold fold(EntryRowFold::Unreadable::Keep,
                    [&](FoldedEntry& folded) -> core::Result<RowFlow> {
                      auto reason = walk.step(folded.entry, folded.readable);
                      if (!reason) return RowFlow::Continue;
                      broken = BookBreak{folded.entry.meta.seq, std::move(*reason)};
                      return RowFlow::Stop;
                    });
  TAVORO_TRY(fold_entry_rows(books, kEntryRowsInSeqOrder, {}, fold));
  return broken;
}

}  // namespace

core::Result<std::vector<JournalEntry>> list_entries_in_range(
    BooksContext& books, const std::optional<std::string>& from,
    const std::optional<std::string>& to) {
  std::vector<JournalEntry> entries;
  EntryRowFold fold(EntryRowFold::Unreadable::Fail,
                    [&entries](FoldedEntry& folded) -> core::Result<RowFlow> {
                      entries.push_back(std::move(folded.entry));
                      return RowFlow::Continue;
                    });
  TAVORO_TRY(fold_entry_rows(
      books, kEntryRowsInRange,
      {from.value_or(std::string(kFirstBookDate)), to.value_or(std::string(kLastBookDate))}, fold));
  return entries;
}

core::Result<std::vector<JournalEntry>> list_entries_of_ids(BooksContext& books,
                                                            std::span<const std::string> ids) {
  std::vector<JournalEntry> entries;
  if (ids.empty()) return entries;
  EntryRowFold fold(EntryRowFold::Unreadable::Fail,
                    [&entries](FoldedEntry& folded) -> core::Result<RowFlow> {
                      entries.push_back(std::move(folded.entry));
                      return RowFlow::Continue;
                    });
  const core::Json list(std::vector<std::string>(ids.begin(), ids.end()));
  TAVORO_TRY(fold_entry_rows(books, kEntryRowsOfIds, {list.dump()}, fold));
  return entries;
}

core::Result<EntryPage> list_entry_page(BooksContext& books, const std::optional<std::string>& from,
                                        const std::optional<std::string>& to, std::uint32_t limit,
                                        std::uint64_t offset) {
  if (limit > kMaxEntryPage) {
    return std::unexpected(core::invalid_input("limit must be a whole number from 0 to 500"));
  }
  const std::string first = from.value_or(std::string(kFirstBookDate));
  const std::string last = to.value_or(std::string(kLastBookDate));
  EntryPage page;
  const SqlValue total =
      TAVORO_TRY(query_scalar(books.connection, kEntryCountInRange, {first, last}));
  const auto* count = std::get_if<std::int64_t>(&total);
  if (count == nullptr) return std::unexpected(core::storage_error());
  page.total = *count;
  if (limit == 0) return page;
  // The argument reader keeps an offset within 2^53 - 1.
  const auto skipped = static_cast<std::int64_t>(offset);
  EntryRowFold fold(EntryRowFold::Unreadable::Fail,
                    [&page](FoldedEntry& folded) -> core::Result<RowFlow> {
                      page.entries.push_back(std::move(folded.entry));
                      return RowFlow::Continue;
                    });
  TAVORO_TRY(fold_entry_rows(
      books, kEntryRowsOfPage,
      {SqlValue(first), SqlValue(last), SqlValue(std::int64_t{limit}), SqlValue(skipped)}, fold));
  return page;
}

core::Result<std::optional<BookBreak>> verify_chain(BooksContext& books) {
  const std::uint64_t key = TAVORO_TRY(derived_tally_key(books));
  DerivedTally tally(key);
  const bool sound = TAVORO_TRY(chain_sound_as_stored(books, tally));
  if (!sound) {
    std::optional<BookBreak> broken = TAVORO_TRY(first_break(books));
    if (broken) return broken;
  }
  const std::optional<RowMap> head = TAVORO_TRY(
      query_first_row(books.connection, "SELECT coalesce(max(seq),0) AS seq FROM entries"));
  std::int64_t head_seq = 0;
  if (head) head_seq = TAVORO_TRY(row_int(*head, "seq"));
  std::optional<BookBreak> missing =
      TAVORO_TRY(missing_newest_entries(books, static_cast<std::uint32_t>(head_seq)));
  if (missing) return missing;
  // The tally holds the journal only when the walk as stored ran to its end.
  if (sound) {
    const bool tallied = TAVORO_TRY(tally.matches_stored(books));
    if (tallied) return std::nullopt;
  }
  return first_derived_difference(books);
}

core::Json serialize_chain_result(const std::optional<BookBreak>& broken) {
  core::Json json = core::Json::object();
  json["ok"] = !broken;
  if (broken) {
    if (broken->seq) json["brokenAtSeq"] = *broken->seq;
    json["reason"] = broken->reason;
    for (const auto& [name, value] : broken->where.items()) json[name] = value;
  }
  return json;
}

}  // namespace tavoro::db
