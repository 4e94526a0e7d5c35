// The methods that read movements and record their eTIMS reporting.
#pragma once

#include "db/base/method_binding.hpp"

namespace tavoro::db {

BindingTable stock_move_bindings();

}  // namespace tavoro::db
