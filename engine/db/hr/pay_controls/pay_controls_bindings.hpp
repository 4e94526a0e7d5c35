// The method that releases new payment details.
#pragma once

#include "db/base/method_binding.hpp"

namespace tavoro::db {

// confirmPayDetailChange.
BindingTable hr_pay_controls_bindings();

}  // namespace tavoro::db
