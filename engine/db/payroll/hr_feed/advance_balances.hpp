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
// recorded, other than the run given.
core::Result<core::Amount> advance_planned_elsewhere(BooksContext& books,
                                                     std::string_view employee_id,
                                                     std::string_view run_id);

// What is still to recover of the employee's advances once the runs recorded
// and those planned in other live runs have taken theirs; never below zero.
core::Result<core::Amount> advance_left_to_recover(BooksContext& books,
                                                   std::string_view employee_id,
                                                   std::string_view run_id);

}  // namespace tavoro::db
