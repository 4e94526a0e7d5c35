#include "db/ai/unreviewed_changes.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <utility>

#include "changes/change_operation.hpp"
#include "changes/proposal_records.hpp"
#include "core/actor.hpp"
#include "core/dates.hpp"
#include "core/result.hpp"
#include "db/base/store.hpp"

namespace tavoro::db {
namespace {

// An operation without a date may touch any day; one with a date counts when
// the date lies within the given bounds (texts compared as dates).
bool operation_within(const core::Json& operation, const std::optional<std::string>& from,
                      const std::optional<std::string>& to) {
  const auto date = operation.find("date");
  if (date == operation.end() || !date->is_string()) return true;
  const std::string& day = date->get_ref<const std::string&>();
  return (!from || day >= *from) && (!to || day <= *to);
}

}  // namespace

core::Result<std::vector<std::string>> ai_unreviewed_changes(BooksContext& books,
                                                             const std::optional<std::string>& from,
                                                             const std::optional<std::string>& to) {
  if (from) TAVORO_TRY(core::parse_iso_date(*from));
  if (to) TAVORO_TRY(core::parse_iso_date(*to));
  if (from && to && *from > *to) {
    return std::unexpected(core::invalid_input("The period starts after it ends."));
  }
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
    const core::Json operations = changes::change_operations_to_value(stored->request.operations);
    if (!std::ranges::any_of(operations, [&](const core::Json& operation) {
          return operation_within(operation, from, to);
        })) {
      continue;
    }
    std::string id = TAVORO_TRY(row_string(row, "id"));
    ids.push_back(std::move(id));
  }
  return ids;
}

}  // namespace tavoro::db
