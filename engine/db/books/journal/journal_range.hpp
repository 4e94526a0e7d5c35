// Reading the journal back: the entries dated in a range, in posting order,
// and the walk of the whole hash chain that tells whether any stored entry,
// line or position was changed. The walk streams the journal one entry at a
// time, so its memory does not grow with the book.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/books_context.hpp"
#include "db/books/journal/derived_tables.hpp"
#include "db/books/journal/journal_entry.hpp"

namespace tavoro::db {

// Absent bounds are the first and last dates the engine knows.
inline constexpr std::string_view kFirstBookDate = "0100-01-01";
inline constexpr std::string_view kLastBookDate = "9999-12-31";

// The entries dated from `from` to `to` (both inclusive) with their lines, in
// seq order and lines in line order; a row that does not read is STORAGE_ERROR.
core::Result<std::vector<JournalEntry>> list_entries_in_range(
    BooksContext& books, const std::optional<std::string>& from,
    const std::optional<std::string>& to);

// The entries of those ids and the entries that reverse them, with their
// lines, in seq order: what a change touched, read by key whatever the size of
// the journal. An id no entry has finds nothing.
core::Result<std::vector<JournalEntry>> list_entries_of_ids(BooksContext& books,
                                                            std::span<const std::string> ids);

// The largest page list_entry_page gives.
inline constexpr std::uint32_t kMaxEntryPage = 500;

struct EntryPage {
  std::vector<JournalEntry> entries;  // newest (highest seq) first
  std::int64_t total = 0;             // every entry of the period
};

// One page of the entries dated from `from` to `to` (absent bounds as above),
// newest first: `offset` entries skipped, at most `limit` kept, each with its
// lines in line order; `total` counts the period's entries, so a list can say
// how many are left without reading them. A limit above kMaxEntryPage is
// INVALID_INPUT "limit must be a whole number from 0 to 500".
core::Result<EntryPage> list_entry_page(BooksContext& books, const std::optional<std::string>& from,
                                        const std::optional<std::string>& to, std::uint32_t limit,
                                        std::uint64_t offset);

// The first break of the chain, or none when it is sound (also when empty):
// walking in seq order, the n-th entry must have seq n ("expected seq n"), the
// previous entry's hash as prevHash ("prevHash does not match previous entry")
// and a hash that its stored content gives again ("content does not match
// hash"; also for content that no longer reads); its seq is the one stored on
// the entry where the walk stopped. A sound chain must then reach the last
// entry the device event chain records ("expected seq" the first missing, with
// `lastRecordedSeq`), and the derived tables must be what its lines give (see
// derived_tables.hpp).
core::Result<std::optional<BookBreak>> verify_chain(BooksContext& books);

// {"ok": true}, or {"ok": false, "brokenAtSeq", "reason"} and the members that
// place a derived table's difference; `brokenAtSeq` is left out when no entry
// stands behind the difference (a stored row that no line gives).
core::Json serialize_chain_result(const std::optional<BookBreak>& broken);

}  // namespace tavoro::db
