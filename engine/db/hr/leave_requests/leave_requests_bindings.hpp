// The methods of leave requests: HR's lists, calendar, previews, recording,
// resubmission, cancellation and shortening, and the employee's own leave.
#pragma once

#include "db/base/method_binding.hpp"

namespace tavoro::db {

BindingTable hr_leave_requests_bindings();

}  // namespace tavoro::db
