// HR as other parts of the engine see it: the HR grant check, the employee of
// a user and leave types (stand-ins until the HR records land).
#pragma once

#include "db/hr/hr_access.hpp"
#include "db/hr/hr_people.hpp"
#include "db/hr/leave_services.hpp"
