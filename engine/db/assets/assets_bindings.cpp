#include "db/assets/asset_rules.hpp"
#include "db/assets/assets.hpp"

namespace tavoro::db {

std::span<const BindingTable> assets_bindings() {
  static const BindingTable kTables[] = {
      // Classes: the list, the save, the Kenyan defaults.
      asset_class_bindings(),
      // The register at a date and one asset's movements.
      asset_register_bindings(),
      // Registration and the reversal of an asset entry.
      asset_registration_bindings(),
      // The month's depreciation previewed.
      depreciation_preview_bindings(),
      // Depreciation runs: recorded, listed, caught up, undone.
      depreciation_bindings(),
      // Disposal, write-off and branch transfer.
      asset_movement_bindings(),
      // The schedule and the movements reports.
      asset_report_bindings(),
      // The register CSV out and in.
      asset_csv_bindings(),
  };
  return kTables;
}

}  // namespace tavoro::db
