// Where this month's payroll stands for the home screen (payrollNext): the run
// to start, approve or pay, how many people are employed on the day, and last
// month's net pay as the estimate of this one.
#pragma once

#include "db/base/method_binding.hpp"

namespace tavoro::db {

// payrollNext: argument 0 {today}; answers {period, label, payDate, status,
// awaitingApproval, runId, headcount, lastPeriod, lastNet}.
BindingTable payroll_next_bindings();

}  // namespace tavoro::db
