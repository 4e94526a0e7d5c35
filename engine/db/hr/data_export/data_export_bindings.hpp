// The employee's personal data export, as the JSON file and as its PDF.
#pragma once

#include "db/base/method_binding.hpp"

namespace tavoro::db {

BindingTable hr_data_export_bindings();

}  // namespace tavoro::db
