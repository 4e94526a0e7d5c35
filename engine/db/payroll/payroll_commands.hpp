// The payroll set-up methods, one table per family.
#pragma once

#include "db/base/method_binding.hpp"

namespace tavoro::db {

BindingTable payroll_employee_bindings();
BindingTable payroll_pay_item_bindings();
BindingTable payroll_settings_bindings();
BindingTable payroll_due_bindings();
BindingTable payroll_hr_feed_bindings();

}  // namespace tavoro::db
