// What the books ask of the bank domain, below them: the statement lines matched
// to journal lines, what a reversal releases, and the signed-off reconciliations
// that hold the month-end close and later postings. The bank domain itself sits
// above the books (it posts through the journal); these reads and guards need
// only its tables, so the journal can call them without including it.
// Until reconciliations land none is signed off, and a reversed entry keeps
// its matches.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/error.hpp"
#include "core/journal.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

inline constexpr std::string_view kSignedOffMatch =
    "This changes a signed-off bank match. Reopen it first";

// get_reconciliation's changedSinceSignOff for one reconciliation.
core::Result<bool> reconciliation_changed_since_sign_off(BooksContext& books,
                                                         std::string_view reconciliation_id);

// The as-at date of the account's newest non-draft reconciliation that still
// stands: a locked one at once, another one unless it changed since its
// sign-off. None when no reconciliation stands.
core::Result<std::optional<std::string>> reconciled_to(BooksContext& books,
                                                       std::string_view money_account_id);

// INVALID_INPUT kSignedOffMatch when a locked reconciliation of the account
// stands as at the date or later.
core::Status check_signed_off_match(BooksContext& books, std::string_view account_id,
                                    std::string_view date);

// The statement line of the money account in a confirmed match with the
// journal line (entry and line number); none when the line is unmatched.
core::Result<std::optional<std::string>> matched_statement_line(BooksContext& books,
                                                                std::string_view entry_id,
                                                                std::int64_t line_no,
                                                                std::string_view money_account_id);

// A statement of two columns, entry_id and line_no, that selects every
// journal line in a confirmed match, for a reader to use as a subquery; empty
// while nothing is matched.
std::string_view matched_book_lines_sql();

// Releases, inside the caller's write, the statement lines matched to the
// reversed entry.
core::Status unmatch_reversed_entry(BooksContext& books, const core::SealedEntry& reversed);

}  // namespace tavoro::db
