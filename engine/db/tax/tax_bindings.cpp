#include "db/tax/outbox/outbox_commands.hpp"
#include "db/tax/tax.hpp"

namespace tavoro::db {

std::span<const BindingTable> tax_bindings() {
  static const BindingTable kTables[] = {
      // The eTIMS outbox: queueing fiscal documents and the signing side's reports.
      etims_outbox_bindings(),
  };
  return kTables;
}

}  // namespace tavoro::db
