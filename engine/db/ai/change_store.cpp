/*
 * Keeps each assistant change as one row of ai_changesets and moves it through its statuses with
 * single SQL statements. A row starts as proposed, may become stale, applied or failed, and can
 * become undone only from applied. The writers first resolve the acting user and put that id in
 * the row or in the WHERE clause, so an update cannot touch another person's change. The request,
 * plan and undo list travel together as JSON text in the record column, which loading parses back.
 * Outcomes such as "already decided" are read from the row count or from a lookup, not from a
 * separate status check beforehand.
 */
#include "db/ai/change_store.hpp"

#include <algorithm>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "core/actor.hpp"
#include "core/result.hpp"
#include "db/ai/preview_run.hpp"
#include "db/ai/text_within.hpp"
#include "db/base/store.hpp"
#include "db/base/sync/sync_state.hpp"
#include "db/base/write_transaction.hpp"

namespace tavoro::db {
namespace {

// Turns a list of words into the text of one JSON array, so that the plan's kinds and its dedup
// keys each fit in a single column.
core::Result<std::string> change_list_json(const std::vector<std::string>& list) {
  return compact_json_text(core::Json(list));
}

}  // namespace

core::Result<std::string> acting_change_user(const BooksContext& books) {
  // A null pointer stands for "no session actor"; the id returned is then the fallback one, so the
  // result is usable as an owner either way.
  std::string user = core::ai_actor_id(books.session_actor ? &*books.session_actor : nullptr);
  // An id over the limit fails here, before it can be bound into a statement as an owner or as a
  // filter.
  TAVORO_TRY(require_text_within(user, kAiIdLimit));
  return user;
}

// The inverse of the enum-to-word lookup: the word's position in the table is the enum value, so a
// word at index 2 yields the status whose value is 2. The table and the enum must therefore keep
// the same order.
core::Result<changes::ChangeStatus> read_change_status(std::string_view word) {
  const auto found = std::ranges::find(changes::kChangeStatusWords, word);
  if (found == changes::kChangeStatusWords.end()) return std::unexpected(core::storage_error());
  return static_cast<changes::ChangeStatus>(found - changes::kChangeStatusWords.begin());
}

core::Result<std::optional<core::EngineError>> change_missing_here(BooksContext& books,
                                                                   std::string_view change_id) {
  const std::string user = TAVORO_TRY(acting_change_user(books));
  // The query filters by id alone, because the owner has to be compared afterwards to tell another
  // person's change from one that has no row.
  const std::optional<RowMap> row = TAVORO_TRY(query_first_row(
      books.connection, "SELECT user_id FROM ai_changesets WHERE id=?", {std::string(change_id)}));
  if (row) {
    const std::string_view owner = TAVORO_TRY(row_str(*row, "user_id"));
    if (owner == user) return std::optional<core::EngineError>();
    // Same answer as for an unknown id, so the caller does not learn that the change exists under
    // someone else.
    return core::not_found(kChangeNotFound);
  }
  // Reached only when no row has this id. A present sync state means the books are shared, which
  // selects the message about another device.
  const std::optional<SyncState> shared = TAVORO_TRY(read_sync_state(books));
  return core::not_found(shared ? kChangeOfAnotherDevice : kChangeNotFound);
}

core::Result<changes::StoredChange> load_stored_change(BooksContext& books,
                                                       std::string_view change_id,
                                                       std::string_view user_id) {
  // The owner is part of the filter, so a wrong id and a wrong user both end as no row and give
  // the same error.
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

core::Result<std::optional<std::string>> change_of_call(BooksContext& books,
                                                        std::string_view call_id) {
  return query_optional_text(books.connection, "SELECT id FROM ai_changesets WHERE call_id=?",
                             {std::string(call_id)});
}

// Everything that can fail while preparing the values comes before the INSERT, so an error there
// leaves no row behind.
core::Result<std::string> insert_change_row(BooksContext& books,
                                            const changes::AiChangeSave& request,
                                            const changes::Plan& plan,
                                            std::span<const std::string> undo_of) {
  std::string id = TAVORO_TRY(new_id(books));
  const std::string user = TAVORO_TRY(acting_change_user(books));
  const std::string now = TAVORO_TRY(clock_now_text(books));
  const std::string hash = TAVORO_TRY(preview_hash(plan));
  std::string record;
  // The span is copied into a vector because the stored change holds its own list of undone ids.
  changes::write_stored_change_json(
      record, changes::StoredChange{request, plan,
                                    std::vector<std::string>(undo_of.begin(), undo_of.end())});
  const std::string kinds = TAVORO_TRY(change_list_json(plan.kinds));
  const std::string dedup_keys = TAVORO_TRY(change_list_json(plan.dedup_keys));
  const std::string_view class_name =
      changes::kAiActionClassWords[static_cast<std::size_t>(plan.preview.action_class)];
  // Twelve values fill thirteen columns, since the status is a literal in the SQL. They must stay
  // in column order: after the call id, the next value bound is the class.
  TAVORO_TRY(sql_execute(
      books.connection,
      "INSERT INTO ai_changesets(id,user_id,thread_id,turn_id,call_id,status,class,kinds,tainted,"
      "dedup_keys,preview_hash,record,created_at) VALUES(?,?,?,?,?,'proposed',?,?,?,?,?,?,?)",
      {id, user, sql_optional_text(request.thread_id), sql_optional_text(request.turn_id),
       request.call_id, std::string(class_name), kinds, std::int64_t{plan.preview.tainted ? 1 : 0},
       dedup_keys, hash, record, now}));
  return id;
}

core::Status mark_change_applied(BooksContext& books, std::string_view change_id, bool automatic,
                                 std::string_view now) {
  const std::string user = TAVORO_TRY(acting_change_user(books));
  // The two flags are opposites: an automatic apply writes auto=1 and reviewed=0, a person's
  // decision auto=0 and reviewed=1. The user is bound twice, once as decided_by and once as the
  // owner filter.
  const std::int64_t changed = TAVORO_TRY(sql_execute(
      books.connection,
      "UPDATE ai_changesets SET status='applied',auto=?,reviewed=?,decided_at=?,decided_by=? "
      "WHERE id=? AND user_id=? AND status IN ('proposed','stale')",
      {std::int64_t{automatic ? 1 : 0}, std::int64_t{automatic ? 0 : 1}, std::string(now), user,
       std::string(change_id), user}));
  // Zero rows changed means the status guard or the owner filter did not match, so an unknown id
  // gets this error too.
  if (changed != 1) return std::unexpected(core::already_applied(kChangeAlreadyDecided));
  return {};
}

// The record and its hash are replaced in one statement, so the row never pairs a new plan with an
// old hash. The caller supplies a hash that belongs to the plan in `stored`.
core::Status mark_change_stale(BooksContext& books, std::string_view change_id,
                               const changes::StoredChange& stored, std::string_view hash) {
  const std::string user = TAVORO_TRY(acting_change_user(books));
  std::string record;
  changes::write_stored_change_json(record, stored);
  TAVORO_TRY(sql_execute(books.connection,
                         "UPDATE ai_changesets SET status='stale',preview_hash=?,record=? "
                         "WHERE id=? AND user_id=?",
                         {std::string(hash), record, std::string(change_id), user}));
  return {};
}

// Writes only the receipt column and leaves the status alone; the update does not look at how many
// rows matched.
core::Status store_change_receipt(BooksContext& books, std::string_view change_id,
                                  const changes::Applied& receipt) {
  const std::string user = TAVORO_TRY(acting_change_user(books));
  std::string text;
  changes::write_applied_json(text, receipt);
  TAVORO_TRY(sql_execute(books.connection,
                         "UPDATE ai_changesets SET receipt=? WHERE id=? AND user_id=?",
                         {text, std::string(change_id), user}));
  return {};
}

// Opens no transaction of its own, so treating the list as one unit is up to the caller. An id
// that is repeated or not applied matches no row and is passed over, and an empty list updates
// nothing.
core::Status mark_changes_undone(BooksContext& books, std::span<const std::string> change_ids) {
  const std::string user = TAVORO_TRY(acting_change_user(books));
  for (const std::string& id : change_ids) {
    TAVORO_TRY(sql_execute(
        books.connection,
        "UPDATE ai_changesets SET status='undone' WHERE id=? AND user_id=? AND status='applied'",
        {id, user}));
  }
  return {};
}

core::Status mark_change_failed(BooksContext& books, std::string_view change_id, bool& marked) {
  const std::string user = TAVORO_TRY(acting_change_user(books));
  TAVORO_TRY(write_transaction(books, [&](BooksContext& inner) -> core::Status {
    // The status guard sits in the statement: a change decided meanwhile is
    // left as it is, and the number of rows changed tells nothing.
    TAVORO_TRY(sql_execute(inner.connection,
                           "UPDATE ai_changesets SET status='failed' WHERE id=? AND user_id=? "
                           "AND status IN ('proposed','stale')",
                           {std::string(change_id), user}));
    return {};
  }));
  // Set only after the write transaction has returned without error; on an earlier failure the
  // caller's value stays untouched.
  marked = true;
  return {};
}

}  // namespace tavoro::db
