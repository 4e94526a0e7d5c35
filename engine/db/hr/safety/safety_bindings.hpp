// The methods of workplace safety: incidents, corrective actions, the committee,
// inspections, the safety figures, and the employee's own incident reports.
#pragma once

#include "db/base/method_binding.hpp"

namespace tavoro::db {

BindingTable hr_safety_bindings();

}  // namespace tavoro::db
