/*
 * Connects the two custody calls to their JSON form: each body reads its first argument, calls the
 * asset_custody function that checks permission and does the work, and serializes what comes back.
 * Errors from any of these steps are returned unchanged.
 */
#include "db/hr/asset_custody/asset_custody_bindings.hpp"

#include <nlohmann/json.hpp>
#include <vector>

#include "core/result.hpp"
#include "db/base/arg_readers.hpp"
#include "db/hr/asset_custody/asset_custody.hpp"

namespace tavoro::db {
namespace {

core::Result<core::Json> handover_asset_body(BooksContext& books, std::string_view,
                                             std::span<const core::Json> args) {
  const AssetHandoverInput input = TAVORO_TRY(read_asset_handover_input(argument_at(args, 0)));
  const AssetHandover recorded = TAVORO_TRY(handover_asset(books, input));
  return serialize_asset_handover(recorded);
}

core::Result<core::Json> asset_handovers_body(BooksContext& books, std::string_view,
                                              std::span<const core::Json> args) {
  // Only the id's form is checked here; an id that matches no asset gives an empty array, not an
  // error.
  const std::string asset_id = TAVORO_TRY(parse_id_arg(argument_at(args, 0)));
  const std::vector<AssetHandover> handovers = TAVORO_TRY(asset_handovers(books, asset_id));
  core::Json out = core::Json::array();
  for (const AssetHandover& handover : handovers) {
    out.push_back(serialize_asset_handover(handover));
  }
  return out;
}

}  // namespace

BindingTable hr_asset_custody_bindings() {
  static constexpr MethodBinding kBindings[] = {
      {"assetHandovers", asset_handovers_body},
      {"handoverAsset", handover_asset_body},
  };
  // The array is static, so it outlives the call that hands it out.
  return kBindings;
}

}  // namespace tavoro::db
