// The HR calendar's methods: the statutory remittance dates.
#pragma once

#include "db/base/method_binding.hpp"

namespace tavoro::db {

BindingTable hr_calendar_bindings();

}  // namespace tavoro::db
