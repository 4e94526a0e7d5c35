// Writing audit events: the actor and cashier blocks of the detail, the actor
// columns, the host clock's time.
#include "db/base/audit.hpp"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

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

const TillCashier* cashier_with_id(const BooksContext& ctx) {
  if (!ctx.till_cashier || ctx.till_cashier->staff_id.empty()) return nullptr;
  return &*ctx.till_cashier;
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

ActorColumns actor_columns(const BooksContext& ctx) {
  if (ctx.session_actor) {
    return {ctx.session_actor->id, ctx.session_actor->name,
            core::actor_via_text(ctx.session_actor->via)};
  }
  if (const TillCashier* cashier = cashier_with_id(ctx)) {
    return {"till:" + cashier->staff_id, cashier->name, std::nullopt};
  }
  return {};
}

// Events of these actions also go into the device's hash-chained event record.
bool is_chained_action(std::string_view action) {
  return action.starts_with("rule.") || action == "journal.post" || action.starts_with("period.");
}

}  // namespace

core::Status write_audit_log(BooksContext& ctx, std::string_view action, const core::Json& detail) {
  core::Json stored = detail;
  if (stored.is_object()) {
    if (ctx.session_actor) stored["actor"] = actor_block(*ctx.session_actor);
    if (const TillCashier* cashier = cashier_with_id(ctx)) {
      stored["cashier"] = core::Json{{"id", cashier->staff_id}, {"name", cashier->name}};
    }
  }
  const ActorColumns columns = actor_columns(ctx);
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
