#include "db/tax/catalogue/etims_items.hpp"
#include "db/tax/station/station_methods.hpp"
#include "db/tax/tax.hpp"

namespace tavoro::db {

std::span<const BindingTable> tax_bindings() {
  static const BindingTable kTables[] = {
      // The cloud book's eTIMS station: its link, and its claims on documents.
      etims_station_link_bindings(),
      etims_station_signing_bindings(),
      // How KRA knows each item the books sell.
      etims_item_bindings(),
  };
  return kTables;
}

}  // namespace tavoro::db
