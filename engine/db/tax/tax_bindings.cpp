#include "db/tax/catalogue/etims_items.hpp"
#include "db/tax/kra_purchases/accept_purchase.hpp"
#include "db/tax/kra_purchases/kra_purchase_commands.hpp"
#include "db/tax/outbox/outbox_commands.hpp"
#include "db/tax/station/station_methods.hpp"
#include "db/tax/tax.hpp"

namespace tavoro::db {

std::span<const BindingTable> tax_bindings() {
  register_credit_note_approval_hook();
  static const BindingTable kTables[] = {
      // The eTIMS outbox: queueing fiscal documents and the signing side's reports.
      etims_outbox_bindings(),
      // The supplier invoices KRA reports: stored, matched, rejected, heard.
      kra_purchase_bindings(),
      // Accepting a supplier invoice into the books.
      kra_purchase_accept_bindings(),
      // The cloud book's eTIMS station: its link, and its claims on documents.
      etims_station_link_bindings(),
      etims_station_signing_bindings(),
      // How KRA knows each item the books sell.
      etims_item_bindings(),
  };
  return kTables;
}

}  // namespace tavoro::db
