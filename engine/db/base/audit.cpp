// Writing audit events: the actor's block and those of whoever the domains have
// switched in beside it, the actor columns, the host clock's time.
#include "db/base/audit.hpp"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/result.hpp"
#include "db/base/books_context.hpp"
#include "db/base/device_events.hpp"
#include "db/base/store.hpp"

namespace tavoro::db {
namespace {

// Who the row's actor columns name; all three stay empty when there is neither a session actor nor
// a co-actor.
struct ActorColumns {
  std::optional<std::string> id;
  std::optional<std::string> name;
  std::optional<std::string> via;
};

// Asks each filled domain slot for its co-actor, in slot order. That order matters, since
// actor_columns takes the first one found when there is no session actor.
std::vector<AuditCoActor> co_actors(const BooksContext& ctx) {
  std::vector<AuditCoActor> found;
  for (std::size_t i = 0; i < ctx.domain_states.size(); ++i) {
    const DomainStateHooks* hooks = ctx.domain_states.hooks_at(i);
    if (hooks == nullptr) continue;
    if (std::optional<AuditCoActor> co_actor = hooks->audit_co_actor()) {
      found.push_back(std::move(*co_actor));
    }
  }
  return found;
}

// The assistant mark goes into the block only: an assistant acting for "Ann" is stored here as
// "Ann (assistant)", while the actor_name column keeps "Ann". A missing via is written as an
// explicit null, so the key is always present.
core::Json actor_block(const core::Actor& actor) {
  const std::optional<std::string> via = core::actor_via_text(actor.via);
  std::string name = actor.name;
  if (actor.via.kind == core::ActorViaKind::Assistant) name += " (assistant)";
  core::Json block = core::Json::object();
  block["id"] = actor.id;
  block["name"] = std::move(name);
  block["via"] = via ? core::Json(*via) : core::Json(nullptr);
  return block;
}

ActorColumns actor_columns(const BooksContext& ctx, const std::vector<AuditCoActor>& co_actors) {
  if (ctx.session_actor) {
    return {ctx.session_actor->id, ctx.session_actor->name,
            core::actor_via_text(ctx.session_actor->via)};
  }
  // The columns take the co-actor's actor_id, while its block in the detail carries its id; via
  // stays empty.
  if (!co_actors.empty()) return {co_actors.front().actor_id, co_actors.front().name, std::nullopt};
  return {};
}

// Events of these actions also go into the device's hash-chained event record.
bool is_chained_action(std::string_view action) {
  // The prefixes include the dot, so "rule.x" matches and "rules.x" does not; "journal.post" must
  // match exactly.
  return action.starts_with("rule.") || action == "journal.post" || action.starts_with("period.");
}

core::Json class_words(FieldClasses classes) {
  core::Json words = core::Json::array();
  for (const FieldClass one : classes.classes()) words.push_back(field_class_word(one));
  return words;
}

// The classes of each member that has any, by its key; those of a detail that
// is not an object under the empty key.
core::Json member_classes(const AuditAction& action, const core::Json& detail,
                          FieldClasses record) {
  core::Json classes = core::Json::object();
  if (!detail.is_object()) {
    const FieldClasses whole = action.others().for_record(record);
    if (!detail.is_null() && !whole.open()) classes[""] = class_words(whole);
    return classes;
  }
  // Members whose classes come out open are left out, so a detail with only open members gives an
  // empty object.
  for (const auto& [key, value] : detail.items()) {
    const FieldClasses of_member = action.classes_of(key).for_record(record);
    if (!of_member.open()) classes[key] = class_words(of_member);
  }
  return classes;
}

}  // namespace

// Gathers the co-actors once for both the blocks and the columns, then builds the texts and
// inserts the row. A clock or JSON error returns before anything is written.
core::Status write_audit_log(BooksContext& ctx, const AuditAction& action, const core::Json& detail,
                             FieldClasses record) {
  const std::vector<AuditCoActor> others = co_actors(ctx);
  core::Json stored = detail;
  // A detail that is not an object has no place for blocks and is stored unchanged; the columns
  // still name the actor.
  if (stored.is_object()) {
    if (ctx.session_actor) stored["actor"] = actor_block(*ctx.session_actor);
    for (const AuditCoActor& other : others) {
      // Assigning by key replaces a member of the same name that the caller put in the detail.
      stored[other.detail_key] = core::Json{{"id", other.id}, {"name", other.name}};
    }
  }
  const ActorColumns columns = actor_columns(ctx, others);
  const std::string at = TAVORO_TRY(clock_now_text(ctx));
  const std::string detail_text = TAVORO_TRY(compact_json_text(stored));
  // Classes come from the caller's detail, not the stored copy, so the blocks added above get no
  // entry of their own.
  const std::string classes_text =
      TAVORO_TRY(compact_json_text(member_classes(action, detail, record)));
  TAVORO_TRY(sql_execute(
      ctx.connection,
      "INSERT INTO audit_log(at,action,detail,detail_classes,actor_id,actor_name,"
      "via) VALUES(?,?,?,?,?,?,?)",
      {at, std::string(action.name()), detail_text, classes_text, sql_optional_text(columns.id),
       sql_optional_text(columns.name), sql_optional_text(columns.via)}));
  // The chained event gets the stored detail, blocks included, after the row is inserted, and its
  // failure becomes the result of the whole write.
  if (is_chained_action(action.name())) return append_recon_event(ctx, action.name(), stored);
  return {};
}

}  // namespace tavoro::db
