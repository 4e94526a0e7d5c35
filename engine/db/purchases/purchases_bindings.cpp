#include "db/purchases/bills/bill_commands.hpp"
#include "db/purchases/matching/bill_match.hpp"
#include "db/purchases/purchases.hpp"

namespace tavoro::db {

std::span<const BindingTable> purchases_bindings() {
  static const BindingTable kTables[] = {
      // Bills: drafting, reading, supplier terms.
      bill_bindings(),
      // Matching bills against orders and receipts.
      purchase_match_bindings(),
  };
  return kTables;
}

}  // namespace tavoro::db
