// Monthly summaries laid out as a grid: months across and categories down (with
// section rows "Income" and "Expenses" that set the direction of the categories
// below them), or months down and categories across. A grid is one only when its
// months are months and each month stands once: a cash book with a column per
// category and a row per day has days, several in a month, and is no summary.
#include <algorithm>
#include <set>

#include "importers/reading.hpp"
#include "importers/switch/switch_readers.hpp"

namespace tavoro::importers::switching {
namespace monthly_grid {
namespace {

constexpr std::size_t kGridHeaderSearchRows = 30;

// Months written without their year ("Jan", "February") take the year of the
// lines above the table ("Monthly summary 2025").
std::optional<std::string> title_year(const Rows& rows, std::size_t header) {
  for (std::size_t r = 0; r < header; ++r) {
    for (const std::string& text : rows[r]) {
      for (const std::string_view word : split_words(text)) {
        if (word.size() == 4 &&
            std::ranges::all_of(word, [](char c) { return c >= '0' && c <= '9'; }) &&
            word >= "1900" && word <= "2199") {
          return std::string(word);
        }
      }
    }
  }
  return std::nullopt;
}

// A year alone ("2025") is a year's column, never its January.
std::optional<std::string> month_of(std::string_view text, const std::optional<std::string>& year) {
  const std::string_view t = trim_text(text);
  if (t.empty() || std::ranges::all_of(t, [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  if (auto month = monthly_reader::read_month(t)) return month;
  if (year) return monthly_reader::read_month(std::string(t) + " " + *year);
  return std::nullopt;
}

bool has_amount(const Row& row, std::span<const std::size_t> columns) {
  return std::ranges::any_of(columns, [&](std::size_t c) { return !cell(row, c).empty(); });
}

// Adds the amount of one cell of the grid, or its issue.
void add_cell(const Row& row, std::size_t r, std::size_t column, const std::string& month,
              const std::string& category, const std::optional<std::string>& direction,
              const Currency& currency, MonthlySummary& summary, SwitchFile& issues) {
  const std::string_view text = cell(row, column);
  if (text.empty() || text == "-") return;
  const auto amount = side_amount(text, currency.exponent);
  if (!amount) {
    add_issue(issues, r, kAmountNotReadable, row);
    return;
  }
  if (*amount != 0) summary.rows.push_back({month, category, *amount, direction});
}

}  // namespace
}  // namespace monthly_grid

std::optional<MonthlySummary> read_category_rows(const Rows& rows, const Currency& currency) {
  using namespace monthly_grid;
  const std::size_t limit = std::min(rows.size(), kGridHeaderSearchRows);
  for (std::size_t header = 0; header < limit; ++header) {
    const std::optional<std::string> year = title_year(rows, header);
    std::vector<std::size_t> columns;
    std::vector<std::string> months;
    for (std::size_t c = 0; c < rows[header].size(); ++c) {
      auto month = month_of(rows[header][c], year);
      if (!month || std::ranges::find(months, *month) != months.end()) continue;
      columns.push_back(c);
      months.push_back(std::move(*month));
    }
    if (months.size() < 2 || columns.front() == 0) continue;
    const std::size_t label_column = columns.front() - 1;
    MonthlySummary summary;
    summary.layout = "categoryRows";
    SwitchFile issues;
    std::optional<std::string> section;
    for (std::size_t r = header + 1; r < rows.size(); ++r) {
      const Row& row = rows[r];
      if (blank_row(row)) continue;
      const std::string label = squeeze_spaces(cell(row, label_column));
      if (!has_amount(row, columns)) {
        if (auto said = monthly_reader::section_word(label)) section = said;
        continue;
      }
      if (label.empty() || is_total_label(label, true)) continue;
      // A category is words: a date or an amount there is a table of another kind
      // whose row happened to hold two dates.
      if (read_amount(label, currency.exponent) || read_date(label, DateOrder::DayMonthYear)) {
        return std::nullopt;
      }
      for (std::size_t i = 0; i < columns.size(); ++i) {
        add_cell(row, r, columns[i], months[i], label, section, currency, summary, issues);
      }
    }
    summary.issues = std::move(issues.issues);
    return summary;
  }
  return std::nullopt;
}

std::optional<MonthlySummary> read_month_rows(const Rows& rows, const Currency& currency) {
  using namespace monthly_grid;
  const std::size_t limit = std::min(rows.size(), kGridHeaderSearchRows);
  for (std::size_t header = 0; header < limit; ++header) {
    const Row& heads = rows[header];
    const auto month_column = std::ranges::find_if(
        heads, [](const std::string& h) { return monthly_reader::is_month_heading(normal(h)); });
    if (month_column == heads.end()) continue;
    const auto month_at = static_cast<std::size_t>(month_column - heads.begin());
    std::vector<std::size_t> columns;
    for (std::size_t c = 0; c < heads.size(); ++c) {
      if (c != month_at && !normal(heads[c]).empty() && !is_total_label(heads[c], true)) {
        columns.push_back(c);
      }
    }
    if (columns.size() < 2) return std::nullopt;
    const std::optional<std::string> year = title_year(rows, header);
    MonthlySummary summary;
    summary.layout = "monthRows";
    SwitchFile issues;
    std::set<std::string> seen;
    for (std::size_t r = header + 1; r < rows.size(); ++r) {
      const Row& row = rows[r];
      const std::string_view month_text = cell(row, month_at);
      if (blank_row(row) || !has_amount(row, columns) || is_total_label(month_text, true)) {
        continue;
      }
      const auto month = month_of(month_text, year);
      if (!month) {
        add_issue(issues, r, "Month not readable", row);
        continue;
      }
      // A month twice is a cash book's days, not a summary's months.
      if (!seen.insert(*month).second) return std::nullopt;
      for (const std::size_t c : columns) {
        add_cell(row, r, c, *month, squeeze_spaces(heads[c]), std::nullopt, currency, summary,
                 issues);
      }
    }
    if (seen.empty()) return std::nullopt;
    summary.issues = std::move(issues.issues);
    return summary;
  }
  return std::nullopt;
}

}  // namespace tavoro::importers::switching
