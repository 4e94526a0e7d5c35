#include "db/stock/adjust/adjustment_commands.hpp"
#include "db/stock/alerts/stock_alerts.hpp"
#include "db/stock/batches/batch_commands.hpp"
#include "db/stock/export/stock_export.hpp"
#include "db/stock/items/item_commands.hpp"
#include "db/stock/locations/location_commands.hpp"
#include "db/stock/moves/move_commands.hpp"
#include "db/stock/requests/stock_move_requests.hpp"
#include "db/stock/reversal/entry_stock_reversal.hpp"
#include "db/stock/stock.hpp"
#include "db/stock/transfers/transfer_commands.hpp"

namespace tavoro::db {

std::span<const BindingTable> stock_bindings() {
  install_stock_reversal_side(ledger_stock_reversal_side());
  register_stock_adjustment_approval_hook();
  static const BindingTable kTables[] = {
      // Items: the list, the save, whether any is tracked.
      stock_item_bindings(),
      // Movements: the list, their eTIMS state, an item's quantity on a date.
      stock_move_bindings(),
      // Movements recorded by hand.
      stock_adjustment_bindings(),
      // Stock by location and location documents.
      stock_location_bindings(),
      // Transfers between locations through the in-transit location.
      stock_transfer_bindings(),
      // The stock CSV export of items or movements.
      stock_export_bindings(),
      // Batches: listings, picks, expiry, recall, an invoice's batches, write-offs.
      stock_batch_bindings(),
      // The stock glance of the home screen.
      stock_alert_bindings(),
      // Movements that an approval policy may hold.
      stock_move_request_bindings(),
  };
  return kTables;
}

}  // namespace tavoro::db
