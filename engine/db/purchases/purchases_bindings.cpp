#include "db/purchases/bills/bill_commands.hpp"
#include "db/purchases/evidence/purchase_evidence.hpp"
#include "db/purchases/matching/bill_match.hpp"
#include "db/purchases/purchases.hpp"

namespace tavoro::db {

std::span<const BindingTable> purchases_bindings() {
  static const BindingTable kTables[] = {
      bill_bindings(),
      // Matching bills against orders and receipts.
      purchase_match_bindings(),
      // The proof behind purchases: invoices and buyer-initiated invoices.
      purchase_evidence_bindings(),
  };
  return kTables;
}

}  // namespace tavoro::db
