// Undoing an entry: the reversing entry that negates it line by line, posted
// through the entry writer under a sync claim of action "reverse"; and the
// guard of the manual road, which sends the user to the document that owns an
// entry instead of reversing it behind that document's back.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/error.hpp"
#include "db/bank_links/bank_links.hpp"
#include "db/base/books_context.hpp"
#include "db/books/journal/journal_entry.hpp"

namespace tavoro::db {

inline constexpr std::string_view kAlreadyReversed = "This entry has already been reversed";
inline constexpr std::string_view kReversalOfReversal =
    "This entry is itself a reversal and cannot be reversed";

// Posts the reversal of the entry, dated `date` or else the entry's own date,
// in a write of its own (nested when one is open). "Entry not found",
// kAlreadyReversed, kReversalOfReversal, a date that is not a date, and every
// refusal of the entry writer.
core::Result<JournalEntry> reverse_entry(BooksContext& books, std::string_view entry_id,
                                         const std::optional<std::string>& date);

// reverse_entry for an entry nothing but the journal owns; an entry of a
// request, an asset, payroll, a purchase or sales document, or stock moves is
// refused with a sentence naming where to undo it.
core::Result<JournalEntry> guard_manual_reversal(BooksContext& books, std::string_view entry_id,
                                                 const std::optional<std::string>& date);

// What releasing a match group asks of the books: the difference entry's
// reversal through the entry writer and a fresh run of the rules.
const MatchReleaseBooks& journal_match_release();

// The text's words (split at runs of Unicode white space) joined by single
// spaces; white space only gives the empty text.
std::string collapse_spaces(std::string_view text);

}  // namespace tavoro::db
