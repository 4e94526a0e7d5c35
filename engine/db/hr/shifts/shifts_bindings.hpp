// The shift and rota methods: shift templates, the rota week, planning and
// removing shifts, copying, clearing and publishing a week, and the employee's
// own published shifts.
#pragma once

#include "db/base/method_binding.hpp"

namespace tavoro::db {

BindingTable hr_shifts_bindings();

}  // namespace tavoro::db
