// Who may use an extension's lists, the grant check of keys and extension
// parts, and the feature gate of "x." module ids. The general grant ext.use
// never opens a list by itself: a list opens through its own permissions, held
// by the member or granted to the member's role by the extension.
#include <algorithm>

#include "db/ext/ext.hpp"

namespace tavoro::db {
namespace {

bool holds(std::span<const std::string> permissions, std::string_view perm) {
  return std::ranges::find(permissions, perm) != permissions.end();
}

bool is_key_kind(const core::ActorVia& via) {
  return via.kind == core::ActorViaKind::ApiKey || via.kind == core::ActorViaKind::Extension;
}

bool same_role_ignoring_case(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    return lower(x) == lower(y);
  });
}

bool view_permission_of_a_list(const InstalledExtension& installed, std::string_view perm) {
  return std::ranges::any_of(installed.manifest.records, [perm](const ext::RecordType& type) {
    return type.permissions.view == perm;
  });
}

constexpr int kFeatureDepthLimit = 9;

core::Status extension_feature_at_depth(BooksContext& ctx, std::string_view id,
                                        const ModuleSwitchState& modules, int depth);

core::Status required_block_enabled(BooksContext& ctx, std::string_view block,
                                    const ModuleSwitchState& modules, int depth) {
  if (block.starts_with("x.")) return extension_feature_at_depth(ctx, block, modules, depth + 1);
  return feature_enabled(modules, block, [&ctx, &modules, depth](std::string_view id) {
    return extension_feature_at_depth(ctx, id, modules, depth + 1);
  });
}

core::Status extension_feature_at_depth(BooksContext& ctx, std::string_view id,
                                        const ModuleSwitchState& modules, int depth) {
  const std::optional<InstalledExtension> installed = TAVORO_TRY(load_ext_install(ctx, id));
  if (!installed) return std::unexpected(core::module_off(id));
  if (!installed->enabled || installed->uninstalled || depth >= kFeatureDepthLimit)
    return std::unexpected(core::module_off(installed->manifest.name));
  for (const std::string& block : installed->manifest.requires_blocks.blocks)
    TAVORO_TRY(required_block_enabled(ctx, block, modules, depth));
  return {};
}

}  // namespace

core::Status check_key_permission(const core::ActorVia& via,
                                  std::span<const std::string> permissions, std::string_view method,
                                  std::string_view perm) {
  if (!is_key_kind(via)) return {};
  const bool passes =
      perm.empty() ? method == "listAccounts" : perm != "ext.use" && holds(permissions, perm);
  if (passes) return {};
  return std::unexpected(
      core::no_permission("This key or workflow does not hold the permission this action needs."));
}

bool ext_access_allowed(const BooksContext& ctx, const InstalledExtension& installed,
                        std::string_view method, std::string_view perm) {
  return actor_ext_access_allowed(ctx.session_actor, installed, method, perm);
}

bool actor_ext_access_allowed(const std::optional<core::Actor>& signed_in,
                              const InstalledExtension& installed, std::string_view method,
                              std::string_view perm) {
  if (!signed_in) return true;
  const core::Actor& actor = *signed_in;
  if (is_key_kind(actor.via))
    return check_key_permission(actor.via, actor.permissions, method, perm).has_value();
  if (perm.empty() || perm == "ext.use") return false;
  if (holds(actor.permissions, perm)) return true;
  if (installed.uninstalled)
    return view_permission_of_a_list(installed, perm) && holds(actor.permissions, "ext.manage");
  const std::string_view role = actor.role ? std::string_view(*actor.role) : std::string_view();
  // "*" in a role's grants stands for every permission the block declares.
  const bool declared =
      std::ranges::any_of(installed.manifest.permissions,
                          [perm](const ext::PermissionDef& own) { return own.id == perm; });
  for (const auto& [name, grants] : installed.roles) {
    if (!same_role_ignoring_case(name, role)) continue;
    if (holds(grants, perm) || (declared && holds(grants, "*"))) return true;
  }
  return false;
}

core::Status require_ext_access(const BooksContext& ctx, const InstalledExtension& installed,
                                std::string_view method, std::string_view perm) {
  if (ext_access_allowed(ctx, installed, method, perm)) return {};
  return std::unexpected(ext_list_refusal());
}

core::Status require_ext_access(BooksContext& ctx, const ExtRecordType& type,
                                std::string_view method) {
  const std::optional<InstalledExtension> installed =
      TAVORO_TRY(load_ext_install(ctx, type.extension_id));
  if (!installed) return std::unexpected(ext_list_refusal());
  return require_ext_access(ctx, *installed, method, type.view_permission);
}

core::Status extension_feature_enabled(BooksContext& ctx, std::string_view feature_id,
                                       const ModuleSwitchState& modules) {
  return extension_feature_at_depth(ctx, feature_id, modules, 0);
}

core::Result<std::vector<SwitchedOnExtension>> switched_on_extensions(BooksContext& ctx) {
  const std::vector<InstalledExtension> installed = TAVORO_TRY(list_installed_extensions(ctx));
  std::vector<SwitchedOnExtension> on;
  for (const InstalledExtension& one : installed) {
    if (!one.enabled || one.uninstalled) continue;
    on.push_back({one.ext_id, one.manifest.name, one.manifest.requires_blocks.blocks});
  }
  return on;
}

core::EngineError ext_list_refusal() {
  return core::no_permission(
      "Your role cannot do this with this list. Ask the owner to give your role access.");
}

core::EngineError ext_manage_refusal() {
  return core::no_permission(
      "Setting up features needs the right to set up your own lists and tasks.");
}

}  // namespace tavoro::db
