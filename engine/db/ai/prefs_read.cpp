/*
 * Looks up the acting person's id, reads that person's row and parses its JSON text into a record,
 * with a failed step ending the load.
 */
#include "db/ai/prefs_read.hpp"

#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "db/ai/actor.hpp"
#include "db/base/store.hpp"

namespace tavoro::db {

core::Result<AiPrefs> load_ai_prefs(BooksContext& books) {
  const std::string user = TAVORO_TRY(ai_actor_id(books));
  const std::optional<RowMap> row = TAVORO_TRY(
      query_first_row(books.connection, "SELECT prefs FROM ai_prefs WHERE user_id=?", {user}));
  if (!row) return AiPrefs{};
  const std::string text = TAVORO_TRY(row_string(*row, "prefs"));
  auto prefs = core::read_record<AiPrefs>(core::parse_json(text));
  // The reader's own error is dropped, so callers cannot tell which field failed.
  if (!prefs) return std::unexpected(core::storage_error());
  return std::move(*prefs);
}

}  // namespace tavoro::db
