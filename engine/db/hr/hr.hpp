// HR as other parts of the engine see it: the HR grant check, the employee of
// a user, the session's employee claim and leave types (stand-ins until the HR
// records land).
#pragma once

#include "db/hr/employee_claim.hpp"
#include "db/hr/hr_access.hpp"
#include "db/hr/hr_people.hpp"
#include "db/hr/leave_services.hpp"
