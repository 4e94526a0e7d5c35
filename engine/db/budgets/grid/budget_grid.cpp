// Filling a version's lines in bulk: an annual amount spread over the twelve
// months, and the CSV grid of account code, branch and twelve months written
// out and read back. Both writes end in the one save path of versions.
#include <algorithm>
#include <array>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <unordered_map>

#include "core/csv_cell.hpp"
#include "core/csv_table.hpp"
#include "core/result.hpp"
#include "db/base/write_transaction.hpp"
#include "db/books/books.hpp"
#include "db/budgets/budgets.hpp"
#include "db/budgets/record/budget_math.hpp"

namespace tavoro::db {
namespace {

constexpr std::size_t kMostExportBytes = 4'194'304;
// The account code, the branch and twelve months. The import reads month i from cell i + 2, so the
// layout and this count change together.
constexpr std::size_t kGridColumns = 14;
constexpr std::string_view kUseTemplateHeaders = "Use the budget template's headers";
constexpr std::string_view kRowNeedsColumns =
    "Each budget CSV row needs an account, branch and 12 months";
constexpr std::string_view kAccountCodeAmbiguous = "Account code is missing or ambiguous";
constexpr std::string_view kAmountsMustBeNumbers = "Budget amounts must be numbers";

// Returns a Status, so that a TAVORO_TRY around it leaves the calling function with the error
// whatever that function's own result type is.
core::Status refuse_grid(std::string_view message) {
  return std::unexpected(core::invalid_input(message));
}

// A text cell of the grid: a leading apostrophe is doubled so that the reader,
// which drops one apostrophe before a formula start or another apostrophe,
// gives back exactly the text written; then the spreadsheet guard.
core::Result<std::string> guarded_text_cell(std::string_view text) {
  const std::string cell = text.starts_with('\'') ? "'" + std::string(text) : std::string(text);
  return core::csv_safe_cell(cell, false);
}

// An optional sign and decimal digits only; beyond the money range INVALID_AMOUNT.
core::Result<core::Amount> grid_amount(std::string_view cell) {
  bool negative = false;
  if (!cell.empty() && (cell.front() == '+' || cell.front() == '-')) {
    negative = cell.front() == '-';
    cell.remove_prefix(1);
  }
  // An empty cell is refused, so a month without a plan must say 0. A lone sign is empty by now
  // and is refused too, as are "1.5", "1e3" and digits with spaces around them.
  if (cell.empty() || !std::ranges::all_of(cell, [](char c) { return c >= '0' && c <= '9'; })) {
    return std::unexpected(core::invalid_input(kAmountsMustBeNumbers));
  }
  core::Wide value = 0;
  for (const char c : cell) {
    value = value * 10 + (c - '0');
    // Checked after every digit, so a very long number is refused before the running value can
    // outgrow its type.
    if (value > core::kMaxSafeAmount) {
      return std::unexpected(core::invalid_amount(core::kUnsafeAmount));
    }
  }
  return core::safe_amount(negative ? -value : value);
}

// Carries the stored name and status over, so a bulk fill changes only the lines. The note is the
// caller's, not the stored one: an approved version stays approved and its save needs a note given
// with this change.
BudgetSave save_of(const Budget& budget, std::vector<BudgetLine> lines,
                   const std::optional<std::string>& note) {
  return BudgetSave{budget.id, budget.name, budget.status, std::move(lines), note};
}

// Computes twelve new lines for one account and branch, swaps them for the old ones and saves. It
// must run inside a write, which spread_budget opens.
core::Result<Budget> spread_in_write(BooksContext& books, const BudgetSpread& input) {
  const Budget budget = TAVORO_TRY(load_budget(books, input.id));
  const Account account = TAVORO_TRY(get_active_account(books, input.account_id));
  const std::vector<std::string> months = TAVORO_TRY(budget_fiscal_months(budget));
  std::vector<core::Wide> weights;
  for (const std::string& month : months) {
    const std::string earlier = TAVORO_TRY(budget_math::month_a_year_earlier(month));
    // Each month is weighed by the same month a year before, cut at the fiscal day. With a fiscal
    // start of 04-15, the month 2025-04 looks at 2024-04-15 to 2024-05-14.
    const BudgetPeriod period = TAVORO_TRY(budget_month_days(budget.fiscal_start, earlier));
    core::Wide weight = 1;
    if (input.seasonal) {
      const core::Amount actual = TAVORO_TRY(budget_account_actual(
          books, account.id, account.type, period.from, period.to, input.branch));
      // The size of the actual counts, not its sign, so a month of net refunds cannot give a
      // negative weight or cancel another month in the total. It is widened first because the
      // smallest int64 has no positive counterpart.
      weight = actual < 0 ? -core::Wide{actual} : core::Wide{actual};
    }
    weights.push_back(weight);
  }
  // A seasonal spread with no actuals last year falls back to an even one; otherwise the total
  // would be zero and the division below would fail.
  if (std::ranges::all_of(weights, [](core::Wide w) { return w == 0; })) {
    std::ranges::fill(weights, core::Wide{1});
  }
  core::Wide total = 0;
  for (const core::Wide w : weights) total += w;

  std::vector<BudgetLine> lines = budget.lines;
  // Removes only the lines with this very branch, where none matches none alone, so the account's
  // other branches keep their amounts. Without this the lines added below would duplicate the old
  // ones.
  std::erase_if(lines, [&](const BudgetLine& line) {
    return line.account_id == input.account_id && line.branch == input.branch;
  });
  // Cumulative rounding: each month takes the growth of its running share, so
  // the twelve amounts add up to the annual amount exactly.
  core::Wide running = 0;
  core::Amount previous = 0;
  for (std::size_t i = 0; i < months.size(); ++i) {
    running += weights[i];
    // Example with even weights and an annual 100: the running shares are 100/12 = 8, 200/12 = 16,
    // 300/12 = 25 and 400/12 = 33, giving months of 8, 8, 9 and 8. In the last month running
    // equals total, so the share is the full 100.
    const core::Wide share = running * input.annual / total;
    if (share > std::numeric_limits<std::int64_t>::max() ||
        share < std::numeric_limits<std::int64_t>::min()) {
      return std::unexpected(core::invalid_input("Budget is too large"));
    }
    const core::Amount reached = TAVORO_TRY(core::safe_amount(share));
    const core::Amount amount = TAVORO_TRY(core::safe_amount(core::Wide{reached} - previous));
    previous = reached;
    lines.push_back(BudgetLine{input.account_id, months[i], input.branch, amount});
  }
  return check_and_save_budget(books, save_of(budget, std::move(lines), input.note));
}

}  // namespace

core::Result<std::string> budget_export_csv(BooksContext& books, std::string_view id) {
  const Budget budget = TAVORO_TRY(load_budget(books, id));
  const std::vector<std::string> months = TAVORO_TRY(budget_fiscal_months(budget));
  const std::vector<Account> chart = TAVORO_TRY(list_accounts(books));
  // Holds views into the strings of chart, which must therefore outlive it unchanged.
  std::unordered_map<std::string_view, std::string_view> codes;
  for (const Account& account : chart) codes.emplace(account.id, account.code);

  using Key = std::pair<std::string, std::optional<std::string>>;
  // Ordered by account id and then branch, with the row for no branch first, so the same version
  // always exports its rows in the same order.
  std::map<Key, std::array<core::Amount, 12>> rows;
  for (const BudgetLine& line : budget.lines) {
    const auto month = std::ranges::find(months, line.month);
    // A line outside the year or on an unknown account fails the export instead of being left out,
    // because an import of the grid replaces every line and would lose it.
    if (month == months.end() || !codes.contains(line.account_id)) {
      return std::unexpected(core::storage_error());
    }
    auto [row, made] = rows.try_emplace(Key{line.account_id, line.branch});
    if (made) row->second.fill(0);
    // Months without a line stay 0 in the row. An account planned for one month therefore comes
    // back from an import with twelve lines, eleven of them zero.
    row->second[static_cast<std::size_t>(month - months.begin())] = line.amount;
  }

  std::string text;
  const auto add_cell = [&](std::string_view cell, bool first) {
    if (!first) text += ',';
    text += cell;
  };
  std::vector<std::string> header{"account_code", "branch"};
  header.insert(header.end(), months.begin(), months.end());
  for (std::size_t i = 0; i < header.size(); ++i) {
    const std::string cell = TAVORO_TRY(guarded_text_cell(header[i]));
    add_cell(cell, i == 0);
  }
  text += "\r\n";
  for (const auto& [key, amounts] : rows) {
    const std::string code = TAVORO_TRY(guarded_text_cell(codes.at(key.first)));
    // No branch is written as an empty cell, which the import reads back as no branch.
    const std::string branch = TAVORO_TRY(guarded_text_cell(key.second.value_or("")));
    add_cell(code, true);
    add_cell(branch, false);
    // Amounts skip the text guard and are written as the bare sign and digits that grid_amount
    // accepts.
    for (const core::Amount amount : amounts) add_cell(std::to_string(amount), false);
    text += "\r\n";
    // Tested after each row, so the text can pass the limit by one row at most before the export
    // is refused; a cut-off grid is never returned.
    if (text.size() > kMostExportBytes) {
      return std::unexpected(core::invalid_input(core::kTextTooLong));
    }
  }
  return text;
}

namespace {

core::Result<Budget> import_in_write(BooksContext& books, std::string_view id, std::string_view csv,
                                     const std::optional<std::string>& note) {
  const Budget budget = TAVORO_TRY(load_budget(books, id));
  core::CsvTable records = TAVORO_TRY(core::parse_csv(csv));
  // A blank line (a spreadsheet's trailing one) is no grid row.
  std::erase_if(records, [](const std::vector<std::string>& row) {
    return row.size() == 1 && row.front().empty();
  });
  const std::vector<std::string> months = TAVORO_TRY(budget_fiscal_months(budget));
  std::vector<std::string> header{"account_code", "branch"};
  header.insert(header.end(), months.begin(), months.end());
  // The header must match cell by cell, months included, so a grid exported for one financial year
  // cannot be imported into a version of another.
  if (records.empty() || records.front() != header) TAVORO_TRY(refuse_grid(kUseTemplateHeaders));

  const std::vector<Account> chart = TAVORO_TRY(list_accounts(books));
  // Keeps every account id under its code, so that a code shared by two accounts is refused below
  // instead of silently picking one.
  std::unordered_map<std::string_view, std::vector<std::string_view>> by_code;
  for (const Account& account : chart) by_code[account.code].push_back(account.id);

  std::vector<BudgetLine> lines;
  for (std::size_t r = 1; r < records.size(); ++r) {
    const std::vector<std::string>& record = records[r];
    // Must come before the cells are read, as record[i + 2] goes up to index 13.
    if (record.size() != kGridColumns) TAVORO_TRY(refuse_grid(kRowNeedsColumns));
    const auto found = by_code.find(record[0]);
    if (found == by_code.end() || found->second.size() != 1)
      TAVORO_TRY(refuse_grid(kAccountCodeAmbiguous));
    const std::string_view branch_cell = record[1];
    const std::optional<std::string> branch =
        branch_cell.empty() ? std::nullopt : std::optional<std::string>(branch_cell);
    for (std::size_t i = 0; i < months.size(); ++i) {
      const core::Amount amount = TAVORO_TRY(grid_amount(record[i + 2]));
      // Two rows with the same code and branch give the same account, month and branch twice; that
      // is left to the duplicate check of the save.
      lines.push_back(BudgetLine{std::string(found->second.front()), months[i], branch, amount});
    }
  }
  // The list was built from the grid alone, so accounts missing from it lose their lines, and a
  // grid with only its header passes an empty list.
  return check_and_save_budget(books, save_of(budget, std::move(lines), note));
}

}  // namespace

// Both writes read the book (last year's actuals, the chart) inside the write
// whose save they end in, so what they read still holds when the lines are saved.
core::Result<Budget> spread_budget(BooksContext& books, const BudgetSpread& input) {
  // Filled inside the body but returned only after write_transaction has succeeded, so a caller
  // never receives a version whose write failed.
  Budget saved;
  const WriteBody body = [&](BooksContext& inner) -> core::Status {
    saved = TAVORO_TRY(spread_in_write(inner, input));
    return {};
  };
  TAVORO_TRY(write_transaction(books, body));
  return saved;
}

core::Result<Budget> budget_import_csv(BooksContext& books, std::string_view id,
                                       std::string_view csv,
                                       const std::optional<std::string>& note) {
  Budget saved;
  // The error of any refused row leaves the body and so fails the whole write: a grid is imported
  // completely or not at all.
  const WriteBody body = [&](BooksContext& inner) -> core::Status {
    saved = TAVORO_TRY(import_in_write(inner, id, csv, note));
    return {};
  };
  TAVORO_TRY(write_transaction(books, body));
  return saved;
}

}  // namespace tavoro::db
