// The assistant's own stock methods: the two-leg transfer its stock.transfer
// steps call, and the reversal of one of its events that undoes such a step.
#pragma once

#include <span>

#include "db/base/method_binding.hpp"

namespace tavoro::db {

std::span<const BindingTable> assistant_stock_bindings();

}  // namespace tavoro::db
