// The methods of the approvals waiting on the signed-in person by name: their
// list and the person's decision.
#pragma once

#include "db/base/method_binding.hpp"

namespace tavoro::db {

BindingTable hr_approval_descriptions_bindings();

}  // namespace tavoro::db
