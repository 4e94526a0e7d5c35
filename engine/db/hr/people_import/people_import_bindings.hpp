// The people-data imports HR serves: importEmployeesCsv.
#pragma once

#include "db/base/method_binding.hpp"

namespace tavoro::db {

BindingTable hr_people_import_bindings();

}  // namespace tavoro::db
