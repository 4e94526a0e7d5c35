// The methods of the till's staff PINs: staffPins and saveStaffPin.
#pragma once

#include "db/base/method_binding.hpp"

namespace tavoro::db {

BindingTable staff_pin_bindings();

}  // namespace tavoro::db
