// The employee's own reads: profile, home, team, team calendar, payslips and
// the P9 card.
#pragma once

#include "db/base/method_binding.hpp"

namespace tavoro::db {

BindingTable hr_self_service_bindings();

}  // namespace tavoro::db
