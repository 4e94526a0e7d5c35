// A leaver's recurring earnings in her final period are owed by the day, as
// her basic pay is: a regular line of that period pays each only for the
// days it pays basic, and the final pay the days no standing line pays.
// Recurring deductions (a SACCO contribution, a loan instalment) are agreed
// amounts a period, not pay earned by the day, and stay whole.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/money.hpp"
#include "db/base/books_context.hpp"
#include "db/payroll/hr_feed/final_month_pay.hpp"
#include "db/payroll/hr_feed/hr_sources.hpp"
#include "db/payroll/items/pay_items.hpp"

namespace tavoro::db {

// What one recurring earning a period comes to for the days from `first` to
// `last` of the pay period, by the rule `period_days_pay` shares basic pay.
core::Result<core::Amount> recurring_days_worth(BooksContext& books, const HrEmployeeView& view,
                                                const PayrollItem& item,
                                                std::string_view period_start,
                                                std::string_view period_end,
                                                const std::string& first, const std::string& last);

// Sets each earning of `items` to its worth for the days from `first` to
// `last`; deductions are left whole. Daily pay is left as it is: a daily
// line's items are already a day's.
core::Status share_recurring_earnings(BooksContext& books, const HrEmployeeView& view,
                                      std::string_view period_start, std::string_view period_end,
                                      const std::string& first, const std::string& last,
                                      std::span<PayrollItem> items);

// One recurring earning of a monthly leaver's final period: what its days to
// the last day are owed, and what the standing lines of the period pay of it.
struct RecurringLeft {
  PayrollItem item{};
  core::Amount owed = 0;
  core::Amount paid = 0;
};

// Each earning of `recurring` for the final period of `account` (its month to
// the last day), read over the standing lines the account found paying the
// period. None for weekly and daily pay, whose final period spans periods of
// their own.
core::Result<std::vector<RecurringLeft>> final_period_recurring_left(
    BooksContext& books, const HrEmployeeView& view, std::span<const PayrollItem> recurring,
    const FinalPeriodPay& account);

}  // namespace tavoro::db
