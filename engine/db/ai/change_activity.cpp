/*
 * Reads stored assistant changes a page at a time and shapes them into the JSON the two activity
 * methods answer with. Both methods parse their argument, settle whose changes to list and call
 * the same pager, which first selects ids and owners and then loads each row in full under its
 * owner's id. A page's position is the creation time and id of its last row, so no state is kept
 * between calls. Attributions and member names are looked up in the audit log. A failing read ends
 * the whole answer with its error, so no partial page is returned.
 */
#include "db/ai/change_activity.hpp"

#include <nlohmann/json.hpp>
#include <utility>

#include "core/actor.hpp"
#include "core/arg_record.hpp"
#include "core/result.hpp"
#include "db/ai/assistant_gate.hpp"
#include "db/ai/change_record.hpp"
#include "db/ai/change_store.hpp"
#include "db/ai/text_within.hpp"
#include "db/base/method_binding.hpp"
#include "db/base/store.hpp"

namespace tavoro::db {
namespace {

constexpr std::size_t kCursorTimeLimit = 64;

constexpr std::string_view kOwnerName = "Owner";

core::Result<std::optional<std::string>> apply_attribution(BooksContext& books,
                                                           std::string_view change_id,
                                                           std::string_view user_id) {
  // The highest audit id wins when several rows match. The actor must match as well as the change
  // id, so an apply recorded for another user is not picked up. A value that is not text, such as
  // the NULL json_extract gives for a missing key, becomes nullopt instead of an error.
  const SqlValue value = TAVORO_TRY(query_scalar(
      books.connection,
      "SELECT json_extract(detail,'$.attribution') FROM audit_log WHERE action='ai.change.apply' "
      "AND actor_id=? AND json_extract(detail,'$.changeId')=? ORDER BY id DESC LIMIT 1",
      {std::string(user_id), std::string(change_id)}));
  if (const auto* text = std::get_if<std::string>(&value)) return *text;
  return std::nullopt;
}

core::Json cursor_value(const AiActivityCursor& cursor) {
  return core::Json{{"createdAt", cursor.created_at}, {"id", cursor.id}};
}

// The users who have changes, each under the newest name the audit log holds.
core::Result<core::Json> team_members(BooksContext& books) {
  // The list stops at 200 users in id order and takes no account of the page's user filter or
  // cursor.
  const std::vector<RowMap> rows = TAVORO_TRY(query_all_rows(
      books.connection,
      "SELECT m.user_id,(SELECT actor_name FROM audit_log WHERE actor_id=m.user_id AND "
      "actor_name IS NOT NULL ORDER BY id DESC LIMIT 1) AS name FROM (SELECT DISTINCT user_id "
      "FROM ai_changesets) m ORDER BY m.user_id LIMIT 200"));
  core::Json members = core::Json::array();
  for (const RowMap& row : rows) {
    std::string user = TAVORO_TRY(row_string(row, "user_id"));
    std::optional<std::string> name = TAVORO_TRY(row_text(row, "name"));
    // Without a recorded name the device owner shows as "Owner" and anyone else as their bare user
    // id, so a member's name is never null.
    if (!name) name = user == core::kDeviceOwnerId ? std::string(kOwnerName) : user;
    members.push_back(core::Json{{"userId", std::move(user)}, {"name", std::move(*name)}});
  }
  return members;
}

template <class Query>
core::Result<Query> activity_query(std::span<const core::Json> args) {
  return core::read_checked_record<Query>(argument_at(args, 0));
}

}  // namespace

core::Result<AiActivityEntry> ai_activity_entry(BooksContext& books, std::string_view change_id,
                                                std::string_view user_id) {
  AiActivityEntry entry;
  entry.change = TAVORO_TRY(load_ai_change_record(books, change_id, user_id));
  entry.user_id = std::string(user_id);
  entry.attribution = TAVORO_TRY(apply_attribution(books, change_id, user_id));
  // A receipt has no id of its own: it goes by the id of its change.
  if (entry.change.receipt) entry.receipt_id = std::string(change_id);
  return entry;
}

core::Result<AiActivityPage> ai_activity_page(BooksContext& books,
                                              const std::optional<std::string>& user,
                                              const std::optional<AiActivityCursor>& before,
                                              std::optional<std::uint16_t> limit) {
  const std::uint16_t size = limit.value_or(kActivityPageDefault);
  // An explicit 0 is refused, not read as the default, which applies only when the limit is
  // absent.
  if (size < 1 || size > kActivityPageMax) {
    return std::unexpected(core::invalid_input(kActivityPageSize));
  }
  // The condition that is always true lets each filter below be appended with AND, whichever of
  // them are present.
  std::string sql = "SELECT id,user_id,created_at FROM ai_changesets WHERE 1=1";
  std::vector<SqlValue> params;
  if (user) {
    sql += " AND user_id=?";
    params.emplace_back(*user);
  }
  if (before) {
    TAVORO_TRY(require_text_within(before->created_at, kCursorTimeLimit));
    TAVORO_TRY(require_text_within(before->id, kAiIdLimit));
    // This follows the sort order exactly, with the time bound twice for its two placeholders.
    // After a cursor (T, "b"), the row (T, "a") and rows older than T qualify, while (T, "b") and
    // (T, "c") do not, so ties are neither repeated nor skipped.
    sql += " AND (created_at<? OR (created_at=? AND id<?))";
    params.emplace_back(before->created_at);
    params.emplace_back(before->created_at);
    params.emplace_back(before->id);
  }
  // One row past the page tells whether another page follows.
  sql += " ORDER BY created_at DESC,id DESC LIMIT ?";
  params.emplace_back(std::int64_t{size} + 1);
  const std::vector<RowMap> rows = TAVORO_TRY(query_all_rows(books.connection, sql, params));

  AiActivityPage page;
  // The extra row is only counted, never loaded.
  for (std::size_t i = 0; i < rows.size() && i < size; ++i) {
    const std::string_view id = TAVORO_TRY(row_str(rows[i], "id"));
    const std::string_view owner = TAVORO_TRY(row_str(rows[i], "user_id"));
    AiActivityEntry entry = TAVORO_TRY(ai_activity_entry(books, id, owner));
    page.rows.push_back(std::move(entry));
  }
  if (rows.size() > size) {
    // The size is at least 1, so a last row exists here. The cursor names the last row shown, not
    // the extra one: the next query takes strictly older rows, so the extra row comes first there.
    const changes::AiChangeRecord& last = page.rows.back().change;
    page.next = AiActivityCursor{last.created_at, last.id};
  }
  return page;
}

core::Json activity_entry_value(const AiActivityEntry& entry) {
  core::Json value = core::Json::object();
  value["change"] = changes::serialize_ai_change_record(entry.change);
  value["userId"] = entry.user_id;
  // Absent values are written as null, so the keys are present in every row.
  value["attribution"] = entry.attribution ? core::Json(*entry.attribution) : core::Json();
  value["receiptId"] = entry.receipt_id ? core::Json(*entry.receipt_id) : core::Json();
  return value;
}

core::Json activity_page_value(const AiActivityPage& page) {
  core::Json rows = core::Json::array();
  for (const AiActivityEntry& entry : page.rows) rows.push_back(activity_entry_value(entry));
  core::Json value = core::Json::object();
  value["rows"] = std::move(rows);
  value["next"] = page.next ? cursor_value(*page.next) : core::Json();
  return value;
}

core::Result<core::Json> ai_activity_method(BooksContext& books, std::span<const core::Json> args) {
  const auto query = TAVORO_TRY(activity_query<AiActivityQuery>(args));
  // The user comes from the books' own state. The query record has no user field, so a caller
  // cannot ask for another person's changes here.
  const std::string user = TAVORO_TRY(acting_change_user(books));
  const AiActivityPage page = TAVORO_TRY(ai_activity_page(books, user, query.before, query.limit));
  return activity_page_value(page);
}

core::Result<core::Json> ai_team_activity_method(BooksContext& books,
                                                 std::span<const core::Json> args) {
  const auto query = TAVORO_TRY(activity_query<AiTeamActivityQuery>(args));
  TAVORO_TRY(ai_require_permission(books, "team.manage"));
  // An absent user id means everyone, but a blank one is refused and does not widen the page to
  // all users.
  if (query.user_id) TAVORO_TRY(require_text_within(*query.user_id, kAiIdLimit));
  const AiActivityPage page =
      TAVORO_TRY(ai_activity_page(books, query.user_id, query.before, query.limit));
  core::Json value = activity_page_value(page);
  value["members"] = TAVORO_TRY(team_members(books));
  return value;
}

}  // namespace tavoro::db
