// The methods of employment letters: the employee's request, list, withdrawal
// and print, and HR's list, issue, decline and print.
#pragma once

#include "db/base/method_binding.hpp"

namespace tavoro::db {

BindingTable hr_letters_bindings();

}  // namespace tavoro::db
