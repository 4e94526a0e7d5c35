#include "db/sales/contacts/contacts.hpp"
#include "db/sales/sales.hpp"

namespace tavoro::db {

std::span<const BindingTable> sales_bindings() {
  static const BindingTable kTables[] = {
      contact_bindings(),
  };
  return kTables;
}

}  // namespace tavoro::db
