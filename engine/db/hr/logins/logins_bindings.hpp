// The login methods of the HR directory.
#pragma once

#include "db/base/method_binding.hpp"

namespace tavoro::db {

BindingTable hr_logins_bindings();

}  // namespace tavoro::db
