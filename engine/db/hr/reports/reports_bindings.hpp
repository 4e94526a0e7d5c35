// The HR report methods: people today and people alerts, headcount and
// turnover, the employee register and the staff cost report.
#pragma once

#include "db/base/method_binding.hpp"

namespace tavoro::db {

BindingTable hr_reports_bindings();

}  // namespace tavoro::db
