// The read methods of the people screens: the directory, the org chart, one
// employee's profile and the history of an employee's changes.
#pragma once

#include "db/base/method_binding.hpp"

namespace tavoro::db {

BindingTable hr_views_bindings();

}  // namespace tavoro::db
