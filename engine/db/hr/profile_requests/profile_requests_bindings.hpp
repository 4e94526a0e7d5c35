// The HR side of profile change requests: the list and the decision.
#pragma once

#include "db/base/method_binding.hpp"

namespace tavoro::db {

BindingTable hr_profile_requests_bindings();

}  // namespace tavoro::db
