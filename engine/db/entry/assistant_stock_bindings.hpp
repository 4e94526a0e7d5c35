// The assistant's own stock method: the two-leg transfer its stock.transfer
// steps call.
#pragma once

#include <span>

#include "db/base/method_binding.hpp"

namespace tavoro::db {

std::span<const BindingTable> assistant_stock_bindings();

}  // namespace tavoro::db
