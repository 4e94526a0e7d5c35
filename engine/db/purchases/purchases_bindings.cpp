#include "db/purchases/purchases.hpp"

namespace tavoro::db {

std::span<const BindingTable> purchases_bindings() {
  static const BindingTable kTables[] = {
      BindingTable{},
  };
  return kTables;
}

}  // namespace tavoro::db
