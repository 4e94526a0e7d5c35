#include "db/ai/unreviewed_changes.hpp"

#include <nlohmann/json.hpp>
#include <utility>

#include "changes/proposal_records.hpp"
#include "core/actor.hpp"
#include "core/result.hpp"
#include "db/base/store.hpp"

namespace tavoro::db {

core::Result<std::vector<std::string>> ai_unreviewed_changes(BooksContext& books) {
  const std::string user = core::ai_actor_id(books.session_actor ? &*books.session_actor : nullptr);
  const std::vector<RowMap> rows = TAVORO_TRY(query_all_rows(
      books.connection,
      "SELECT id,record FROM ai_changesets WHERE user_id=? AND auto=1 AND reviewed=0 AND "
      "status='applied' ORDER BY created_at,id",
      {user}));
  std::vector<std::string> ids;
  for (const RowMap& row : rows) {
    const std::string record = TAVORO_TRY(row_string(row, "record"));
    const auto stored = changes::read_stored_change(record);
    if (!stored) return std::unexpected(core::storage_error());
    if (stored->request.operations.empty()) continue;
    std::string id = TAVORO_TRY(row_string(row, "id"));
    ids.push_back(std::move(id));
  }
  return ids;
}

}  // namespace tavoro::db
