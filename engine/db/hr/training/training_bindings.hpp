// The methods of training: HR's courses, sessions, attendance, certificates and
// cost report, and the employee's own training.
#pragma once

#include "db/base/method_binding.hpp"

namespace tavoro::db {

BindingTable hr_training_bindings();

}  // namespace tavoro::db
