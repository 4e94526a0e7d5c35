// What this device checks of extension rows another device sends before they
// go in: a manifest must read, hash to what was stored with it and validate
// here; a record step must be one the record's list declares. And the record
// rows rebuilt after they arrived, as a local write rebuilds them.
#include <nlohmann/json.hpp>

#include "db/ext/ext.hpp"
#include "ext/catalogue/builtin_catalogue.hpp"
#include "ext/manifest_hash.hpp"
#include "ext/validate/validate.hpp"

namespace tavoro::db {
namespace {

core::Result<ext::Capabilities> xr_engine_catalogue() {
  std::vector<ext::BlockInfo> modules;
  for (const ModuleDef& module : module_table())
    modules.push_back({std::string(module.id), std::string(module.label)});
  return ext::load_catalogue(modules);
}

bool manifest_validates_here(std::string_view manifest_text, const ext::Capabilities& catalogue) {
  // A block signed by the maker may use its reserved names; the signer is
  // checked where the block was installed, so its names are let through here.
  const ext::ValidationResult result = ext::validate_manifest(
      {.text = manifest_text, .tests = std::nullopt}, catalogue,
      {.stage_cap = ext::kMaxFindingsPerStage, .allow_reserved_names = true});
  return result.manifest &&
         std::ranges::none_of(result.findings, [](const ext::Finding& f) { return !f.warning; });
}

}  // namespace

core::Result<std::optional<std::string>> check_synced_ext_version(std::string_view ext_id,
                                                                  std::string_view version,
                                                                  std::string_view manifest_text,
                                                                  std::string_view sha256) {
  const auto manifest = ext::read_manifest_text(manifest_text);
  if (!manifest || manifest->id != ext_id || manifest->version != version)
    return std::optional<std::string>("manifest does not read");
  const std::string hash = TAVORO_TRY(ext::manifest_sha256(*manifest));
  if (hash != sha256) return std::optional<std::string>("manifest does not match its hash");
  const ext::Capabilities catalogue = TAVORO_TRY(xr_engine_catalogue());
  if (!manifest_validates_here(manifest_text, catalogue))
    return std::optional<std::string>("manifest does not validate on this device");
  return std::optional<std::string>();
}

core::Result<std::optional<std::string>> check_synced_xr_transition(BooksContext& ctx,
                                                                    std::string_view record_id,
                                                                    std::string_view action,
                                                                    std::string_view to_state) {
  const std::optional<XrRecordRow> row = TAVORO_TRY(load_xr_record(ctx, record_id));
  if (!row) return std::optional<std::string>("x: transition of an unknown record");
  const auto refused = [&row](std::string_view reason) {
    return std::optional<std::string>(row->ext_id + ": " + std::string(reason));
  };
  auto list = load_ext_list(ctx, row->type);
  if (!list) {
    if (list.error().code != "NOT_FOUND") return std::unexpected(std::move(list).error());
    return refused("list not installed");
  }
  const ext::Transition* transition =
      list->type.states ? ext::find_transition(*list->type.states, action) : nullptr;
  if (transition == nullptr) return refused("step not declared by the list");
  if (transition->to != to_state) return refused("step leads elsewhere than the list declares");
  return std::optional<std::string>();
}

core::Status refresh_synced_xr_record(BooksContext& ctx, std::string_view record_id) {
  const std::optional<XrRecordRow> row = TAVORO_TRY(load_xr_record(ctx, record_id));
  if (!row) return {};
  // A record merged from two devices' edits claims the unique values it holds
  // now, and a discarded one none.
  if (xr_record_discarded(*row)) {
    TAVORO_TRY(sql_execute(ctx.connection, "DELETE FROM xr_unique WHERE record_id=?", {row->id}));
  } else if (auto list = load_ext_list(ctx, row->type)) {
    TAVORO_TRY(write_xr_unique(ctx, *list, row->id, row->input));
  } else if (list.error().code != "NOT_FOUND") {
    return std::unexpected(std::move(list).error());
  }
  return rebuild_xr_derived(ctx, record_id);
}

}  // namespace tavoro::db
