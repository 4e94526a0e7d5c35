// The methods the till's people serve, one table per family. The sessions, their
// report and close are the till operations' (db/pos_ops).
#include "db/pos/cashier/cashier_commands.hpp"
#include "db/pos/pins/pin_commands.hpp"
#include "db/pos/pos.hpp"

namespace tavoro::db {

std::span<const BindingTable> pos_bindings() {
  static const BindingTable kTables[] = {
      // Staff PINs: the list and the save.
      staff_pin_bindings(),
      // The till: its status, switching a cashier in, locking it again.
      till_cashier_bindings(),
      // The discount limit of whoever is acting.
      discount_limit_bindings(),
  };
  return kTables;
}

}  // namespace tavoro::db
