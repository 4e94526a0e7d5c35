// Appending to the hash chain: the chain head, the insert of an entry and its
// lines (which also notes the entry in the write's sync claim), and the body a
// posting runs inside its write. Device sync appends received entries through
// the same head, seal and insert.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "core/error.hpp"
#include "core/journal.hpp"
#include "core/money.hpp"
#include "db/base/books_context.hpp"
#include "db/books/journal/journal_entry.hpp"

namespace tavoro::db {

struct JournalChainHead {
  std::uint32_t seq = 0;              // 0 for an empty journal
  std::string hash{kChainStartHash};  // 64 "0" for an empty journal
};

// The last entry's seq and hash; a stored seq outside 32 bits is STORAGE_ERROR.
core::Result<JournalChainHead> last_entry_seq_hash(BooksContext& books);

// Inserts the sealed entry and its lines (line_no from 1). When the open claim
// of the write is the entry's claim, the entry joins its list and may lower its
// earliest date.
core::Status insert_entry_rows(BooksContext& books, const JournalEntry& entry);

// The sum of the debits (positive amounts); INVALID_AMOUNT beyond the safe range.
core::Result<core::Amount> journal_debit_total(std::span<const core::JournalLine> lines);

// The most the debits of the entries that are not reversals may add up to:
// half the safe range, so that each of them can still be reversed and the
// debits of the whole journal stay inside the range.
inline constexpr core::Amount kMostJournalVolume = core::kMaxSafeAmount / 2;

// INVALID_AMOUNT "Amount must be a safe integer of minor units" when the
// draft's debits would take the journal past kMostJournalVolume.
core::Status check_journal_volume(BooksContext& books, const EntryDraft& draft);

// Numbers, seals, stores and audits the draft (journal.post); must run inside an
// open write. The checks of the entry writer come first; this only refuses what
// would break the chain or a later read (a date that is not a date, a contact
// that is not an identifier, the seal's own limits, and debits that would take
// the journal past kMostJournalVolume: INVALID_AMOUNT "Amount must be a safe
// integer of minor units").
core::Result<JournalEntry> journal_post(BooksContext& books, EntryDraft draft);
// The same after earlier postings of the write: `head` is the chain's head when
// known (read when not), and the new entry's once posted.
core::Result<JournalEntry> journal_post(BooksContext& books, EntryDraft draft,
                                        std::optional<JournalChainHead>& head);

}  // namespace tavoro::db
