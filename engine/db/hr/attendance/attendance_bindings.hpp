// The methods of attendance: the day sheet and its save, the CSV import and
// export, the summary, the casual register and conversion; and the employee's
// own clock and attendance month.
#pragma once

#include "db/base/method_binding.hpp"

namespace tavoro::db {

BindingTable hr_attendance_bindings();

}  // namespace tavoro::db
