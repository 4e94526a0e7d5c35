// Profile change requests: the employee asking, withdrawing and reading their
// own, and HR's list and decision.
#pragma once

#include "db/base/method_binding.hpp"

namespace tavoro::db {

BindingTable hr_profile_requests_bindings();

}  // namespace tavoro::db
