// The method that records a movement by hand.
#pragma once

#include "db/base/method_binding.hpp"

namespace tavoro::db {

BindingTable stock_adjustment_bindings();

}  // namespace tavoro::db
