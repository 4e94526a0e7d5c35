#include "db/purchases/purchases.hpp"

#include "db/purchases/bills/bill_commands.hpp"

namespace tavoro::db {

std::span<const BindingTable> purchases_bindings() {
  static const BindingTable kTables[] = {
      bill_bindings(),
  };
  return kTables;
}

}  // namespace tavoro::db
