// The exit links HR installed, for the final pay files of this folder.
#pragma once

#include "core/error.hpp"
#include "db/payroll/supplementary/final_pay_run.hpp"

namespace tavoro::db {

// The installed links; NOT_FOUND "Exit not found" before HR installs them.
core::Result<const PayrollExitLinks*> installed_exit_links();

}  // namespace tavoro::db
