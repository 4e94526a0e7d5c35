// The signed-off reconciliations the journal and the month-end close ask about:
// a locked one freezes every change of its account dated on or before it.
#include <string>
#include <vector>

#include "core/result.hpp"
#include "db/bank_links/bank_links.hpp"
#include "db/base/store.hpp"

namespace tavoro::db {

// Goes from the newest as-at date back. With a reviewed one at 2024-03-31 that has changed and a
// locked one at 2024-02-29, the answer is 2024-02-29.
core::Result<std::optional<std::string>> reconciled_to(BooksContext& books,
                                                       std::string_view money_account_id) {
  struct Signed {
    std::string id;
    std::string as_at;
    bool locked = false;
  };
  std::vector<Signed> signed_ones;
  const auto rows = TAVORO_TRY(query_all_rows(
      books.connection,
      "SELECT id,as_at,status FROM reconciliations WHERE money_account_id=? AND status<>'draft' "
      "ORDER BY as_at DESC",
      {std::string(money_account_id)}));
  for (const RowMap& row : rows) {
    const auto* id = std::get_if<std::string>(&row.at("id"));
    const auto* as_at = std::get_if<std::string>(&row.at("as_at"));
    const auto* status = std::get_if<std::string>(&row.at("status"));
    // All three columns must be text; anything else ends the search with an error.
    if (id == nullptr || as_at == nullptr || status == nullptr) {
      return std::unexpected(core::storage_error());
    }
    signed_ones.push_back({*id, *as_at, *status == "locked"});
  }
  for (const Signed& one : signed_ones) {
    if (one.locked) return one.as_at;
    // Asked only for reconciliations that are not locked. A failed check is returned as an error,
    // not counted as a change.
    const bool changed = TAVORO_TRY(reconciliation_changed_since_sign_off(books, one.id));
    if (!changed) return one.as_at;
  }
  return std::nullopt;
}

// Dates compare as text, which works for year-month-day. A lock as at 2024-02-29 refuses
// 2024-02-10 and 2024-02-29 but lets 2024-03-01 pass; reconciliations that are signed but not
// locked refuse nothing.
core::Status check_signed_off_match(BooksContext& books, std::string_view account_id,
                                    std::string_view date) {
  const SqlValue found = TAVORO_TRY(query_scalar(
      books.connection,
      "SELECT id FROM reconciliations WHERE money_account_id=? AND as_at>=? AND status='locked' "
      "LIMIT 1",
      {std::string(account_id), std::string(date)}));
  if (std::holds_alternative<std::monostate>(found)) return {};
  return std::unexpected(core::invalid_input(kSignedOffMatch));
}

}  // namespace tavoro::db
