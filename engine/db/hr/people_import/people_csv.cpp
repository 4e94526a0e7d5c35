/*
 * Reads CSV text into numbered rows in one pass, and helps callers find a cell by its column and
 * turn a typed amount into cents. The reader keeps its state in one cursor, where characters
 * gather into a cell, cells into a row, and rows into the result. Limits are tested after each
 * step and once more at the end of the text.
 */
#include "db/hr/people_import/people_csv.hpp"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "core/decimal_text.hpp"
#include "db/base/text_util.hpp"

namespace tavoro::db {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

core::EngineError refusal(std::string_view message) {
  return core::invalid_input(message);
}

// The reader's state between characters.
struct CsvCursor {
  std::vector<ImportLine> rows;
  ImportRow row;
  std::uint32_t row_number = 1;
  std::string cell;
  bool in_quotes = false;
  // Set when a quoted cell closes and cleared when the cell ends. In between, any character but a
  // comma or line end is refused, as in "b"c.
  bool after_quote = false;

  void end_cell() {
    row.push_back(std::move(cell));
    cell.clear();
    after_quote = false;
  }

  // A row of empty cells only is a blank line and is dropped, though it keeps
  // its number, so a refusal names the row the person sees.
  void end_row() {
    end_cell();
    if (std::ranges::any_of(row, [](const std::string& text) { return !text.empty(); })) {
      rows.push_back({.row = row_number, .cells = std::move(row)});
    }
    row.clear();
    ++row_number;
  }

  // The row counts cells already ended, not the one being read, so a line of 65 cells passes with
  // its 64 commas and a 65th comma is refused.
  bool within_limits() const {
    return cell.size() <= kMostImportCellBytes && row.size() <= kMostImportCells &&
           rows.size() <= kMostImportRows;
  }
};

}  // namespace

core::Result<std::vector<ImportLine>> read_import_csv(std::string_view text) {
  if (text.size() > kMostImportCsvBytes) {
    return std::unexpected(refusal("CSV must be under 1 MB"));
  }
  // Left in place, the mark would become part of the first header cell, and that column would not
  // be found by its name.
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  CsvCursor at;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool next_is_quote = i + 1 < text.size() && text[i + 1] == '"';
    if (at.in_quotes) {
      if (c != '"') {
        at.cell += c;
      } else if (next_is_quote) {
        at.cell += '"';
        ++i;
      } else {
        at.in_quotes = false;
        at.after_quote = true;
      }
    } else if (c == ',') {
      at.end_cell();
    } else if (c == '\n' || c == '\r') {
      // CR LF is taken as one line end; counted as two, it would add a blank row and shift the row
      // numbers after it.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      at.end_row();
    } else if (at.after_quote || (c == '"' && !at.cell.empty())) {
      return std::unexpected(refusal("Check CSV quotes and separators"));
    } else if (c == '"') {
      at.in_quotes = true;
    } else {
      at.cell += c;
    }
    if (!at.within_limits()) return std::unexpected(refusal("CSV exceeds the import limits"));
  }
  if (at.in_quotes) return std::unexpected(refusal("CSV has an unclosed quoted field"));
  // Closes a last line that has no line end. After a final line end this adds just an empty row,
  // which is dropped. The limits are tested again because this step can add the row that is one
  // too many.
  at.end_row();
  if (!at.within_limits()) return std::unexpected(refusal("CSV exceeds the import limits"));
  return std::move(at.rows);
}

std::optional<std::string> find_csv_value(std::span<const std::string> header,
                                          std::span<const std::string> row,
                                          std::string_view column) {
  const auto found = std::ranges::find(header, column);
  if (found == header.end()) return std::nullopt;
  const auto position = static_cast<std::size_t>(found - header.begin());
  // The row may be shorter than the header, so the position is checked before the cell is read.
  // Blankness is judged on trimmed text, but the cell is returned untrimmed.
  if (position >= row.size() || trim_white_space(row[position]).empty()) return std::nullopt;
  return row[position];
}

core::Result<core::Amount> parse_shilling_amount(std::string_view text) {
  std::string digits(trim_white_space(text));
  std::erase(digits, ',');
  const auto [negative, whole, fraction, has_point] = core::split_decimal_text(digits);
  if (whole.empty() || whole.size() > 13 || !core::all_ascii_digits(whole) || fraction.size() > 2 ||
      !core::all_ascii_digits(fraction) || (has_point && fraction.empty())) {
    return std::unexpected(refusal(kShillingAmountMessage));
  }
  std::int64_t cents = 0;
  // Thirteen whole digits and two decimals stay below 10^15, so the sum cannot overflow. For
  // -1,200.05 it goes 1200, 120,000, then 120,005, and the sign is put on last.
  for (const char c : whole) cents = cents * 10 + (c - '0');
  cents *= 100;
  // The first decimal counts tens of cents, so .5 adds 50 and .05 adds 5.
  if (!fraction.empty()) cents += (fraction[0] - '0') * 10;
  if (fraction.size() == 2) cents += fraction[1] - '0';
  if (cents > core::kMaxSafeAmount) return std::unexpected(refusal(kShillingAmountMessage));
  return negative ? -cents : cents;
}

}  // namespace tavoro::db
