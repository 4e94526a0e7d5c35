// HR as the domains below it see it: the HR grant check, whether an employee
// exists, the employee of a user, the session's employee claim, leave types,
// the HR settings, the leave settings and holiday calendar counted with, and
// the effective HR pack. HR's records and methods sit above payroll, in db/hr.
#pragma once

#include "db/hr_links/date_room.hpp"
#include "db/hr_links/effective_pack.hpp"
#include "db/hr_links/employee_claim.hpp"
#include "db/hr_links/employee_exists.hpp"
#include "db/hr_links/holidays.hpp"
#include "db/hr_links/hr_access.hpp"
#include "db/hr_links/hr_people.hpp"
#include "db/hr_links/leave_services.hpp"
#include "db/hr_links/leave_settings.hpp"
#include "db/hr_links/pack_record.hpp"
#include "db/hr_links/settings.hpp"
