// The methods that hire people and save their records.
#pragma once

#include "db/base/method_binding.hpp"

namespace tavoro::db {

BindingTable hr_employees_bindings();

}  // namespace tavoro::db
