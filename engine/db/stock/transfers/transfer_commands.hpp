// The methods that save, read and move stock transfers.
#pragma once

#include "db/base/method_binding.hpp"

namespace tavoro::db {

BindingTable stock_transfer_bindings();

}  // namespace tavoro::db
