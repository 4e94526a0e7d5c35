// The package methods that read what is installed: extList and extManifest.
#include <nlohmann/json.hpp>

#include "db/base/arg_readers.hpp"
#include "db/base/store.hpp"
#include "db/ext/ext.hpp"
#include "db/ext/record_internals.hpp"

namespace tavoro::db {
namespace {

// The binding hash of the extension's current settings; every row carries the
// hash of the whole set it was written with.
core::Result<std::optional<std::string>> current_binding_hash(BooksContext& ctx,
                                                              std::string_view ext_id) {
  const std::optional<RowMap> row = TAVORO_TRY(query_first_row(
      ctx.connection, "SELECT binding_hash FROM ext_bindings WHERE ext_id=? ORDER BY slot_id",
      {std::string(ext_id)}));
  if (!row) return std::optional<std::string>();
  std::string hash = TAVORO_TRY(row_string(*row, "binding_hash"));
  return std::optional<std::string>(std::move(hash));
}

core::Json optional_json(const std::optional<std::string>& text) {
  return text ? core::Json(*text) : core::Json(nullptr);
}

core::Result<core::Json> ext_summary_json(BooksContext& ctx, const InstalledExtension& installed) {
  const std::optional<std::string> binding =
      TAVORO_TRY(current_binding_hash(ctx, installed.ext_id));
  const core::Json manifest = ext::manifest_to_value(installed.manifest);
  core::Json records = core::Json::array();
  for (const ext::RecordType& type : installed.manifest.records) {
    records.push_back(core::Json{
        {"type", type.type},
        {"one", type.label.one},
        {"many", type.label.many},
        {"canView", ext_access_allowed(ctx, installed, "extList", type.permissions.view)},
        {"canEdit", ext_access_allowed(ctx, installed, "extList", type.permissions.edit)}});
  }
  const SqlValue quarantined = TAVORO_TRY(query_scalar(
      ctx.connection, "SELECT COUNT(*) FROM ext_quarantine WHERE substr(reason,1,?)=?",
      {static_cast<std::int64_t>(installed.ext_id.size() + 2), installed.ext_id + ": "}));
  core::Json summary = core::Json::object();
  summary["id"] = installed.ext_id;
  summary["version"] = installed.version;
  summary["name"] = installed.manifest.name;
  summary["summary"] = installed.manifest.summary;
  summary["place"] = manifest["place"];
  summary["enabled"] = installed.enabled;
  summary["uninstalled"] = installed.uninstalled;
  summary["bindingHash"] = optional_json(binding);
  summary["activatedHash"] = optional_json(installed.activated_hash);
  summary["bindingChanged"] =
      installed.activated_hash.has_value() && binding != installed.activated_hash;
  // Activation through an approval is not served yet: no submission waits.
  summary["activation"] = nullptr;
  summary["records"] = std::move(records);
  summary["roles"] = installed.roles;
  summary["quarantined"] = std::get<std::int64_t>(quarantined);
  return summary;
}

core::Result<core::Json> ext_list_body(BooksContext& books, std::string_view,
                                       std::span<const core::Json>) {
  const std::vector<InstalledExtension> installed = TAVORO_TRY(list_installed_extensions(books));
  core::Json reply = core::Json::array();
  for (const InstalledExtension& one : installed) {
    core::Json summary = TAVORO_TRY(ext_summary_json(books, one));
    reply.push_back(std::move(summary));
  }
  return reply;
}

bool may_read_manifest(const BooksContext& books, const InstalledExtension& installed) {
  for (const ext::RecordType& type : installed.manifest.records) {
    if (ext_access_allowed(books, installed, "extManifest", type.permissions.view)) return true;
  }
  if (!books.session_actor) return true;
  const core::Actor& actor = *books.session_actor;
  const bool own_grants_count = actor.via.kind != core::ActorViaKind::ApiKey &&
                                actor.via.kind != core::ActorViaKind::Extension;
  const auto holds = [&actor](std::string_view grant) {
    return std::ranges::find(actor.permissions, grant) != actor.permissions.end();
  };
  return own_grants_count && (holds("ext.use") || holds("ext.manage"));
}

core::Result<core::Json> ext_manifest_body(BooksContext& books, std::string_view,
                                           std::span<const core::Json> args) {
  const std::string ext_id = TAVORO_TRY(require_text_value(args.empty() ? core::Json() : args[0]));
  const std::optional<InstalledExtension> installed = TAVORO_TRY(load_ext_install(books, ext_id));
  if (!installed) return std::unexpected(core::not_found("No such list"));
  if (!may_read_manifest(books, *installed))
    return std::unexpected(core::no_permission(
        "Your role cannot do this with this list. Ask the owner to give your role access."));
  return ext::manifest_to_value(installed->manifest);
}

constexpr MethodBinding kExtCommands[] = {
    {"extList", ext_list_body},
    {"extManifest", ext_manifest_body},
};

}  // namespace

std::span<const BindingTable> ext_bindings() {
  install_xr_approval_source();
  static const BindingTable kTables[] = {kExtCommands, xr_record_bindings(), xr_list_bindings(),
                                         xr_linked_bindings(), xr_reveal_bindings()};
  return kTables;
}

}  // namespace tavoro::db
