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

struct ActorColumns {
  std::optional<std::string> id;
  std::optional<std::string> name;
  std::optional<std::string> via;
};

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
  if (!co_actors.empty()) return {co_actors.front().actor_id, co_actors.front().name, std::nullopt};
  return {};
}

// Events of these actions also go into the device's hash-chained event record.
bool is_chained_action(std::string_view action) {
  return action.starts_with("rule.") || action == "journal.post" || action.starts_with("period.");
}

}  // namespace

core::Status write_audit_log(BooksContext& ctx, std::string_view action, const core::Json& detail) {
  const std::vector<AuditCoActor> others = co_actors(ctx);
  core::Json stored = detail;
  if (stored.is_object()) {
    if (ctx.session_actor) stored["actor"] = actor_block(*ctx.session_actor);
    for (const AuditCoActor& other : others) {
      stored[other.detail_key] = core::Json{{"id", other.id}, {"name", other.name}};
    }
  }
  const ActorColumns columns = actor_columns(ctx, others);
  const std::string at = TAVORO_TRY(clock_now_text(ctx));
  const std::string detail_text = TAVORO_TRY(compact_json_text(stored));
  TAVORO_TRY(sql_execute(ctx.connection,
                         "INSERT INTO audit_log(at,action,detail,actor_id,actor_name,via) "
                         "VALUES(?,?,?,?,?,?)",
                         {at, std::string(action), detail_text, sql_optional_text(columns.id),
                          sql_optional_text(columns.name), sql_optional_text(columns.via)}));
  if (is_chained_action(action)) return append_recon_event(ctx, action, stored);
  return {};
}

}  // namespace tavoro::db
