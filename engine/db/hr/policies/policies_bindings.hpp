// The HR policy methods: the list, a policy's acknowledgements, saving and
// issuing a version, and an acknowledgement recorded from a signed copy; and
// the employee's own: the current policies and the privacy notice, each with
// their acknowledgement.
#pragma once

#include "db/base/method_binding.hpp"

namespace tavoro::db {

BindingTable hr_policies_bindings();

}  // namespace tavoro::db
