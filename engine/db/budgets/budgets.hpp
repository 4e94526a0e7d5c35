// Budgets as other parts of the engine see them: budget versions with their
// approval, the months and month periods of a financial year, the actual
// amount of an account, the reports that set a version against the books, and
// the budget check purchases ask before they are saved. A version is one row
// of `budgets`; a family grows by copying a version into a new draft. It sits
// above the books (it reads the chart, the company and the journal) and below
// purchases, whose bills, orders and payment runs ask it for warnings.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/account_type.hpp"
#include "core/dims.hpp"
#include "core/error.hpp"
#include "core/json.hpp"
#include "core/money.hpp"
#include "db/base/books_context.hpp"
#include "db/base/method_binding.hpp"

namespace tavoro::db {

// Every method the budgets serve but the two purchase previews, which the
// purchases domain serves over check_purchase_budget.
std::span<const BindingTable> budgets_bindings();

inline constexpr std::string_view kBudgetNotFound = "Budget not found";
inline constexpr std::size_t kMostBudgetLines = 120'000;

enum class BudgetStatus : std::uint8_t { Draft, Approved };

struct BudgetLine {
  std::string account_id;
  std::string month;                  // YYYY-MM
  std::optional<std::string> branch;  // none: not tied to a branch
  core::Amount amount = 0;

  bool operator==(const BudgetLine&) const = default;
};

struct Budget {
  std::string id;
  std::string family_id;
  std::string name;
  std::int32_t year = 0;
  std::uint32_t version = 1;
  std::string version_series;
  std::uint32_t approval_epoch = 0;
  BudgetStatus status = BudgetStatus::Draft;
  std::string fiscal_start;  // MM-DD
  std::vector<BudgetLine> lines;
  std::optional<std::string> note;

  bool operator==(const Budget&) const = default;
};

// The record with its keys in their written order, note null when absent.
core::Json budget_json(const Budget& budget);
// A stored or received record: every key but note required, unknown keys
// ignored; anything else is STORAGE_ERROR.
core::Result<Budget> read_budget(std::string_view data);

// Every version, or those of these ids each found by its key, ordered by id
// as text.
core::Result<std::vector<Budget>> list_budgets(
    BooksContext& books, const std::optional<std::vector<std::string>>& ids = std::nullopt);
// The version by id: "Budget not found" (INVALID_INPUT) when none.
core::Result<Budget> load_budget(BooksContext& books, std::string_view id);

// The twelve months of the version's financial year, YYYY-MM.
core::Result<std::vector<std::string>> budget_fiscal_months(const Budget& budget);

// The first and last day (both inclusive) of a budget month.
struct BudgetPeriod {
  std::string from;
  std::string to;
};
// From day D of the month to the day before day D of the next, D being the day
// of `fiscal_start` clamped to each month's length. A malformed `fiscal_start`
// is STORAGE_ERROR; a month fails as months are read ("Use a month in YYYY-MM
// format").
core::Result<BudgetPeriod> budget_month_days(std::string_view fiscal_start, std::string_view month);

// The posted lines of the account between the dates (both inclusive), for one
// branch or all, in the account's normal sign: debits positive for asset and
// expense accounts, credits positive for the others.
core::Result<core::Amount> budget_account_actual(BooksContext& books, std::string_view account_id,
                                                 core::AccountType type, std::string_view from,
                                                 std::string_view to,
                                                 const std::optional<std::string>& branch);

// The arguments of createBudget and saveBudget.
struct BudgetCreate {
  std::string name;
  std::int32_t year = 0;
  bool from_actuals = false;
  std::int32_t change_bps = 0;
  std::optional<std::string> branch;
  std::optional<std::string> from_budget;
};
struct BudgetSave {
  std::string id;
  std::string name;
  BudgetStatus status = BudgetStatus::Draft;
  std::vector<BudgetLine> lines;
  std::optional<std::string> note;
};

// Version 1 of a new family, blank, from last year's actuals or from another
// version, in its own write.
core::Result<Budget> create_budget(BooksContext& books, const BudgetCreate& input);
// The save every change of an existing version goes through (saveBudget, the
// spreading and the CSV import), in its own write nested in the caller's: the
// name and line limit, a note when the stored version is approved, accounts,
// months and duplicates, the approval epoch.
core::Result<Budget> check_and_save_budget(BooksContext& books, const BudgetSave& input);
// A new draft of the version's family under this device's version series.
core::Result<Budget> copy_budget_version(BooksContext& books, std::string_view id);

// What device sync needs to merge an arriving `budgets` row.
struct SyncedBudgetRank {
  std::uint32_t approval_epoch = 0;
  BudgetStatus status = BudgetStatus::Draft;
};
// INVALID_INPUT "Invalid synced budget" when the data does not read as a budget.
core::Result<SyncedBudgetRank> synced_budget_rank(std::string_view data);
// Whether an arriving row replaces the local row of the same id: a higher
// epoch wins; at equal epochs approved wins over draft; none when epoch and
// status are equal, where the general rule of device sync (the later change
// stamp) decides.
core::Result<std::optional<bool>> synced_budget_replaces(std::string_view arriving,
                                                         std::string_view local);

// Reports.
struct BudgetReportQuery {
  std::string id;
  std::string from;
  std::string to;
  std::optional<std::string> branch;
};
struct BudgetReportRow {
  std::string account_id;
  std::string code;
  std::string name;
  core::AccountType account_type = core::AccountType::Income;
  core::Amount budget = 0;
  core::Amount actual = 0;
  core::Amount variance = 0;
  std::optional<double> variance_percent;
};
// One row per income or expense account (archived ones included), income
// first, each group by code.
core::Result<std::vector<BudgetReportRow>> budget_report(BooksContext& books,
                                                         const BudgetReportQuery& query);
core::Json budget_report_row_json(const BudgetReportRow& row);

struct BudgetRemaining {
  std::optional<std::string> budget_id;
  std::string month;
  core::Amount budget = 0;
  core::Amount actual = 0;
  core::Amount remaining = 0;
  std::optional<std::string> warning;
};
// How much of the account's approved monthly budget is left at the date.
core::Result<BudgetRemaining> budget_availability(BooksContext& books, std::string_view account_id,
                                                  std::string_view date,
                                                  const std::optional<std::string>& branch);
core::Json budget_remaining_json(const BudgetRemaining& remaining);

// One purchase line as the budgets weigh it: its budget account (the line's
// account, or a tracked item's inventory account), its net amount and its own
// dimensions (absent ones fall to the document's).
struct BudgetPurchaseLine {
  std::optional<std::string> account_id;
  core::Amount net = 0;
  core::Dims dims;
};

struct PurchaseBudgetPreview {
  bool budget_available = false;
  std::vector<std::string> warnings;
};
core::Json purchase_budget_preview_json(const PurchaseBudgetPreview& preview);

// The budget warnings of a purchase's lines at `date`, each "{account name}:
// {warning}."; `without_remaining` leaves out the comparison with the remaining
// monthly budget (payment runs pay what was already bought). While the module
// `budgets` is off the budgets are not available and nothing is checked.
core::Result<PurchaseBudgetPreview> check_purchase_budget(BooksContext& books,
                                                          std::span<const BudgetPurchaseLine> lines,
                                                          const core::Dims& dims,
                                                          std::string_view date,
                                                          bool without_remaining);

// Spreading and the CSV grid.
struct BudgetSpread {
  std::string id;
  std::string account_id;
  std::optional<std::string> branch;
  core::Amount annual = 0;
  bool seasonal = false;
  std::optional<std::string> note;
};
// Replaces the lines of one account and branch with twelve spread lines.
core::Result<Budget> spread_budget(BooksContext& books, const BudgetSpread& input);
// The version as a grid: account code, branch, the twelve months.
core::Result<std::string> budget_export_csv(BooksContext& books, std::string_view id);
// Replaces every line of the version with the grid's.
core::Result<Budget> budget_import_csv(BooksContext& books, std::string_view id,
                                       std::string_view csv,
                                       const std::optional<std::string>& note);

}  // namespace tavoro::db
