// The steps of the final dues that read the books, each over the leaver as
// employed on the last day. Shared by the computation's files only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/error.hpp"
#include "core/money.hpp"
#include "db/base/books_context.hpp"
#include "db/hr/employees/hr_warning.hpp"
#include "db/hr/exits/exits.hpp"
#include "db/hr/leave_ledger/leave_balance.hpp"
#include "db/hr/overtime/overtime_claims.hpp"
#include "db/hr_links/settings.hpp"
#include "db/payroll/employees/employee_lookups.hpp"
#include "db/payroll/hr_feed/pay_history.hpp"
#include "db/payroll/items/pay_items.hpp"

namespace tavoro::db {

// The basic pay as a month's worth, kept as the fraction it is (a day's pay
// times the working days of a year, over twelve, for staff paid by the day),
// so that a figure drawn from it is rounded once, at its end.
struct MonthlyWorth {
  core::Wide numerator = 0;
  core::Wide denominator = 1;
};

// What every step reads: the terms, the leaver and the rates settled first.
struct DuesFrame {
  const ExitInput& input;
  const HrEmployee& employee;
  const HrSettings& settings;
  std::uint32_t day_rate_divisor = 0;
  std::uint32_t working_days_per_year = 0;
  MonthlyWorth monthly{};
  bool consent_on_file = false;
};

// Pay for the days of the final month up to the last day.
core::Result<core::Amount> salary_to_last_day(BooksContext& books, const DuesFrame& frame);

struct AnnualLeave {
  std::int64_t days_milli = 0;
  std::vector<LeaveBalance> balances{};
};
// The annual leave balances on the last day, with the days the leaver has not
// yet earned the right to taken out; adds the expired-leave warning.
core::Result<AnnualLeave> annual_leave_due(BooksContext& books, const DuesFrame& frame,
                                           std::vector<HrWarning>& warnings);

// Assets held, salary advances, unreturned request stock, then the recoveries
// entered by hand.
core::Result<std::vector<DuesRecovery>> dues_recoveries(BooksContext& books,
                                                        const DuesFrame& frame);

// A claim of the leaver's overtime priced as the pay run prices it, at the
// pay in force on the day it was worked.
core::Result<core::Amount> dues_overtime_amount(const HrEmployee& employee,
                                                const std::vector<HrPayEvent>& history,
                                                const OvertimeClaim& claim);
// Approved overtime no posted run has paid, each claim also a source item.
core::Result<core::Amount> unpaid_overtime(BooksContext& books, const DuesFrame& frame,
                                           std::vector<PayrollItem>& source_items);
// Expense claims designated for payroll and not yet repaid, each a source item.
core::Result<core::Amount> unpaid_reimbursements(BooksContext& books, const DuesFrame& frame,
                                                 std::vector<PayrollItem>& source_items);

}  // namespace tavoro::db
