// A monthly summary kept in a spreadsheet: one row per month and category, with
// one amount and its direction, or money in and money out columns, and section
// rows ("Income", "Expenses") that set the direction of the rows below them. The
// layouts of a month or a category per row are read in switch_monthly_cross.cpp.
#include <array>
#include <cstdlib>

#include "importers/reading.hpp"
#include "importers/switch/switch_readers.hpp"

namespace tavoro::importers::switching {
namespace monthly_reader {
namespace {

// These lists hold the headings a column may carry. The month and category lists together find the
// header row, so a sheet lacking either goes to the grid readers instead.
constexpr auto kMonth = std::to_array<std::string_view>(
    {"month", "period", "month ending", "month/year", "month year", "mwezi"});
constexpr auto kCategory = std::to_array<std::string_view>(
    {"category", "account", "item", "type of expense", "description", "details", "head"});
constexpr auto kAmount = std::to_array<std::string_view>(
    {"amount", "total", "value", "kes", "ksh", "amount kes", "amount ksh"});
constexpr auto kIn = std::to_array<std::string_view>(
    {"money in", "income", "in", "received", "receipts", "inflow", "credit"});
constexpr auto kOut = std::to_array<std::string_view>(
    {"money out", "expense", "expenses", "out", "paid", "payments", "outflow", "debit", "spent"});
constexpr auto kDirection =
    std::to_array<std::string_view>({"type", "in/out", "direction", "kind"});
constexpr auto kInSections = std::to_array<std::string_view>(
    {"income", "sales", "revenue", "money in", "in", "receipts", "inflow", "inflows", "takings"});
constexpr auto kOutSections =
    std::to_array<std::string_view>({"expenses", "expense", "costs", "money out", "out", "payments",
                                     "outflow", "outflows", "spending", "overheads"});

}  // namespace

// Tries the text as a full date first, then pads it with a day in three ways and keeps the first
// that reads: "Jan 2025" is tried as "1 Jan 2025", "2025-01" as "2025-01-01", "01/2025" as
// "1/01/2025". Blank text gives no month.
std::optional<std::string> read_month(std::string_view text) {
  const std::string_view t = trim_text(text);
  if (t.empty()) return std::nullopt;
  std::optional<std::string> date = read_date(t, DateOrder::DayMonthYear);
  if (!date) date = read_date("1 " + std::string(t), DateOrder::DayMonthYear);
  if (!date) date = read_date(std::string(t) + "-01", DateOrder::YearMonthDay);
  if (!date) date = read_date("1/" + std::string(t), DateOrder::DayMonthYear);
  if (!date) return std::nullopt;
  // The year and month of the date: "2025-03-31" and "2025-03-01" both give "2025-03", so a
  // month-ending date falls in its own month.
  return date->substr(0, 7);
}

namespace {

// Reads the row's own direction cell. A word in neither list gives nothing, which lets the caller
// fall back on the section above.
std::optional<std::string> direction_word(std::string_view text) {
  const std::string n = normal(text);
  if (one_of(n, {"in", "money in", "income", "received", "receipt", "receipts", "inflow", "credit",
                 "cr", "sales", "revenue"})) {
    return "in";
  }
  if (one_of(n, {"out", "money out", "expense", "expenses", "paid", "payment", "payments",
                 "outflow", "debit", "dr", "spent", "cost", "costs"})) {
    return "out";
  }
  return std::nullopt;
}

}  // namespace

bool is_month_heading(std::string_view normal_heading) {
  return one_of(normal_heading, kMonth);
}

// Kept apart from direction_word because the words differ: "takings" and "overheads" head a
// section, while "cr" and "dr" mark a single row. The grid with categories down uses it too.
std::optional<std::string> section_word(std::string_view label) {
  const std::string n = normal(label);
  if (one_of(n, kInSections)) return "in";
  if (one_of(n, kOutSections)) return "out";
  return std::nullopt;
}

}  // namespace monthly_reader

}  // namespace tavoro::importers::switching

namespace tavoro::importers {

std::optional<MonthlySummary> read_monthly_summary(const Rows& rows, const Currency& currency) {
  using namespace switching;
  using namespace switching::monthly_reader;
  // Both headings must be found, and an amount column of some kind as well. Otherwise the grid
  // with months across is tried before the one with months down, and the latter's answer, even
  // none, is final.
  const auto t = find_table(rows, "", {kMonth, kCategory});
  if (!t || !(t->has(kAmount) || t->has(kIn) || t->has(kOut))) {
    if (auto across = read_category_rows(rows, currency)) return across;
    return read_month_rows(rows, currency);
  }
  const auto month_col = t->column(kMonth);
  const auto category_col = t->column(kCategory);
  const auto amount_col = t->column(kAmount);
  const auto in_col = t->column(kIn);
  const auto out_col = t->column(kOut);
  const auto direction_col = t->column(kDirection);
  MonthlySummary summary;
  summary.layout = "monthCategoryRows";
  SwitchFile issues;  // gathers the issues with the shared helpers
  std::optional<std::string> section;
  // Section and month both carry down, so a month written once covers the rows below that leave it
  // blank.
  std::optional<std::string> month;
  for (std::size_t r = t->header + 1; r < rows.size(); ++r) {
    const Row& row = rows[r];
    if (blank_row(row)) continue;
    const std::string_view month_text = cell(row, month_col);
    const std::string_view category = cell(row, category_col);
    const bool no_amounts =
        cell(row, amount_col).empty() && cell(row, in_col).empty() && cell(row, out_col).empty();
    // A row without amounts can still set the section, from its category or, if that is blank, its
    // month cell. Unknown words leave the current section standing.
    if (no_amounts) {
      if (auto said = section_word(category.empty() ? month_text : category)) section = said;
      continue;
    }
    // Totals go before the month is read, or "Total" in the month column would be reported as
    // unreadable and clear the carried month.
    if (is_total_label(category, false) || is_total_label(month_text, false)) continue;
    if (!month_text.empty()) {
      // A failed reading also clears the carried month. Rows below with a blank month are then
      // reported too, not booked to an earlier month.
      month = read_month(month_text);
      if (!month) {
        add_issue(issues, r, "Month not readable", row);
        continue;
      }
    } else if (!month) {
      add_issue(issues, r, "Month not readable", row);
      continue;
    }
    // Every path to this point has a month, so it can be dereferenced. Zero amounts add no row and
    // no issue.
    const auto add = [&](std::string_view text, std::optional<std::string> direction) {
      if (text.empty()) return;
      const auto amount = side_amount(text, currency.exponent);
      if (!amount) {
        add_issue(issues, r, kAmountNotReadable, row);
        return;
      }
      if (*amount == 0) return;
      summary.rows.push_back({*month, std::string(category), *amount, std::move(direction)});
    };
    if (amount_col) {
      std::optional<std::string> direction = direction_word(cell(row, direction_col));
      // The row's own word wins over its section; with neither, the direction stays unset.
      if (!direction) direction = section;
      add(cell(row, amount_col), direction);
    } else {
      // A row with 500 in and 200 out becomes two entries, not one of 300.
      add(cell(row, in_col), "in");
      add(cell(row, out_col), "out");
    }
  }
  summary.issues = std::move(issues.issues);
  return summary;
}

core::Json to_json(const MonthlySummary& summary) {
  core::Json rows = core::Json::array();
  for (const MonthlySummaryRow& row : summary.rows) {
    core::Json item{{"month", row.month}, {"category", row.category}, {"amount", row.amount}};
    // An unknown direction leaves the key out of the item.
    if (row.direction) item["direction"] = *row.direction;
    rows.push_back(std::move(item));
  }
  core::Json issues = core::Json::array();
  for (const Issue& issue : summary.issues) {
    issues.push_back(
        core::Json{{"row", issue.row}, {"message", issue.message}, {"raw", issue.raw}});
  }
  return core::Json{
      {"layout", summary.layout}, {"rows", std::move(rows)}, {"issues", std::move(issues)}};
}

}  // namespace tavoro::importers
