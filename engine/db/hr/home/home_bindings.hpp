// The home method HR serves: homePeople.
#pragma once

#include "db/base/method_binding.hpp"

namespace tavoro::db {

BindingTable hr_home_bindings();

}  // namespace tavoro::db
