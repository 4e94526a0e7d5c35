#include "db/ai/actor.hpp"

#include <nlohmann/json.hpp>

#include "core/actor.hpp"
#include "core/result.hpp"
#include "db/ai/text_within.hpp"
#include "db/base/store.hpp"

namespace tavoro::db {

core::Result<std::string> ai_actor_id(const BooksContext& books) {
  std::string id = core::ai_actor_id(books.session_actor ? &*books.session_actor : nullptr);
  TAVORO_TRY(require_text_within(id, kAiIdLimit));
  return id;
}

core::Result<AiPrefs> load_ai_prefs(BooksContext& books) {
  const std::string user = TAVORO_TRY(ai_actor_id(books));
  const std::optional<RowMap> row = TAVORO_TRY(
      query_first_row(books.connection, "SELECT prefs FROM ai_prefs WHERE user_id=?", {user}));
  if (!row) return AiPrefs{};
  const std::string text = TAVORO_TRY(row_string(*row, "prefs"));
  const core::Json value = core::parse_json(text);
  auto prefs = core::read_record<AiPrefs>(value);
  if (!prefs) return std::unexpected(core::storage_error());
  return std::move(*prefs);
}

}  // namespace tavoro::db
