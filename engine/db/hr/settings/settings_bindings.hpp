// The HR settings' methods: saving the whole record and seeding the defaults.
#pragma once

#include "db/base/method_binding.hpp"

namespace tavoro::db {

BindingTable hr_settings_bindings();

}  // namespace tavoro::db
