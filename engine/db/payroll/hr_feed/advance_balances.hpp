// What an employee still owes of salary advances, as the generated input
// recovers it.
#pragma once

#include <optional>
#include <string_view>

#include "core/error.hpp"
#include "core/money.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

struct SalaryAdvanceBalance {
  core::Amount outstanding = 0;  // advances less recoveries in posted, unreversed lines
  std::optional<core::Amount> recovery_per_run{};
};

// None when the employee has no advance.
core::Result<std::optional<SalaryAdvanceBalance>> salary_advance_balance(
    BooksContext& books, std::string_view employee_id);

// The advance recoveries planned in the employee's lines of live runs not yet
// recorded, other than the run given, and only in runs whose period ends
// before `ending_before` when it is given.
core::Result<core::Amount> advance_planned_elsewhere(
    BooksContext& books, std::string_view employee_id, std::string_view run_id,
    std::optional<std::string_view> ending_before = std::nullopt);

// What a leaver's final pay is still to recover of their advances once the
// runs recorded have taken theirs, and the runs not yet recorded of periods
// that end before the final period's first day plan theirs; never below zero.
// A run reaching into the final period pays no more of it than the final pay
// left, and recovers only what the final pay did not.
core::Result<core::Amount> advance_left_to_recover(BooksContext& books,
                                                   std::string_view employee_id,
                                                   std::string_view run_id,
                                                   std::string_view final_period_first);

}  // namespace tavoro::db
