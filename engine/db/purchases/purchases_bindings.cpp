#include "db/purchases/bills/bill_commands.hpp"
#include "db/purchases/csv/purchase_lines_export.hpp"
#include "db/purchases/csv/purchase_lines_import.hpp"
#include "db/purchases/purchases.hpp"
#include "db/purchases/rewards/rewards_bills.hpp"
#include "db/purchases/withholding/bill_withholding.hpp"

namespace tavoro::db {

std::span<const BindingTable> purchases_bindings() {
  static const BindingTable kTables[] = {
      bill_bindings(),
      // Withholding: the codes, the book's settings, bills' elections, previews.
      withholding_bindings(),
      // Purchase lines in and out as CSV.
      purchase_lines_export_bindings(),
      purchase_lines_import_bindings(),
      // Rewards payouts kept as draft bills.
      rewards_bills_bindings(),
  };
  return kTables;
}

}  // namespace tavoro::db
