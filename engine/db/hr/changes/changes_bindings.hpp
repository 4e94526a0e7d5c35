// The methods that record and reverse employment changes.
#pragma once

#include "db/base/method_binding.hpp"

namespace tavoro::db {

// recordEmployeeEvent, recordPayChange and reverseEmployeeEvent; building the
// table registers the employee_change approval hook.
BindingTable hr_changes_bindings();

}  // namespace tavoro::db
