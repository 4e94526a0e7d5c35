// The methods of leave types: the list, a save, the seeding from the country
// pack, and the pack's leave, holiday and working-time rules as the book applies
// them.
#pragma once

#include "db/base/method_binding.hpp"

namespace tavoro::db {

BindingTable hr_leave_types_bindings();

}  // namespace tavoro::db
