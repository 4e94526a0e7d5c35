// A leaver's recurring earnings in her final period are owed by the day, as
// her basic pay is: a regular line of that period pays each only for the
// days it pays basic, and the final pay the days no standing line pays.
// Recurring deductions (a SACCO contribution, a loan instalment) are agreed
// amounts a period, not pay earned by the day, and stay whole.
#pragma once

#include <optional>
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

// A recurring earning is stated for a pay line, the period of its run: a
// month, a week, or a daily run's days. In a leaver's final period it is owed
// by the day at the amount in force on each day, as her basic pay is: a
// change inside a pay period moves only the days from its date on.

// What a line of the pay period paid of the earning for its days before the
// final period starting on `first`: the share of the amount it copied whole
// (`copied_whole`), else by the day at her record's amounts; nothing when the
// period starts inside it.
core::Result<core::Amount> recurring_worth_before(BooksContext& books, const HrEmployeeView& view,
                                                  std::string_view item_id,
                                                  std::optional<core::Amount> copied_whole,
                                                  std::string_view period_start,
                                                  std::string_view period_end,
                                                  const std::string& first);

// Sets each earning of the recurring `items` to its worth for the days from
// `first` to `last` of the pay period, each day at the amount of the earning
// in force on it by the rule `period_days_pay` shares basic pay (a daily run's
// over the days it counts, every day but Sunday), adding those in force on
// some of the days and no longer listed (unless worth nothing for them);
// deductions are left whole.
core::Status share_recurring_earnings(BooksContext& books, const HrEmployeeView& view,
                                      std::string_view period_start, std::string_view period_end,
                                      const std::string& first, const std::string& last,
                                      std::vector<PayrollItem>& items);

// The final pay's claw-back of a recurring earning standing lines paid past
// the last day, as salary paid ahead is taken back: "exit:<exit>:recurring:<item>".
std::string recurring_paid_ahead_id(std::string_view exit_id, std::string_view item_id);
// The earning such a claw-back takes back, by its id; none for any other id.
std::optional<std::string> recurring_paid_ahead_item(std::string_view id);
bool recurring_paid_ahead_of(std::string_view id, std::string_view item_id);

// One recurring earning of a leaver's final period: what its days to
// the last day are owed, and what the standing lines of the period pay of it.
struct RecurringLeft {
  PayrollItem item{};
  core::Amount owed = 0;
  core::Amount paid = 0;
};

// Each recurring earning of the final period of `account`, owed piece by
// piece as its basic pay is (`final_period_pieces`), each day of a piece at
// the amount in force on it, read over the standing lines the account found
// paying the period: what they pay of it for its days, less what a final pay
// takes back of it as paid ahead.
core::Result<std::vector<RecurringLeft>> final_period_recurring_left(BooksContext& books,
                                                                     const HrEmployeeView& view,
                                                                     const FinalPeriodPay& account);

}  // namespace tavoro::db
