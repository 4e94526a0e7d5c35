// Creating, saving and copying budget versions. Every check that reads the book
// runs inside the write, so what it saw still holds when the version is stored.
#include <algorithm>
#include <charconv>
#include <limits>
#include <set>
#include <tuple>
#include <unordered_set>

#include "core/error.hpp"
#include "core/result.hpp"
#include "db/base/store.hpp"
#include "db/base/sync/sync_state.hpp"
#include "db/base/text_rules.hpp"
#include "db/base/write_transaction.hpp"
#include "db/books/books.hpp"
#include "db/budgets/budgets.hpp"
#include "db/budgets/record/budget_math.hpp"
#include "db/budgets/record/budget_record.hpp"

namespace tavoro::db {
namespace {

// Makes, saves and copies budgets, with one write transaction for each of the three public calls.
// Checks on the input alone come first; the write body then loads, checks and stores through the
// inner books handle. The result leaves the body through a captured local and is returned only
// once write_transaction has succeeded. Creation starts a new family and may draw lines from
// earlier postings or another budget, a save edits one stored version in place, and a copy takes
// its number from a counter in meta. A failing step ends its function early through TAVORO_TRY.
constexpr std::size_t kMostNameBytes = 256;
constexpr std::size_t kMostNoteBytes = 4'096;
constexpr std::string_view kEnterBudgetName = "Enter a budget name";
constexpr std::string_view kCheckYearAndChange = "Check the financial year and percentage change";
constexpr std::string_view kOneSource = "Start from last year's actuals or from a budget, not both";
constexpr std::string_view kTooManyLines = "A budget can have at most 120,000 lines";
constexpr std::string_view kExplainChange = "Explain the change to the approved budget";
constexpr std::string_view kCheckLines =
    "Check accounts, financial-year months and duplicate budget lines";
// Basis points in a whole: a change of 1,500 gives the ratio 11,500 to 10,000, or 115 percent.
constexpr std::int64_t kWholeBps = 10'000;

// The version series of this device: its sync series, else its node; the
// empty text while device sync was never set up.
core::Result<std::string> device_version_series(BooksContext& books) {
  const std::optional<SyncState> state = TAVORO_TRY(read_sync_state(books));
  if (!state) return std::string();
  return state->series.empty() ? state->node : state->series;
}

// Decides which accounts creation carries lines for. A save is wider: check_budget_lines takes any
// account that is not archived, an asset too.
bool is_budget_source(const Account& account) {
  return !account.is_archived() &&
         (account.type == core::AccountType::Income || account.type == core::AccountType::Expense);
}

// The factor is (10,000 + change) / 10,000, so 1,001 at a change of 1,500 is 1,151.15 and comes
// out as 1,151. create_budget refuses a change below -10,000, which keeps the factor from going
// negative.
core::Result<core::Amount> scaled(core::Amount amount, std::int32_t change_bps) {
  return budget_math::allocate_amount(amount, kWholeBps + change_bps, kWholeBps);
}

// Gives every source account a line for every month of the new budget, zero amounts included, so
// three accounts over twelve months make 36 lines.
core::Result<std::vector<BudgetLine>> lines_from_actuals(BooksContext& books,
                                                         const std::vector<Account>& sources,
                                                         const Budget& budget,
                                                         const BudgetCreate& input) {
  const std::vector<std::string> months = TAVORO_TRY(budget_fiscal_months(budget));
  std::vector<BudgetPeriod> periods;
  // periods runs parallel to months: periods[i] is the day range of the month one year before
  // months[i]. It is worked out once here and reused for each account.
  for (const std::string& month : months) {
    const std::string earlier = TAVORO_TRY(budget_math::month_a_year_earlier(month));
    BudgetPeriod period = TAVORO_TRY(budget_month_days(budget.fiscal_start, earlier));
    periods.push_back(std::move(period));
  }
  std::vector<BudgetLine> lines;
  for (const Account& account : sources) {
    for (std::size_t i = 0; i < months.size(); ++i) {
      // input.branch both narrows the actuals and is written on the line; without one the amount
      // covers the account's postings across branches.
      const core::Amount actual = TAVORO_TRY(budget_account_actual(
          books, account.id, account.type, periods[i].from, periods[i].to, input.branch));
      const core::Amount amount = TAVORO_TRY(scaled(actual, input.change_bps));
      lines.push_back(BudgetLine{account.id, months[i], input.branch, amount});
    }
  }
  return lines;
}

core::Result<std::vector<BudgetLine>> lines_from_budget(const std::vector<Account>& sources,
                                                        const Budget& source, const Budget& budget,
                                                        std::int32_t change_bps) {
  // Lines move by their position in the financial year, not by calendar month. The first month of
  // a July 2024 year, 2024-07, lands on the first month of a January 2026 year, 2026-01.
  const std::vector<std::string> from_months = TAVORO_TRY(budget_fiscal_months(source));
  const std::vector<std::string> to_months = TAVORO_TRY(budget_fiscal_months(budget));
  // Holds views into the ids of sources, so sources must stay unchanged while this set is in use.
  std::unordered_set<std::string_view> allowed;
  for (const Account& account : sources) allowed.insert(account.id);
  std::vector<BudgetLine> lines;
  for (const BudgetLine& line : source.lines) {
    if (!allowed.contains(line.account_id)) continue;
    const auto at = std::ranges::find(from_months, line.month);
    // A month outside the source's own financial year has no position to carry over, so its line
    // is left out.
    if (at == from_months.end()) continue;
    const core::Amount amount = TAVORO_TRY(scaled(line.amount, change_bps));
    // Tested after scaling, so amounts that round to zero go too, and a change of -10,000 leaves
    // no lines at all.
    if (amount == 0) continue;
    lines.push_back(BudgetLine{line.account_id,
                               to_months[static_cast<std::size_t>(at - from_months.begin())],
                               line.branch, amount});
  }
  return lines;
}

core::Status refuse_version(std::string_view message) {
  return std::unexpected(core::invalid_input(message));
}

// The line checks of a save, against the stored version's months and the
// accounts the lines name that are not archived, each read by its key.
core::Status check_budget_lines(BooksContext& books, const Budget& stored,
                                std::span<const BudgetLine> lines) {
  const std::vector<std::string> months = TAVORO_TRY(budget_fiscal_months(stored));
  // Naming each account once keeps the chart lookup to the distinct ids. An unknown id never
  // reaches live, so its line is refused below.
  std::set<std::string_view> unique;
  for (const BudgetLine& line : lines) unique.insert(line.account_id);
  const std::vector<std::string> named(unique.begin(), unique.end());
  const std::vector<Account> chart = TAVORO_TRY(list_accounts(books, named));
  std::unordered_set<std::string_view> live;
  for (const Account& account : chart) {
    if (!account.is_archived()) live.insert(account.id);
  }
  using Key = std::tuple<std::string_view, std::string_view, bool, std::string_view>;
  // The bool tells a line with no branch from one whose branch is an empty text; both have an
  // empty view in the last field.
  std::set<Key> seen;
  for (const BudgetLine& line : lines) {
    if (line.branch) TAVORO_TRY(check_text_limit(*line.branch, kMostNoteBytes));
    const bool known_month = std::ranges::find(months, line.month) != months.end();
    const Key key{line.account_id, line.month, line.branch.has_value(),
                  line.branch ? std::string_view(*line.branch) : std::string_view()};
    if (!live.contains(line.account_id) || !known_month || !seen.insert(key).second) {
      return refuse_version(kCheckLines);
    }
  }
  return {};
}

core::Result<Budget> save_in_write(BooksContext& books, const BudgetSave& input) {
  // Starting from the stored version and overwriting only some fields keeps id, family, year,
  // version, series and financial-year start out of a caller's reach.
  Budget budget = TAVORO_TRY(load_budget(books, input.id));
  // The stored status decides, not the one asked for: a draft can be approved without a note,
  // while renaming or reopening an approved budget needs one.
  if (budget.status == BudgetStatus::Approved) {
    TAVORO_TRY(check_required_text(input.note.value_or(""), kMostNoteBytes, kExplainChange));
  } else if (input.note) {
    TAVORO_TRY(check_text_limit(*input.note, kMostNoteBytes));
  }
  TAVORO_TRY(check_budget_lines(books, budget, input.lines));
  budget.name = input.name;
  budget.lines = input.lines;
  budget.note = input.note;
  // Counts status changes in both directions: approving makes 1, reopening makes 2, and a save
  // that keeps the status adds nothing. The merge between devices ranks by this number first, so
  // at its largest value the save fails instead of wrapping to 0.
  if (input.status != budget.status) {
    if (budget.approval_epoch == std::numeric_limits<std::uint32_t>::max()) {
      return std::unexpected(core::storage_error());
    }
    ++budget.approval_epoch;
    budget.status = input.status;
  }
  TAVORO_TRY(store_budget(books, budget));
  return budget;
}

// No stored counter reads as 1, the version a new family starts with. The whole text must be a
// number that fits: "five" or "6x" is a storage error, since guessing a low value could hand out a
// version twice.
core::Result<std::uint32_t> stored_version_counter(BooksContext& books, std::string_view key) {
  const std::optional<std::string> text = TAVORO_TRY(get_meta_value(books, key));
  if (!text) return 1U;
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
  if (text->empty() || error != std::errc() || end != text->data() + text->size()) {
    return std::unexpected(core::storage_error());
  }
  return value;
}

core::Result<Budget> copy_in_write(BooksContext& books, std::string_view id) {
  const Budget source = TAVORO_TRY(load_budget(books, id));
  const std::string series = TAVORO_TRY(device_version_series(books));
  // One counter per family and series. Two devices may both make a version 2, and version_series
  // then tells them apart.
  const std::string key = "budget_version:" + source.family_id + ":" + series;
  const std::uint32_t counter = TAVORO_TRY(stored_version_counter(books, key));
  // The larger one wins: version 3 with a counter of 5 makes 6, and version 2 with no counter
  // makes 3.
  const std::uint32_t last = std::max(source.version, counter);
  if (last == std::numeric_limits<std::uint32_t>::max()) {
    return std::unexpected(core::storage_error());
  }
  // Moved in the same write as the copy. Copying version 1 twice therefore gives 2 and then 3, not
  // 2 both times.
  TAVORO_TRY(set_meta_value(books, key, std::to_string(last + 1)));
  Budget copy = source;
  copy.id = TAVORO_TRY(new_id(books));
  copy.version = last + 1;
  copy.version_series = series;
  // The copy keeps the family, lines and financial year but starts its approval afresh, so a copy
  // of an approved budget can be edited without a reason.
  copy.approval_epoch = 0;
  copy.status = BudgetStatus::Draft;
  copy.note.reset();
  TAVORO_TRY(store_budget(books, copy));
  return copy;
}

}  // namespace

core::Result<Budget> create_budget(BooksContext& books, const BudgetCreate& input) {
  TAVORO_TRY(check_required_text(input.name, kMostNameBytes, kEnterBudgetName));
  // Both ranges include their ends. The lowest change brings amounts to zero; the highest,
  // 1,000,000, multiplies them by 101.
  if (input.year < 101 || input.year > 9'998 || input.change_bps < -10'000 ||
      input.change_bps > 1'000'000) {
    return std::unexpected(core::invalid_input(kCheckYearAndChange));
  }
  if (input.branch) TAVORO_TRY(check_text_limit(*input.branch, kMostNoteBytes));
  if (input.from_actuals && input.from_budget)
    return std::unexpected(core::invalid_input(kOneSource));
  Budget made;
  const WriteBody body = [&](BooksContext& inner) -> core::Status {
    const Company company = TAVORO_TRY(require_company(inner));
    std::optional<Budget> source;
    if (input.from_budget) source = TAVORO_TRY(load_budget(inner, *input.from_budget));
    // Only a budget drawn from the actuals or from another one goes over the
    // chart; an empty one reads none of it.
    std::vector<Account> sources;
    if (input.from_actuals || source) sources = TAVORO_TRY(list_accounts(inner));
    std::erase_if(sources, [](const Account& account) { return !is_budget_source(account); });
    Budget budget;
    budget.id = TAVORO_TRY(new_id(inner));
    // The first version lends its own id to the family; copies keep this family_id while taking a
    // new id.
    budget.family_id = budget.id;
    budget.name = input.name;
    budget.year = input.year;
    budget.version_series = TAVORO_TRY(device_version_series(inner));
    // Year and start must be set before the lines are drawn, because budget_fiscal_months works
    // from them. The start is stored with the budget, so a later change to the company's start
    // leaves its months alone.
    budget.fiscal_start = company.fiscal_year_start;
    if (input.from_actuals) {
      budget.lines = TAVORO_TRY(lines_from_actuals(inner, sources, budget, input));
    } else if (source) {
      budget.lines = TAVORO_TRY(lines_from_budget(sources, *source, budget, input.change_bps));
    }
    TAVORO_TRY(store_budget(inner, budget));
    made = std::move(budget);
    return {};
  };
  TAVORO_TRY(write_transaction(books, body));
  return made;
}

core::Result<Budget> check_and_save_budget(BooksContext& books, const BudgetSave& input) {
  TAVORO_TRY(check_required_text(input.name, kMostNameBytes, kEnterBudgetName));
  // Exactly kMostBudgetLines lines pass. A longer list is turned away before a write begins or any
  // line is looked at.
  if (input.lines.size() > kMostBudgetLines)
    return std::unexpected(core::invalid_input(kTooManyLines));
  Budget saved;
  const WriteBody body = [&](BooksContext& inner) -> core::Status {
    saved = TAVORO_TRY(save_in_write(inner, input));
    return {};
  };
  TAVORO_TRY(write_transaction(books, body));
  return saved;
}

core::Result<Budget> copy_budget_version(BooksContext& books, std::string_view id) {
  Budget copy;
  const WriteBody body = [&](BooksContext& inner) -> core::Status {
    copy = TAVORO_TRY(copy_in_write(inner, id));
    return {};
  };
  TAVORO_TRY(write_transaction(books, body));
  return copy;
}

}  // namespace tavoro::db
