#include "db/sales/sales.hpp"

namespace tavoro::db {

std::span<const BindingTable> sales_bindings() {
  // Families join this table as they land; until then sales serves no method
  // and the names stay "Unknown database request".
  return {};
}

}  // namespace tavoro::db
