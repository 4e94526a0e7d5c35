// The package methods that read what is installed: extList and extManifest.
#include <nlohmann/json.hpp>

#include "db/base/arg_readers.hpp"
#include "db/base/store.hpp"
#include "db/ext/ext.hpp"
#include "db/ext/record_internals.hpp"

namespace tavoro::db {
namespace {

// Uninstalled extensions are listed too, in extension-id order; one that fails to load or
// summarise fails the whole reply instead of being left out.
core::Result<core::Json> ext_list_body(BooksContext& books, std::string_view,
                                       std::span<const core::Json>) {
  const std::vector<InstalledExtension> installed = TAVORO_TRY(list_installed_extensions(books));
  core::Json reply = core::Json::array();
  for (const InstalledExtension& one : installed) {
    core::Json summary = TAVORO_TRY(ext_summary(books, one));
    reply.push_back(std::move(summary));
  }
  return reply;
}

// View access to a single list of the extension is enough; otherwise the actor's own grants
// decide, so a member holding just ext.manage can read a manifest that declares no lists.
bool may_read_manifest(const BooksContext& books, const InstalledExtension& installed) {
  for (const ext::RecordType& type : installed.manifest.records) {
    if (ext_access_allowed(books, installed, "extManifest", type.permissions.view)) return true;
  }
  // No session actor means the device owner; this return must come before the dereference below.
  if (!books.session_actor) return true;
  const core::Actor& actor = *books.session_actor;
  // For an API key or an extension part, ext.use and ext.manage do not count here, so only the
  // list check above can let it in.
  const bool own_grants_count = actor.via.kind != core::ActorViaKind::ApiKey &&
                                actor.via.kind != core::ActorViaKind::Extension;
  const auto holds = [&actor](std::string_view grant) {
    return std::ranges::find(actor.permissions, grant) != actor.permissions.end();
  };
  return own_grants_count && (holds("ext.use") || holds("ext.manage"));
}

core::Result<core::Json> ext_manifest_body(BooksContext& books, std::string_view,
                                           std::span<const core::Json> args) {
  // With no argument a null value goes to the text check, so args[0] is not read on an empty span.
  const std::string ext_id = TAVORO_TRY(require_text_value(args.empty() ? core::Json() : args[0]));
  const std::optional<InstalledExtension> installed = TAVORO_TRY(load_ext_install(books, ext_id));
  if (!installed) return std::unexpected(core::not_found("No such list"));
  if (!may_read_manifest(books, *installed)) return std::unexpected(ext_list_refusal());
  return ext::manifest_to_value(installed->manifest);
}

constexpr MethodBinding kExtCommands[] = {
    {"extList", ext_list_body},
    {"extManifest", ext_manifest_body},
};

}  // namespace

std::span<const BindingTable> ext_bindings() {
  register_extension_activation_hook();
  install_xr_approval_source();
  // Static because the returned span points into it; the two registrations above run again on
  // every call.
  static const BindingTable kTables[] = {kExtCommands, xr_record_bindings(), xr_list_bindings(),
                                         xr_linked_bindings(), xr_reveal_bindings()};
  return kTables;
}

}  // namespace tavoro::db
