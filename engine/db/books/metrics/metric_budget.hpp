// Budgets as a metric comparison reads them until the budgets domain lands: the
// stored versions (one Budget record as JSON per row of `budgets`) and the
// budgeted amount of each income and expense account over a date range, shared
// out of the budget months the range touches.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/error.hpp"
#include "core/money.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

enum class BudgetStatus : std::uint8_t { Draft, Approved };
inline constexpr std::array<std::string_view, 2> kBudgetStatusWords{"draft", "approved"};

struct StoredBudgetLine {
  std::string account_id;
  std::string month;  // YYYY-MM
  std::optional<std::string> branch;
  core::Amount amount = 0;

  bool operator==(const StoredBudgetLine&) const = default;
};

struct StoredBudget {
  std::string id;
  std::string family_id;
  std::string name;
  std::int32_t year = 0;
  std::uint32_t version = 0;
  std::string version_series;
  std::uint32_t approval_epoch = 0;
  BudgetStatus status = BudgetStatus::Draft;
  std::string fiscal_start;  // MM-DD
  std::vector<StoredBudgetLine> lines;
  std::optional<std::string> note;

  bool operator==(const StoredBudget&) const = default;
};

// Every version in id order; a row that is not a Budget record is STORAGE_ERROR.
core::Result<std::vector<StoredBudget>> read_budget_versions(BooksContext& books);

// The first and last day of a budget month: from day DD of the fiscal start
// (clamped to each month's length) to the day before that day of the next month.
core::Result<std::pair<std::string, std::string>> budget_month_period(std::string_view fiscal_start,
                                                                      std::string_view month);

struct BudgetedAmount {
  std::string account_id;
  std::string account_type;  // income or expense
  core::Amount budget = 0;
};

// One row per income and expense account of the chart (archived ones too),
// income first, each group by code: the budget's lines of the account (of the
// branch, when given) each counted by the share of its month inside from..to.
core::Result<std::vector<BudgetedAmount>> budgeted_amounts(
    BooksContext& books, const StoredBudget& budget, std::string_view from, std::string_view to,
    const std::optional<std::string>& branch);

}  // namespace tavoro::db
