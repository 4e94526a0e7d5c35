// The methods of the holiday calendar: the list for a period, and HR's save
// and archive of a holiday.
#pragma once

#include "db/base/method_binding.hpp"

namespace tavoro::db {

BindingTable hr_holidays_bindings();

}  // namespace tavoro::db
