// The owner's view of what device sync did not carry through: the open
// conflicts (with their dismissal) and the latest rejected changes. Both lists
// stay on this device.
#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "db/base/arg_readers.hpp"
#include "db/base/books_context.hpp"
#include "db/base/store.hpp"
#include "db/sync/sync.hpp"

namespace tavoro::db {
namespace {

// Serves both lists, since they share read_sync_list_limit. The refusal there spells the number
// out, so the two have to change together.
constexpr std::int64_t kMaxSyncListLimit = 1000;
constexpr std::size_t kMaxConflictIdBytes = 256;
// Used for an empty, an overlong and an unknown id alike, so the caller sees one answer for all
// three.
constexpr std::string_view kConflictNotFound = "Conflict not found";

// For columns that must hold text: a missing value becomes a storage error instead of an empty
// string that would look like data.
core::Result<std::string> required_text(const RowMap& row, std::string_view column) {
  const std::optional<std::string> text = TAVORO_TRY(row_text(row, column));
  if (!text) return std::unexpected(core::storage_error());
  return *text;
}

}  // namespace

// Absent values are written as null, so every key is present in every conflict. The order of the
// assignments is the order of the keys in the dumped text, which the list's test compares.
core::Json sync_conflict_json(const SyncConflict& conflict) {
  core::Json value = core::Json::object();
  value["id"] = conflict.id;
  value["at"] = conflict.at;
  value["kind"] = conflict.kind;
  value["doc"] = conflict.doc;
  value["action"] = conflict.action;
  value["winner"] = conflict.winner ? core::Json(*conflict.winner) : core::Json(nullptr);
  value["detail"] = conflict.detail;
  // A winner can be known by id alone, when doc_claims holds no row for it; then the device is
  // null as a whole. A known device without a stored name still shows its node, with a null name.
  if (conflict.winner_node) {
    value["winnerDevice"] = core::Json{
        {"node", *conflict.winner_node},
        {"name", conflict.winner_name ? core::Json(*conflict.winner_name) : core::Json(nullptr)}};
  } else {
    value["winnerDevice"] = nullptr;
  }
  return value;
}

core::Json sync_reject_json(const SyncReject& reject) {
  core::Json value = core::Json::object();
  value["at"] = reject.at;
  value["tbl"] = reject.tbl;
  value["op"] = reject.op;
  value["error"] = reject.error;
  return value;
}

core::Result<std::int64_t> read_sync_list_limit(const core::Json& argument) {
  // Null means the default. Zero is a valid limit and gives an empty list.
  if (argument.is_null()) return kDefaultSyncListLimit;
  const std::uint64_t limit = TAVORO_TRY(read_checked_int_arg(argument));
  // Compared while still unsigned, so a huge value is refused here. Cast first, it could turn
  // negative, and SQLite reads a negative LIMIT as no limit.
  if (limit > static_cast<std::uint64_t>(kMaxSyncListLimit)) {
    return std::unexpected(core::invalid_input("Read at most 1,000 sync conflicts at a time"));
  }
  return static_cast<std::int64_t>(limit);
}

core::Result<std::vector<SyncConflict>> list_sync_conflicts(BooksContext& ctx, std::int64_t limit) {
  // The left joins keep conflicts that have no winner or one without a claim row. In that case
  // d.node is NULL, the joined meta key is NULL too and matches nothing, so node and name both
  // come back empty.
  const std::vector<RowMap> rows = TAVORO_TRY(query_all_rows(
      ctx.connection,
      "SELECT c.id,c.at,c.kind,c.doc,c.action,c.winner,c.detail_json,d.node AS winner_node,"
      "m.value AS winner_name FROM sync_conflicts c LEFT JOIN doc_claims d ON d.id=c.winner "
      "LEFT JOIN meta m ON m.key=?||d.node WHERE c.dismissed=0 ORDER BY c.at DESC, c.id LIMIT ?",
      {std::string(kDeviceNamePrefix), limit}));
  std::vector<SyncConflict> conflicts;
  conflicts.reserve(rows.size());
  for (const RowMap& row : rows) {
    SyncConflict conflict;
    conflict.id = TAVORO_TRY(required_text(row, "id"));
    conflict.at = TAVORO_TRY(required_text(row, "at"));
    conflict.kind = TAVORO_TRY(required_text(row, "kind"));
    conflict.doc = TAVORO_TRY(required_text(row, "doc"));
    conflict.action = TAVORO_TRY(required_text(row, "action"));
    // These three may be NULL, so they are read with row_text and stay optional.
    conflict.winner = TAVORO_TRY(row_text(row, "winner"));
    conflict.winner_node = TAVORO_TRY(row_text(row, "winner_node"));
    conflict.winner_name = TAVORO_TRY(row_text(row, "winner_name"));
    const std::string detail = TAVORO_TRY(required_text(row, "detail_json"));
    // Parsing is told not to throw and marks bad text as discarded instead. One unreadable detail
    // fails the whole list.
    conflict.detail = core::Json::parse(detail, nullptr, false);
    if (conflict.detail.is_discarded()) return std::unexpected(core::storage_error());
    conflicts.push_back(std::move(conflict));
  }
  return conflicts;
}

core::Status dismiss_sync_conflict(BooksContext& ctx, std::string_view id) {
  if (id.empty() || id.size() > kMaxConflictIdBytes) {
    return std::unexpected(core::invalid_input(kConflictNotFound));
  }
  // The update does not ask whether the conflict is still open, so dismissing twice matches the
  // row again and succeeds; zero rows means the id is unknown. The row has to stay: conflicts are
  // inserted with OR IGNORE under a stable id, so a deleted one could come back as open.
  const std::int64_t changed = TAVORO_TRY(sql_execute(
      ctx.connection, "UPDATE sync_conflicts SET dismissed=1 WHERE id=?", {std::string(id)}));
  if (changed == 0) return std::unexpected(core::invalid_input(kConflictNotFound));
  return {};
}

core::Result<std::vector<SyncReject>> list_sync_rejects(BooksContext& ctx, std::int64_t limit) {
  // Newest is judged by the row id, the order of insertion, and not by the time in `at`.
  const std::vector<RowMap> rows = TAVORO_TRY(
      query_all_rows(ctx.connection,
                     "SELECT at,tbl,op,error FROM sync_rejects ORDER BY id DESC LIMIT ?", {limit}));
  std::vector<SyncReject> rejects;
  rejects.reserve(rows.size());
  for (const RowMap& row : rows) {
    SyncReject reject;
    reject.at = TAVORO_TRY(required_text(row, "at"));
    reject.tbl = TAVORO_TRY(required_text(row, "tbl"));
    reject.op = TAVORO_TRY(required_text(row, "op"));
    reject.error = TAVORO_TRY(required_text(row, "error"));
    rejects.push_back(std::move(reject));
  }
  return rejects;
}

}  // namespace tavoro::db
