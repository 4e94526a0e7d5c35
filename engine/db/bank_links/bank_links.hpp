// What the books ask of the bank domain, below them: the statement lines matched
// to journal lines, what a reversal releases, and the signed-off reconciliations
// that hold the month-end close and later postings. The bank domain itself sits
// above the books (it posts through the journal); these reads and guards need
// only its tables, so the journal can call them without including it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/journal.hpp"
#include "core/json.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

inline constexpr std::string_view kSignedOffMatch =
    "This changes a signed-off bank match. Reopen it first";

// Whether a prepared or reviewed reconciliation still agrees with the live
// books takes the computing of reconciliations, which is the bank's, above the
// books. The bank implements this once and installs it when its methods are
// gathered (bank_bindings), before any call is served.
class SignedReconciliationCheck {
 public:
  // get_reconciliation's changedSinceSignOff for one reconciliation.
  virtual core::Result<bool> changed_since_sign_off(BooksContext& books,
                                                    std::string_view reconciliation_id) const = 0;

 protected:
  SignedReconciliationCheck() = default;
  SignedReconciliationCheck(const SignedReconciliationCheck&) = default;
  SignedReconciliationCheck& operator=(const SignedReconciliationCheck&) = default;
  ~SignedReconciliationCheck() = default;
};

// Kept for the life of the process; a later install replaces it.
void install_signed_reconciliation_check(const SignedReconciliationCheck& check);

// The installed check's answer; STORAGE_ERROR when nothing is installed, since
// the books alone cannot work the live figures out.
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

// Releasing a match group marks it unmatched, unticks it in draft
// reconciliations, returns its statement lines to the inbox and reverses its
// difference entry. The release itself is table work and lives here, where the
// journal's reversal can reach it; the two steps that need the books (posting
// the difference entry's reversal, running the categorisation rules) are handed
// in by the caller as this interface, which the journal implements once
// (journal_match_release) for every caller: its own reversals, the bank's
// unmatch methods and recategorising. Every call runs inside the caller's
// write, so a refusal at any step leaves everything as it was.
class MatchReleaseBooks {
 public:
  // Posts the reversal of a live difference entry, after its date passes the
  // lock date; the reversal's id.
  virtual core::Result<std::string> reverse_difference(BooksContext& books,
                                                       std::string_view entry_id) const = 0;
  // Runs the categorisation rules on exactly these waiting lines.
  virtual core::Status rerun_rules(BooksContext& books,
                                   const std::vector<std::string>& line_ids) const = 0;

 protected:
  MatchReleaseBooks() = default;
  MatchReleaseBooks(const MatchReleaseBooks&) = default;
  MatchReleaseBooks& operator=(const MatchReleaseBooks&) = default;
  ~MatchReleaseBooks() = default;
};

// Releases the group when it is confirmed (anything else is left alone) and
// appends its "unmatch" event: `detail` holds the caller's keys (lineId,
// entryId, lineNo), `reason` its note; `keep_difference` leaves the difference
// entry live. The signed-match guard runs first for every allocation at the
// group's date.
core::Status unmatch_group(BooksContext& books, const MatchReleaseBooks& release,
                           std::string_view group_id, const core::Json& detail,
                           const std::optional<std::string>& reason, bool keep_difference);

// The confirmed groups allocating the statement line, or the journal line,
// in id order.
core::Result<std::vector<std::string>> confirmed_groups_of_statement_line(BooksContext& books,
                                                                          std::string_view line_id);
core::Result<std::vector<std::string>> confirmed_groups_of_book_line(BooksContext& books,
                                                                     std::string_view entry_id,
                                                                     std::int64_t line_no);

// unmatch_group for every confirmed group of the (existing) statement line,
// each with the detail {lineId}; a line in none is left as it is.
core::Status release_statement_line(BooksContext& books, const MatchReleaseBooks& release,
                                    std::string_view line_id,
                                    const std::optional<std::string>& reason, bool keep_difference);

// Releases, inside the caller's write, every statement line that shares a
// confirmed group with a line of the reversed entry, each in all its groups.
// Lines posted from the entry (source import) keep their category as the
// suggestion; the others have theirs cleared and the rules run on them again.
core::Status unmatch_reversed_entry(BooksContext& books, const MatchReleaseBooks& release,
                                    const core::SealedEntry& reversed);

}  // namespace tavoro::db
