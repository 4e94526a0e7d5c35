#include "db/tax/kra_purchases/accept_purchase.hpp"
#include "db/tax/kra_purchases/kra_purchase_commands.hpp"
#include "db/tax/outbox/outbox_commands.hpp"
#include "db/tax/tax.hpp"

namespace tavoro::db {

std::span<const BindingTable> tax_bindings() {
  static const BindingTable kTables[] = {
      // The eTIMS outbox: queueing fiscal documents and the signing side's reports.
      etims_outbox_bindings(),
      // The supplier invoices KRA reports: stored, matched, rejected, heard.
      kra_purchase_bindings(),
      // Accepting a supplier invoice into the books.
      kra_purchase_accept_bindings(),
  };
  return kTables;
}

}  // namespace tavoro::db
