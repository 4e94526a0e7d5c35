// The entry writer: the one road every posting of the book takes into the
// journal. It applies the posting rules in a fixed order (reversal shape,
// dimensions and branch scope, the lock and signed-off bank matches, the ledger
// rules, the opening-balance date) and then seals and stores the entry inside a
// write. The rules are also offered one by one so documents can be refused
// before they build their entries.
#pragma once

#include <span>
#include <string_view>

#include <optional>
#include <string>
#include <vector>

#include "core/error.hpp"
#include "core/journal.hpp"
#include "core/money.hpp"
#include "db/approvals/document_dims.hpp"
#include "db/base/books_context.hpp"
#include "db/books/company/company.hpp"
#include "db/books/journal/journal_entry.hpp"
#include "db/books/journal/journal_post.hpp"

namespace tavoro::db {

// What postings made one after another in one write share: the facts none of
// them changes, read at the first posting that needs each (the company record
// with the lock in force, the accounts named so far, the default branch) and
// the chain's head, which each posting moves on. Good only while nothing but
// those postings writes between them.
struct PostingFacts {
  DocumentBranchDefault branch_default;
  std::optional<std::optional<Company>> company;
  std::optional<std::string> lock;
  std::vector<core::PostingAccount> accounts;
  std::vector<std::string> missing_accounts;  // named but not in the chart
  std::optional<JournalChainHead> head;
  // Set when the postings carry what the books held as they started
  // (post_opening_day_entry): the day before the start, the opening balances'
  // day, is open to them too.
  bool opening_day = false;
};

inline constexpr std::string_view kReversalMustNegate =
    "A reversal must negate every original journal line";
inline constexpr std::string_view kReversalKeepsDimensions =
    "Reversals keep the original branch, department and project";
inline constexpr std::string_view kWalletOpensBelowZero =
    "A mobile money wallet can't be overdrawn, so its opening balance can't be below zero";

// Checks the draft and posts it in a write of its own (a nested level when a
// write is open, sharing its sync claim). Nothing is written on a refusal.
core::Result<JournalEntry> post_entry(BooksContext& books, EntryDraft draft);

// post_entry for a draft that check_reversal_lines has already checked and
// completed (its caller needed the completed lines first): the remaining rules,
// then the write. Nothing is written on a refusal.
core::Result<JournalEntry> post_checked_entry(BooksContext& books, EntryDraft draft);

// post_entry, except that a manual draft first meets the "journal" approval
// policy for its debit total: when one applies, APPROVAL_REQUIRED and nothing
// is written. Other sources are never held.
core::Result<JournalEntry> post_entry_with_approval(BooksContext& books, EntryDraft draft);

// The lock (PERIOD_LOCKED), then signed-off bank matches of the account, for a
// posting to the account on the date.
core::Status check_posting_allowed(BooksContext& books, std::string_view account_id,
                                   std::string_view date);

// A reversal must negate the reversed entry line by line (same account and
// contact, the amount negated) and keep its dimensions; a line that names none
// takes them. Every line's dimensions are checked; a draft that reverses
// nothing has them completed (the default branch); a member limited to some
// branches may use only theirs.
core::Status check_reversal_lines(BooksContext& books, EntryDraft& draft);
core::Status check_reversal_lines(BooksContext& books, EntryDraft& draft, PostingFacts& facts);

// post_checked_entry's rules and store, in the write the caller holds (no level
// of its own: a refusal leaves the caller's write to undo), sharing `facts`.
core::Result<JournalEntry> post_checked_in_write(BooksContext& books, PostingFacts& facts,
                                                 EntryDraft draft);

// check_reversal_lines and post_checked_in_write, in the write the caller
// holds, sharing `facts` with the postings before it in that write: how a
// caller posting many entries in one write (an import, a run of statement
// lines) reads what does not depend on the entry once.
core::Result<JournalEntry> post_draft_in_write(BooksContext& books, PostingFacts& facts,
                                               EntryDraft draft);

// post_entry for a balance brought across from another system as a document
// (an invoice or bill still open when the books started): it may be dated the
// day before the books start, with the opening balances.
core::Result<JournalEntry> post_opening_day_entry(BooksContext& books, EntryDraft draft);

// Checks and posts every draft, in order, in one write: the first refusal is
// returned and nothing is written. What does not depend on the entry is read
// once for all of them; each entry has its own audit row, and all share the
// write's one sync claim.
core::Result<std::vector<JournalEntry>> post_entries(BooksContext& books,
                                                     std::vector<EntryDraft> drafts);

}  // namespace tavoro::db
