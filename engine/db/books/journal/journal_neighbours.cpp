// Stand-in: The journal's seams towards approvals, bank matching and stock.
#include "db/books/journal/journal_neighbours.hpp"

#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "db/base/schema_presence.hpp"
#include "db/base/store.hpp"

namespace tavoro::db {

core::Result<std::optional<ApprovalPolicyRef>> find_approval_policy(
    BooksContext&, std::string_view, core::Amount amount, const std::optional<std::string>&) {
  // Zero is accepted. The sign is checked even though no policy can match, so callers already meet
  // the refusal.
  if (amount < 0) return std::unexpected(core::invalid_input("Amount cannot be negative"));
  return std::nullopt;
}

core::Result<core::Json> hold_journal_for_approval(BooksContext&, const EntryDraft&) {
  return std::unexpected(core::approval_required());
}

core::Status SignedOffMatchCheck::check(BooksContext& books, std::string_view account_id,
                                        std::string_view date) {
  // Unset means not yet looked up. The answer, false included, is kept for the object's life, so
  // an object should not outlive the work it was made for.
  if (!has_reconciliations_) {
    has_reconciliations_ = TAVORO_TRY(book_has_table(books.connection, "reconciliations"));
  }
  if (!*has_reconciliations_) return {};
  // ISO dates compare correctly as text. A reconciliation locked as at 2024-03-31 blocks changes
  // dated 2024-03-31 or earlier, but not 2024-04-01.
  const SqlValue found = TAVORO_TRY(query_scalar(
      books.connection,
      "SELECT id FROM reconciliations WHERE money_account_id=? AND as_at>=? AND status='locked' "
      "LIMIT 1",
      {std::string(account_id), std::string(date)}));
  if (std::holds_alternative<std::monostate>(found)) return {};
  return std::unexpected(core::invalid_input(kSignedOffMatch));
}

core::Status check_signed_off_match(BooksContext& books, std::string_view account_id,
                                    std::string_view date) {
  // A new object per call repeats the table look-up; for many lines, share one
  // SignedOffMatchCheck.
  SignedOffMatchCheck check;
  return check.check(books, account_id, date);
}

core::Status reverse_entry_stock_moves(BooksContext&, const JournalEntry&, const JournalEntry&) {
  return {};
}

core::Status unmatch_reversed_entry(BooksContext&, const JournalEntry&) {
  return {};
}

}  // namespace tavoro::db
