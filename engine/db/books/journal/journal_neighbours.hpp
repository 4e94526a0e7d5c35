// What the journal uses of subsystems that have not landed yet: the approval
// policy of a journal, the bank's signed-off matches and the release of matched
// statement lines, the stock moves of a reversed entry. Each answers the least
// its subsystem promises while that subsystem is missing; a read of one of its
// tables runs once the table is in the book.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/error.hpp"
#include "core/json.hpp"
#include "core/money.hpp"
#include "db/base/books_context.hpp"
#include "db/books/journal/journal_entry.hpp"

namespace tavoro::db {

inline constexpr std::string_view kSignedOffMatch =
    "This changes a signed-off bank match. Reopen it first";

// The approval policy that holds a document of `kind` for `amount` at `branch`.
// A negative amount is INVALID_INPUT "Amount cannot be negative". No policy
// can exist until the approvals subsystem lands, so the answer is none.
struct ApprovalPolicyRef {
  std::string id;
};
core::Result<std::optional<ApprovalPolicyRef>> find_approval_policy(
    BooksContext& books, std::string_view kind, core::Amount amount,
    const std::optional<std::string>& branch);

// Stores the draft as a held journal and submits it for approval, answering the
// held journal's record. Reached only when find_approval_policy names a policy;
// until the approvals subsystem lands it refuses with APPROVAL_REQUIRED.
core::Result<core::Json> hold_journal_for_approval(BooksContext& books, const EntryDraft& draft);

// INVALID_INPUT kSignedOffMatch when a signed-off reconciliation of the account
// stands as at the date or later. Whether the book has reconciliations yet is
// looked up once per check object, so a posting asks it once for all its lines.
class SignedOffMatchCheck {
 public:
  core::Status check(BooksContext& books, std::string_view account_id, std::string_view date);

 private:
  std::optional<bool> has_reconciliations_;
};

core::Status check_signed_off_match(BooksContext& books, std::string_view account_id,
                                    std::string_view date);

// Records, inside the caller's write, the stock moves that undo those the
// reversed entry carried. The stock ledger replaces this body when it lands;
// until then no entry carries stock moves.
core::Status reverse_entry_stock_moves(BooksContext& books, const JournalEntry& reversed,
                                       const JournalEntry& reversal);

// Releases the statement lines matched to the reversed entry. The bank matching
// replaces this body when it lands; until then nothing is matched.
core::Status unmatch_reversed_entry(BooksContext& books, const JournalEntry& reversed);

}  // namespace tavoro::db
