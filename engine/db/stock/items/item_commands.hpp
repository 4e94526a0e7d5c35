// The methods that list, save and ask after stock items.
#pragma once

#include "db/base/method_binding.hpp"

namespace tavoro::db {

BindingTable stock_item_bindings();

}  // namespace tavoro::db
