// The reminders method HR serves: hrReminders.
#pragma once

#include "db/base/method_binding.hpp"

namespace tavoro::db {

BindingTable hr_reminders_bindings();

}  // namespace tavoro::db
