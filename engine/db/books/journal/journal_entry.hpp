// Journal entries as the book keeps them: the draft a posting starts from, the
// sealed entry once stored, their JSON forms, and the readers of one entry by
// id. Entries are never changed; a reversal undoes one.
#pragma once

#include <string>
#include <string_view>

#include "core/error.hpp"
#include "core/journal.hpp"
#include "core/json.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

using EntryDraft = core::JournalDraft;
using JournalEntry = core::SealedEntry;

inline constexpr std::string_view kEntryNotFound = "Entry not found";
// prevHash of the first entry of a chain.
inline constexpr std::string_view kChainStartHash =
    "0000000000000000000000000000000000000000000000000000000000000000";

// A draft kept as JSON (a held journal, say): date, memo, lines and source
// required; members it does not know are ignored, here and in its lines and
// dims. The source is its word or an object whose one member is the word.
// Anything else is INVALID_INPUT core::kCheckFields.
core::Result<EntryDraft> read_entry_draft(const core::Json& value);

// date, memo, lines, source, sourceRef and reversesId (each left out when
// absent), id, seq, claimId, createdById and createdByName (null when absent),
// createdAt, prevHash, hash. Each line: dims (always, maybe {}), accountId,
// amount, then memo and contactId when present.
core::Json serialize_entry(const JournalEntry& entry);

// Whether the entry counts among its day's untagged postings
// (untagged_entry_days): not payroll's by source, with a line that has no
// branch, department or project.
bool counts_as_untagged(const EntryDraft& draft);

// The stored entry with its lines in order; an unknown id is INVALID_INPUT
// "Entry not found".
core::Result<JournalEntry> get_entry(BooksContext& books, std::string_view entry_id);

// Whether a reversal has taken the entry out; false for an unknown id.
core::Result<bool> entry_is_reversed(BooksContext& books, std::string_view entry_id);

// The entry's date once the lock allows changing what hangs on the entry
// (attachments, evidence): "Entry not found", or PERIOD_LOCKED.
core::Result<std::string> load_entry_date(BooksContext& books, std::string_view entry_id);

}  // namespace tavoro::db
