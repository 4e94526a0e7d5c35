// The methods of shift swaps: the managers' list and decision, and the
// employee's own swaps, the colleagues a shift could go to, asking, answering
// and withdrawing.
#pragma once

#include "db/base/method_binding.hpp"

namespace tavoro::db {

BindingTable hr_swaps_bindings();

}  // namespace tavoro::db
