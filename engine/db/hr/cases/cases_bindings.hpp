// The methods of disciplinary and grievance cases: HR's list, read, letter and
// moves of a case, the appeal's decision, and the employee's own visible steps
// and letter.
#pragma once

#include "db/base/method_binding.hpp"

namespace tavoro::db {

BindingTable hr_cases_bindings();

}  // namespace tavoro::db
