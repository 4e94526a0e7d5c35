#include "db/ai/change_store.hpp"

#include <optional>
#include <string>

#include "core/actor.hpp"
#include "core/result.hpp"
#include "db/ai/text_within.hpp"
#include "db/base/store.hpp"
#include "db/base/write_transaction.hpp"

namespace tavoro::db {
namespace change_rows {

core::Result<std::string> acting_user(const BooksContext& books) {
  std::string user = core::ai_actor_id(books.session_actor ? &*books.session_actor : nullptr);
  TAVORO_TRY(require_text_within(user, kAiIdLimit));
  return user;
}

}  // namespace change_rows

core::Result<changes::StoredChange> load_stored_change(BooksContext& books,
                                                       std::string_view change_id,
                                                       std::string_view user_id) {
  const std::optional<RowMap> row = TAVORO_TRY(
      query_first_row(books.connection, "SELECT record FROM ai_changesets WHERE id=? AND user_id=?",
                      {std::string(change_id), std::string(user_id)}));
  if (!row) return std::unexpected(core::not_found(kChangeNotFound));
  const std::string_view text = TAVORO_TRY(row_str(*row, "record"));
  // The reader's own words describe the damage, not anything the caller sent.
  auto stored = changes::read_stored_change(text);
  if (!stored) return std::unexpected(core::storage_error());
  return std::move(*stored);
}

core::Status mark_change_failed(BooksContext& books, std::string_view change_id, bool& marked) {
  const std::string user = TAVORO_TRY(change_rows::acting_user(books));
  TAVORO_TRY(write_transaction(books, [&](BooksContext& inner) -> core::Status {
    // The status guard sits in the statement: a change decided meanwhile is
    // left as it is, and the number of rows changed tells nothing.
    TAVORO_TRY(sql_execute(inner.connection,
                           "UPDATE ai_changesets SET status='failed' WHERE id=? AND user_id=? "
                           "AND status IN ('proposed','stale')",
                           {std::string(change_id), user}));
    return {};
  }));
  marked = true;
  return {};
}

}  // namespace tavoro::db
