// The methods of employment contracts: HR's drafting, issuing, signing, list
// and print, and the employee's own list, print and acknowledgement.
#pragma once

#include "db/base/method_binding.hpp"

namespace tavoro::db {

BindingTable hr_contracts_bindings();

}  // namespace tavoro::db
