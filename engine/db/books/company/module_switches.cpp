// Store glue of the module switches. Every read takes the switches afresh from
// the book, so a module never switched keeps following the company's pack.
#include "db/books/company/module_switches.hpp"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <variant>

#include "core/result.hpp"
#include "db/approvals/approvals.hpp"
#include "db/base/audit.hpp"
#include "db/base/books_context.hpp"
#include "db/base/store.hpp"
#include "db/base/write_transaction.hpp"
#include "db/books/company/company.hpp"
#include "db/ext/ext.hpp"
#include "db/hr_links/hr_links.hpp"

namespace tavoro::db {
namespace {

const AuditAction kAuditModulesChanged{"modules.changed", kAuditOpen};

constexpr std::string_view kApprovalsManage = "approvals.manage";

// Defers the extension lookup until the planner asks for it. The callable holds the context by
// reference, so it must not outlive the call it is passed to.
SwitchedOnExtensions extensions_of(BooksContext& ctx) {
  return [&ctx] { return switched_on_extensions(ctx); };
}

// Keeps one row per module: the first switch inserts it, later ones overwrite its state, time and
// actor. Without a session actor changed_by is stored as null. A failure midway leaves earlier
// rows written, so this relies on the caller's transaction to undo them.
core::Status write_switches(BooksContext& ctx, const std::vector<ModuleSwitchWrite>& writes) {
  const SqlValue actor_id =
      ctx.session_actor ? SqlValue{ctx.session_actor->id} : SqlValue{std::monostate{}};
  for (const ModuleSwitchWrite& write : writes) {
    const std::string changed_at = TAVORO_TRY(clock_now_text(ctx));
    TAVORO_TRY(sql_execute(
        ctx.connection,
        "INSERT INTO modules(id,enabled,changed_at,changed_by) VALUES(?,?,?,?) ON CONFLICT(id) "
        "DO UPDATE SET enabled=excluded.enabled,changed_at=excluded.changed_at,"
        "changed_by=excluded.changed_by",
        {write.id, std::int64_t{write.enabled ? 1 : 0}, changed_at, actor_id}));
  }
  return {};
}

}  // namespace

core::Status feature_enabled(BooksContext& ctx, std::string_view feature_id) {
  if (feature_id.empty()) return {};
  const ModuleSwitchState state = TAVORO_TRY(read_module_switch_state(ctx));
  // Resolves to the overload that takes a switch state, not to this function. The callback passes
  // on the same state, so extension and built-in features are judged by one reading of the
  // switches.
  return feature_enabled(state, feature_id, [&ctx, &state](std::string_view extension_id) {
    return extension_feature_enabled(ctx, extension_id, state);
  });
}

core::Result<bool> module_enabled(BooksContext& ctx, std::string_view module_id) {
  const ModuleSwitchState state = TAVORO_TRY(read_module_switch_state(ctx));
  return module_enabled(state, module_id);
}

core::Result<core::Json> list_modules(BooksContext& ctx) {
  const ModuleSwitchState state = TAVORO_TRY(read_module_switch_state(ctx));
  return list_module_states(state);
}

// Plans from the switches as they stand now. Applying plans again from a fresh read, so a preview
// does not bind the later change.
core::Result<ModuleChange> preview_module_change(BooksContext& ctx,
                                                 const ModuleChangeRequest& request) {
  const ModuleSwitchState state = TAVORO_TRY(read_module_switch_state(ctx));
  return plan_module_change(state, request.id, request.enable, extensions_of(ctx));
}

core::Result<ModuleChange> apply_module_change(BooksContext& ctx,
                                               const ModuleChangeRequest& request) {
  // Checked before anything is read or written, so a caller without the grant gets the permission
  // error rather than a planning refusal.
  if (change_needs_approvals_manage(request)) {
    TAVORO_TRY(require_permission(ctx, kApprovalsManage));
  }
  const ModuleSwitchState state = TAVORO_TRY(read_module_switch_state(ctx));
  ModuleChangeApply apply = TAVORO_TRY(plan_module_apply(state, request, extensions_of(ctx)));
  // Runs before the switches are written, so open submissions are settled while the stored
  // switches are still the old ones.
  if (apply.settle_approval_submissions) TAVORO_TRY(settle_open_approval_submissions(ctx));
  TAVORO_TRY(write_switches(ctx, apply.writes));
  if (apply.write_audit) {
    TAVORO_TRY(write_audit_log(ctx, kAuditModulesChanged, module_change_json(apply.change)));
  }
  // Comes after the switch rows, so the seeding already finds the new switches in the book.
  if (apply.seed_leave_types) TAVORO_TRY(seed_leave_types(ctx));
  // A member of a local is not moved implicitly on return; without std::move the change would be
  // copied.
  return std::move(apply.change);
}

core::Result<ModuleChange> set_module_enabled(BooksContext& ctx,
                                              const ModuleChangeRequest& request) {
  // The write body can hand back only a status, so the change leaves it through this captured
  // variable. If the transaction fails, the error is returned and the variable is never read.
  ModuleChange applied;
  const WriteBody body = [&applied, &request](BooksContext& inner) -> core::Status {
    applied = TAVORO_TRY(apply_module_change(inner, request));
    return {};
  };
  TAVORO_TRY(write_transaction(ctx, body));
  return applied;
}

}  // namespace tavoro::db
