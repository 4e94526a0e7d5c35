// Budgets against the books: a version against the posted ledger over a range,
// the approved monthly budget left for an account at a date, and the warnings
// a purchase raises. Nothing here writes.
#include <algorithm>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "core/dates.hpp"
#include "core/optional_json.hpp"
#include "core/result.hpp"
#include "db/base/store.hpp"
#include "db/books/books.hpp"
#include "db/books/reports/account_balances.hpp"
#include "db/budgets/budgets.hpp"
#include "db/budgets/record/budget_math.hpp"
#include "db/budgets/record/budget_record.hpp"

namespace tavoro::db {
namespace {

// Compares budget lines with posted amounts in three ways that build on each other. budget_report
// spreads one version's lines over a date range and sets them beside each account's actual.
// budget_availability picks the latest approved version covering a date and takes the actual so
// far from its month's budget. check_purchase_budget groups a purchase's lines and asks
// budget_availability about each group. Dates are compared as YYYY-MM-DD text, whose order is
// calendar order, and actuals carry the account's normal sign so that they can be set against
// budgets.
constexpr std::string_view kCheckReportDates = "Check the report dates";
constexpr std::string_view kNoApprovedBudget = "No approved budget for this account and branch";
constexpr std::string_view kSeveralBudgets =
    "Several approved budgets match; the latest version is shown";
constexpr std::string_view kSpendingExceeds = "Actual spending exceeds this month's budget";
// Carries its own full stop, unlike the warnings above, which check_purchase_budget ends with one
// when it adds the account name.
constexpr std::string_view kPurchaseExceeds = "this purchase exceeds the remaining monthly budget.";

bool is_report_account(const Account& account) {
  return account.type == core::AccountType::Income || account.type == core::AccountType::Expense;
}

// Each income or expense account's actual over the range, in its normal
// sign, from the accounts' period sums: a few look-ups per account however
// long the range, where its entries' lines were read and summed here.
core::Result<std::unordered_map<std::string, core::Amount>> report_actuals(
    BooksContext& books, const std::vector<Account>& accounts, const BudgetReportQuery& query) {
  // The keys are views into the accounts' ids, so the accounts must stay unchanged while this map
  // is used.
  std::unordered_map<std::string_view, core::AccountType> shown;
  for (const Account& account : accounts) shown.emplace(account.id, account.type);
  DimensionReportOptions options;
  if (query.branch) {
    // The filter is created only when a branch is asked, so a report without one runs unfiltered.
    options.filter.emplace();
    options.filter->branch_id = query.branch;
  }
  const PeriodBalances balances =
      TAVORO_TRY(period_balances(books, LedgerPeriod{query.from, query.to}, options));
  std::unordered_map<std::string, core::Amount> actuals;
  for (const DimensionalBalance& balance : balances.accounts) {
    const auto found = shown.find(balance.account_id);
    // Balances of accounts that are not in the report are dropped. A shown account without a
    // balance gets no entry, and budget_report then leaves its actual at the default.
    if (found == shown.end()) continue;
    const core::Amount actual =
        TAVORO_TRY(core::normal_side_amount(found->second, balance.signed_amount));
    actuals.emplace(balance.account_id, actual);
  }
  return actuals;
}

// A line's share of the range: its amount times the days its month period
// shares with the range over the period's days.
class LineShare {
 public:
  // Both arguments are kept by reference and must outlive this object.
  LineShare(const Budget& budget, const BudgetReportQuery& query)
      : budget_(budget), query_(query) {}

  core::Result<core::Amount> of(const BudgetLine& line) {
    // Many lines share a month, so each month's period is worked out once and kept.
    auto found = periods_.find(line.month);
    if (found == periods_.end()) {
      const BudgetPeriod period = TAVORO_TRY(budget_month_days(budget_.fiscal_start, line.month));
      found = periods_.emplace(line.month, period).first;
    }
    const BudgetPeriod& period = found->second;
    // The references point into the cached period or the query, both of which outlive this call.
    const std::string& start = std::max(period.from, query_.from);
    const std::string& end = std::min(period.to, query_.to);
    // The later start lies past the earlier end when the period and the range do not meet, so the
    // line adds nothing.
    if (start > end) return core::Amount{0};
    const std::int64_t overlap = TAVORO_TRY(core::days_between(start, end));
    const std::int64_t days = TAVORO_TRY(core::days_between(period.from, period.to));
    // days_between counts steps, so one is added to include both ends. A line of 3100 for 07-15 to
    // 08-14 in a report from 08-01 to 08-31 shares 13 + 1 days of 30 + 1, which gives 3100 * 14 /
    // 31 = 1400.
    return budget_math::allocate_amount(line.amount, overlap + 1, days + 1);
  }

 private:
  const Budget& budget_;
  const BudgetReportQuery& query_;
  std::map<std::string, BudgetPeriod, std::less<>> periods_;
};

// No branch asked accepts every line, with or without a branch of its own. A branch asked needs
// the same branch, so a line without one does not match.
bool branch_matches(const BudgetLine& line, const std::optional<std::string>& branch) {
  return !branch || line.branch == branch;
}

// Points into the caller's list of budgets, which must not change or go away while candidates are
// in use.
struct Candidate {
  const Budget* budget = nullptr;
  std::string month;
  std::string start;
};

// The version's month whose period holds the date, when a line of it for the
// account matches the branch.
core::Result<std::optional<Candidate>> candidate_of(const Budget& budget,
                                                    std::string_view account_id,
                                                    std::string_view date,
                                                    const std::optional<std::string>& branch) {
  const std::vector<std::string> months = TAVORO_TRY(budget_fiscal_months(budget));
  for (const std::string& month : months) {
    const BudgetPeriod period = TAVORO_TRY(budget_month_days(budget.fiscal_start, month));
    if (!(period.from <= date && date <= period.to)) continue;
    const bool has_line = std::ranges::any_of(budget.lines, [&](const BudgetLine& line) {
      return line.month == month && line.account_id == account_id && branch_matches(line, branch);
    });
    // Periods of one version do not overlap, so once the date's month is found no later month
    // could match.
    if (!has_line) return std::optional<Candidate>();
    return std::optional<Candidate>(Candidate{&budget, month, period.from});
  }
  return std::optional<Candidate>();
}

}  // namespace

core::Json budget_report_row_json(const BudgetReportRow& row) {
  core::Json out = core::Json::object();
  out["accountId"] = row.account_id;
  out["code"] = row.code;
  out["name"] = row.name;
  out["accountType"] = core::account_type_word(row.account_type);
  out["budget"] = row.budget;
  out["actual"] = row.actual;
  out["variance"] = row.variance;
  out["variancePercent"] =
      row.variance_percent ? core::Json(*row.variance_percent) : core::Json(nullptr);
  return out;
}

core::Json budget_remaining_json(const BudgetRemaining& remaining) {
  core::Json out = core::Json::object();
  out["budgetId"] = core::optional_json(remaining.budget_id);
  out["month"] = remaining.month;
  out["budget"] = remaining.budget;
  out["actual"] = remaining.actual;
  out["remaining"] = remaining.remaining;
  out["warning"] = core::optional_json(remaining.warning);
  return out;
}

core::Json purchase_budget_preview_json(const PurchaseBudgetPreview& preview) {
  core::Json out = core::Json::object();
  out["budgetAvailable"] = preview.budget_available;
  out["warnings"] = preview.warnings;
  return out;
}

core::Result<std::vector<BudgetReportRow>> budget_report(BooksContext& books,
                                                         const BudgetReportQuery& query) {
  // Equal dates pass, which makes a one-day report valid.
  if (query.from > query.to) return std::unexpected(core::invalid_input(kCheckReportDates));
  const Budget budget = TAVORO_TRY(load_budget(books, query.id));
  std::vector<Account> accounts = TAVORO_TRY(list_accounts(books));
  // Only the type decides, so archived income and expense accounts keep their rows.
  std::erase_if(accounts, [](const Account& account) { return !is_report_account(account); });
  // Income first, then the others, each by code as the chart lists them.
  std::ranges::stable_partition(
      accounts, [](const Account& account) { return account.type == core::AccountType::Income; });

  // Keyed by views into the budget's lines. An account that is not in the report may collect a sum
  // here, but no row shows it.
  std::unordered_map<std::string_view, core::Amount> budgeted;
  LineShare share(budget, query);
  for (const BudgetLine& line : budget.lines) {
    if (query.branch && line.branch != query.branch) continue;
    const core::Amount part = TAVORO_TRY(share.of(line));
    core::Amount& sum = budgeted[line.account_id];
    // Shares are rounded line by line before they are added, so reports over parts of a month can
    // add up to slightly more or less than the line.
    sum = TAVORO_TRY(core::add_amounts(sum, part));
  }
  const auto actuals = TAVORO_TRY(report_actuals(books, accounts, query));

  std::vector<BudgetReportRow> rows;
  rows.reserve(accounts.size());
  for (const Account& account : accounts) {
    BudgetReportRow row;
    row.account_id = account.id;
    row.code = account.code;
    row.name = account.name;
    row.account_type = account.type;
    if (const auto found = budgeted.find(account.id); found != budgeted.end()) {
      row.budget = found->second;
    }
    if (const auto found = actuals.find(account.id); found != actuals.end()) {
      row.actual = found->second;
    }
    // Subtracted in the wide type and then checked, so a difference too large for an amount
    // becomes an error instead of wrapping. Actual 12500 against 10000 gives 2500: overspent for
    // an expense, earned beyond plan for income.
    row.variance = TAVORO_TRY(core::safe_amount(core::Wide{row.actual} - row.budget));
    // A zero budget has no percentage, and the field stays empty.
    if (row.budget != 0) {
      // Dividing by the size of the budget keeps the variance's sign: budget -1000 and actual
      // -1200 give -20, where the signed budget would give +20.
      const double magnitude = static_cast<double>(row.budget < 0 ? -row.budget : row.budget);
      row.variance_percent = static_cast<double>(row.variance) / magnitude * 100.0;
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

core::Result<BudgetRemaining> budget_availability(BooksContext& books, std::string_view account_id,
                                                  std::string_view date,
                                                  const std::optional<std::string>& branch) {
  // An unknown or archived account is refused before any budget is read.
  const Account account = TAVORO_TRY(get_active_account(books, account_id));
  // Candidates and families refer into this list, so it must live unchanged to the end of the
  // function.
  const std::vector<Budget> budgets = TAVORO_TRY(list_budgets(books));
  std::vector<Candidate> candidates;
  for (const Budget& budget : budgets) {
    if (budget.status != BudgetStatus::Approved) continue;
    std::optional<Candidate> found = TAVORO_TRY(candidate_of(budget, account_id, date, branch));
    if (found) candidates.push_back(std::move(*found));
  }
  // The last element is the latest: by year, then version, with the id settling ties so the choice
  // does not depend on list order.
  std::ranges::sort(candidates, [](const Candidate& a, const Candidate& b) {
    return std::tie(a.budget->year, a.budget->version, a.budget->id) <
           std::tie(b.budget->year, b.budget->version, b.budget->id);
  });
  std::unordered_set<std::string_view> families;
  // Several versions of one family are the normal course and count once; only different families
  // lead to the warning.
  for (const Candidate& candidate : candidates) families.insert(candidate.budget->family_id);

  BudgetRemaining remaining;
  std::string start;
  if (candidates.empty()) {
    // Without a budget there is no fiscal start to follow, so the calendar month of the date is
    // used: 2024-03-10 counts actuals from 2024-03-01.
    remaining.month = std::string(date.substr(0, 7));
    start = remaining.month + "-01";
  } else {
    const Candidate& chosen = candidates.back();
    remaining.budget_id = chosen.budget->id;
    remaining.month = chosen.month;
    start = chosen.start;
    // More than one line can match, for instance one per branch when no branch was asked, so they
    // are added up.
    for (const BudgetLine& line : chosen.budget->lines) {
      if (line.month != chosen.month || line.account_id != account_id) continue;
      if (!branch_matches(line, branch)) continue;
      remaining.budget = TAVORO_TRY(core::add_amounts(remaining.budget, line.amount));
    }
  }
  // Counts only up to the date asked, not to the end of the month's period, while the budget is
  // the whole month's.
  remaining.actual =
      TAVORO_TRY(budget_account_actual(books, account.id, account.type, start, date, branch));
  remaining.remaining =
      TAVORO_TRY(core::safe_amount(core::Wide{remaining.budget} - remaining.actual));
  // At most one warning is given. Competing families hide overspending, though the remaining
  // amount still shows it as a negative number.
  if (candidates.empty()) {
    remaining.warning = std::string(kNoApprovedBudget);
  } else if (families.size() > 1) {
    remaining.warning = std::string(kSeveralBudgets);
  } else if (remaining.remaining < 0) {
    remaining.warning = std::string(kSpendingExceeds);
  }
  return remaining;
}

core::Result<PurchaseBudgetPreview> check_purchase_budget(BooksContext& books,
                                                          std::span<const BudgetPurchaseLine> lines,
                                                          const core::Dims& dims,
                                                          std::string_view date,
                                                          bool without_remaining) {
  PurchaseBudgetPreview preview;
  const bool on = TAVORO_TRY(module_enabled(books, "budgets"));
  // With the module off the answer is the default preview, not available and without warnings, and
  // the lines are not looked at.
  if (!on) return preview;
  preview.budget_available = true;
  // Grouped by account, then branch with the absent branch first.
  using Group = std::pair<std::string, std::optional<std::string>>;
  std::map<Group, core::Amount> groups;
  for (const BudgetPurchaseLine& line : lines) {
    if (!line.account_id) continue;
    // The line's own branch comes before the document's.
    const std::optional<std::string>& branch = line.dims.branch ? line.dims.branch : dims.branch;
    // Lines of the same account and branch are weighed as one sum, since two that each fit may
    // exceed the budget together.
    core::Amount& sum = groups[Group{*line.account_id, branch}];
    sum = TAVORO_TRY(core::add_amounts(sum, line.net));
  }
  for (const auto& [group, amount] : groups) {
    const auto& [account_id, branch] = group;
    BudgetRemaining answer = TAVORO_TRY(budget_availability(books, account_id, date, branch));
    // A branch without a budget falls back to the account as a whole. The second answer replaces
    // the first along with its warning, and its budget and actual then cover all branches.
    if (!answer.budget_id && branch) {
      answer = TAVORO_TRY(budget_availability(books, account_id, date, std::nullopt));
    }
    const Account account = TAVORO_TRY(get_active_account(books, account_id));
    if (answer.warning) {
      preview.warnings.push_back(account.name + ": " + *answer.warning + ".");
    }
    // Spending exactly what remains raises nothing: 4000 against 4000 passes, 4000 against 3999
    // warns. This can follow the warning above for the same account, and without_remaining turns
    // off only this check.
    if (answer.budget_id && !without_remaining && answer.remaining < amount) {
      preview.warnings.push_back(account.name + ": " + std::string(kPurchaseExceeds));
    }
  }
  return preview;
}

}  // namespace tavoro::db
