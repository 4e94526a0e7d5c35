// The HR policy methods: the list, a policy's acknowledgements, saving and
// issuing a version, and an acknowledgement recorded from a signed copy.
#pragma once

#include "db/base/method_binding.hpp"

namespace tavoro::db {

BindingTable hr_policies_bindings();

}  // namespace tavoro::db
