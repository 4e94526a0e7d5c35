// The compliance methods HR serves: hrCompliance, hrComplianceRecords and
// saveComplianceRecord.
#pragma once

#include "db/base/method_binding.hpp"

namespace tavoro::db {

BindingTable hr_compliance_bindings();

}  // namespace tavoro::db
