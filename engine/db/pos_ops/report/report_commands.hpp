// The method of the session report: posSessionReport.
#pragma once

#include "db/base/method_binding.hpp"

namespace tavoro::db {

BindingTable session_report_bindings();

}  // namespace tavoro::db
