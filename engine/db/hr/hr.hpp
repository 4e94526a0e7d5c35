// HR as other parts of the engine see it: the HR grant check, the employee of
// a user, the session's employee claim, leave types (stand-ins until the HR
// records land), the HR settings and the effective HR pack.
#pragma once

#include <span>

#include "db/base/method_binding.hpp"
#include "db/hr/effective_pack.hpp"
#include "db/hr/employee_claim.hpp"
#include "db/hr/hr_access.hpp"
#include "db/hr/hr_people.hpp"
#include "db/hr/leave_services.hpp"
#include "db/hr/pack_record.hpp"
#include "db/hr/settings.hpp"

namespace tavoro::db {

// The methods HR serves: saving and seeding the HR settings.
std::span<const BindingTable> hr_bindings();

}  // namespace tavoro::db
