// Reading installed extensions: the install state joined with its stored
// manifest. A stored manifest is read with the strict manifest reader and its
// hash checked again, so a manifest changed behind the engine's back is never
// served or partly read.
#include <algorithm>
#include <nlohmann/json.hpp>

#include "core/json_text.hpp"
#include "db/base/store.hpp"
#include "db/ext/ext.hpp"
#include "ext/manifest_hash.hpp"

namespace tavoro::db {
namespace {

constexpr std::string_view kInstalledColumns =
    "SELECT i.ext_id,i.version,i.enabled,i.activated_hash,i.roles_json,i.uninstalled,"
    "v.manifest_json,v.sha256 FROM ext_installs i JOIN ext_versions v ON v.ext_id=i.ext_id "
    "AND v.version=i.version";

core::Result<bool> installed_flag(const RowMap& row, std::string_view column) {
  const std::int64_t value = TAVORO_TRY(row_int(row, column));
  if (value != 0 && value != 1) return std::unexpected(core::storage_error());
  return value == 1;
}

core::Result<std::map<std::string, std::vector<std::string>>> installed_roles(
    std::string_view text) {
  const auto tree = core::read_value_tree(text);
  if (!tree || !tree->is_object()) return std::unexpected(core::storage_error());
  std::map<std::string, std::vector<std::string>> roles;
  for (const auto& [role, grants] : tree->items()) {
    if (!grants.is_array()) return std::unexpected(core::storage_error());
    std::vector<std::string>& list = roles[role];
    for (const core::Json& grant : grants) {
      if (!grant.is_string()) return std::unexpected(core::storage_error());
      list.push_back(grant.get<std::string>());
    }
  }
  return roles;
}

// Any column that is missing, mistyped or unreadable is the storage error: a
// stored row is never repaired.
core::Result<InstalledExtension> read_installed_row(const RowMap& row) {
  InstalledExtension installed;
  const std::string manifest_text = TAVORO_TRY(row_string(row, "manifest_json"));
  auto manifest = ext::read_manifest_text(manifest_text);
  if (!manifest) return std::unexpected(core::storage_error());
  installed.manifest = std::move(*manifest);
  installed.ext_id = TAVORO_TRY(row_string(row, "ext_id"));
  installed.version = TAVORO_TRY(row_string(row, "version"));
  installed.enabled = TAVORO_TRY(installed_flag(row, "enabled"));
  installed.activated_hash = TAVORO_TRY(row_text(row, "activated_hash"));
  const std::string roles_text = TAVORO_TRY(row_string(row, "roles_json"));
  installed.roles = TAVORO_TRY(installed_roles(roles_text));
  installed.uninstalled = TAVORO_TRY(installed_flag(row, "uninstalled"));
  installed.sha256 = TAVORO_TRY(row_string(row, "sha256"));
  // The row belongs to its manifest only while both name the same version and
  // the manifest still hashes to what was stored with it.
  const std::string hash = TAVORO_TRY(ext::manifest_sha256(installed.manifest));
  if (hash != installed.sha256 || installed.manifest.id != installed.ext_id ||
      installed.manifest.version != installed.version)
    return std::unexpected(core::storage_error());
  return installed;
}

const std::string kListNotInstalled = "That list is not installed in these books.";

}  // namespace

core::Result<std::optional<InstalledExtension>> load_ext_install(BooksContext& ctx,
                                                                 std::string_view ext_id) {
  const std::optional<RowMap> row = TAVORO_TRY(query_first_row(
      ctx.connection, std::string(kInstalledColumns) + " WHERE i.ext_id=?", {std::string(ext_id)}));
  if (!row) return std::optional<InstalledExtension>();
  InstalledExtension installed = TAVORO_TRY(read_installed_row(*row));
  return std::optional<InstalledExtension>(std::move(installed));
}

core::Result<std::vector<InstalledExtension>> list_installed_extensions(BooksContext& ctx) {
  const std::vector<RowMap> rows = TAVORO_TRY(
      query_all_rows(ctx.connection, std::string(kInstalledColumns) + " ORDER BY i.ext_id", {}));
  std::vector<InstalledExtension> installed;
  installed.reserve(rows.size());
  for (const RowMap& row : rows) {
    InstalledExtension one = TAVORO_TRY(read_installed_row(row));
    installed.push_back(std::move(one));
  }
  return installed;
}

std::optional<std::string> ext_id_of_type(std::string_view record_type) {
  const std::size_t dot = record_type.rfind('.');
  if (dot == std::string_view::npos || dot + 1 == record_type.size()) return std::nullopt;
  const std::string_view candidate = record_type.substr(0, dot);
  if (!candidate.starts_with("x.") || candidate.size() < 3) return std::nullopt;
  return std::string(candidate);
}

core::Result<XrList> load_ext_list(BooksContext& ctx, std::string_view record_type) {
  const std::optional<std::string> ext_id = ext_id_of_type(record_type);
  if (!ext_id) return std::unexpected(core::not_found(kListNotInstalled));
  std::optional<InstalledExtension> installed = TAVORO_TRY(load_ext_install(ctx, *ext_id));
  if (!installed) return std::unexpected(core::not_found(kListNotInstalled));
  const ext::RecordType* type = ext::find_record_type(installed->manifest.records, record_type);
  if (type == nullptr) return std::unexpected(core::not_found(kListNotInstalled));
  ext::RecordType copy = *type;
  return XrList{std::move(*installed), std::move(copy)};
}

core::Result<ExtRecordType> load_ext_for_type(BooksContext& ctx, std::string_view record_type) {
  const XrList list = TAVORO_TRY(load_ext_list(ctx, record_type));
  const auto& exports = list.installed.manifest.exports;
  return ExtRecordType{
      .extension_id = list.installed.ext_id,
      .name = list.type.type,
      .exported = std::ranges::find(exports, record_type, &ext::ExportDef::record) != exports.end(),
      .view_permission = list.type.permissions.view,
      .edit_permission = list.type.permissions.edit,
  };
}

}  // namespace tavoro::db
