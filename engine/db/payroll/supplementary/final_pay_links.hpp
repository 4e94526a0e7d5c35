// The exit links HR installed, and the leaver's final period, for the final
// pay files of this folder.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/payroll/hr_feed/final_month_pay.hpp"
#include "db/payroll/supplementary/final_pay_run.hpp"

namespace tavoro::db {

// The installed links; NOT_FOUND "Exit not found" before HR installs them.
core::Result<const PayrollExitLinks*> installed_exit_links();

// The leaver as employed on the last day, with the account of the final
// period as the books stand.
struct LeaverFinalPeriod {
  HrEmployeeView view{};
  FinalPeriodPay account{};
};
core::Result<LeaverFinalPeriod> leaver_final_period(BooksContext& books,
                                                    std::string_view employee_id,
                                                    std::string_view last_day);

// The posted lines the final pay found paying its period, as its prepared
// record keeps them: recording refuses once they are not the same.
core::Json line_ids_json(const std::vector<std::string>& ids);

}  // namespace tavoro::db
