// Salary advances: part of future pay paid now as a staff loan, recovered by
// later runs through the advance deduction; the balances what each employee
// still owes.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/json.hpp"
#include "core/money.hpp"
#include "db/base/books_context.hpp"
#include "db/base/method_binding.hpp"

namespace tavoro::db {

struct SalaryAdvanceInput {
  std::string employee_id{};
  core::Amount amount = 0;
  std::string money_account_id{};
  std::string date{};
  std::optional<core::Amount> recover_per_run{};
  std::optional<std::string> note{};
};

struct SalaryAdvance {
  std::string id{};
  SalaryAdvanceInput input{};
  std::string entry_id{};
  std::optional<std::string> reversal_entry_id{};
};

struct AdvanceBalance {
  std::string employee_id{};
  std::string name{};
  core::Amount advanced = 0;
  core::Amount recovered = 0;
  core::Amount balance = 0;
  std::optional<core::Amount> recover_per_run{};
  std::vector<SalaryAdvance> advances{};
};

struct UndoAdvanceOptions {
  bool confirm_recovered = false;
  std::optional<std::string> reason{};
};

core::Json salary_advance_to_json(const SalaryAdvance& advance);
core::Json advance_balance_to_json(const AdvanceBalance& balance);

// Every employee with an advance, in employee id order; only the one given.
core::Result<std::vector<AdvanceBalance>> salary_advance_balances(
    BooksContext& books, const std::optional<std::string>& employee_id);

// recordSalaryAdvance: the checks and the posting in one write.
core::Result<SalaryAdvance> record_salary_advance(BooksContext& books,
                                                  const SalaryAdvanceInput& input);

// undoSalaryAdvance: reverses the advance's entry on the date; what runs
// already recovered stays recovered.
core::Status undo_salary_advance(BooksContext& books, std::string_view advance_id,
                                 std::string_view date, const UndoAdvanceOptions& options);

// recordSalaryAdvance, undoSalaryAdvance, salaryAdvanceBalances.
BindingTable salary_advance_bindings();

}  // namespace tavoro::db
