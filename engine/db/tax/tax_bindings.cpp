#include "db/tax/tax.hpp"

namespace tavoro::db {

std::span<const BindingTable> tax_bindings() {
  return {};
}

}  // namespace tavoro::db
