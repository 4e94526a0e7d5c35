// What this device checks of extension records another device sends before they
// go in: a record step must be one the record's list declares (an arriving
// manifest is judged by `synced_manifest_refusal`, as a local install judges
// it). And the record rows rebuilt after they arrived, as a local write
// rebuilds them.
#include <nlohmann/json.hpp>

#include "db/ext/ext.hpp"

namespace tavoro::db {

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
