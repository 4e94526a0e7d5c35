#include "db/bank/bank.hpp"

namespace tavoro::db {

std::span<const BindingTable> bank_bindings() {
  return {};
}

}  // namespace tavoro::db
