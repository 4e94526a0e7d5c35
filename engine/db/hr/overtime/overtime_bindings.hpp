// The methods of overtime: HR's claim list, submission and cancellation, the
// employee's own claims, the clock against the rota, rota overtime and its
// claiming.
#pragma once

#include "db/base/method_binding.hpp"

namespace tavoro::db {

BindingTable hr_overtime_bindings();

}  // namespace tavoro::db
