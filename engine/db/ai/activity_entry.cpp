/*
 * Joins a change record with the audit log to tell how the assistant's change was applied, and
 * writes the result as JSON. The change is loaded first, so a failure there ends the call before
 * the audit log is read.
 */
#include "db/ai/activity_entry.hpp"

#include <nlohmann/json.hpp>
#include <variant>

#include "core/result.hpp"
#include "db/ai/change_record.hpp"
#include "db/base/store.hpp"

namespace tavoro::db {

core::Result<AiActivityEntry> load_ai_activity_entry(BooksContext& books,
                                                     std::string_view change_id,
                                                     std::string_view user_id) {
  AiActivityEntry entry;
  entry.change = TAVORO_TRY(load_ai_change_record(books, change_id, user_id));
  entry.user_id = std::string(user_id);
  // Only the newest matching event counts: if it has no attribution, an older one is not looked
  // for.
  const SqlValue attribution = TAVORO_TRY(query_scalar(
      books.connection,
      "SELECT json_extract(detail,'$.attribution') FROM audit_log WHERE action='ai.change.apply' "
      "AND actor_id=? AND json_extract(detail,'$.changeId')=? ORDER BY id DESC LIMIT 1",
      {std::string(user_id), std::string(change_id)}));
  // A null or a number leaves the attribution empty instead of failing.
  if (const auto* text = std::get_if<std::string>(&attribution)) entry.attribution = *text;
  return entry;
}

core::Json ai_activity_entry_json(const AiActivityEntry& entry) {
  core::Json json = core::Json::object();
  // A default Json is null, so the member is present even without a value.
  json["attribution"] = entry.attribution ? core::Json(*entry.attribution) : core::Json();
  json["change"] = changes::serialize_ai_change_record(entry.change);
  json["receiptId"] = entry.change.receipt ? core::Json(entry.change.id) : core::Json();
  json["userId"] = entry.user_id;
  return json;
}

}  // namespace tavoro::db
