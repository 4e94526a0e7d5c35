// The methods of performance reviews: HR's cycles, reviews, goals, check-ins,
// manager review, signature and print, and the employee's own goals,
// self-review, signature, check-ins and print.
#pragma once

#include "db/base/method_binding.hpp"

namespace tavoro::db {

BindingTable hr_performance_bindings();

}  // namespace tavoro::db
