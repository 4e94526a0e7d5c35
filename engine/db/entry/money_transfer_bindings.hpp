// transferMoney: bound in the entry, which hands the books' money recording the
// purchases side (a transfer never books a purchase, but the recorder needs one).
#pragma once

#include <span>

#include "db/base/method_binding.hpp"

namespace tavoro::db {

std::span<const BindingTable> money_transfer_bindings();

}  // namespace tavoro::db
