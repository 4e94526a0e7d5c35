/*
 * Turns purchase line cells into CSV rows and CSV text back into rows of cells. Reading walks the
 * text byte by byte: characters gather in a cell, cells in a row and rows in the result, with two
 * flags recording where the reader stands relative to quotes. Limits are checked as the text is
 * read, so an oversized file is refused early. What the cells mean, and whether a row has enough
 * of them, is left to the caller.
 */
#include "db/purchases/csv/purchase_lines_csv.hpp"

#include <algorithm>
#include <utility>

#include "core/csv_cell.hpp"
#include "core/result.hpp"
#include "core/unicode_text.hpp"

namespace tavoro::db {
namespace {

constexpr std::string_view kCsvOverLimit = "The CSV has too many rows, columns or text in a cell";
constexpr std::string_view kCsvBadQuotes = "Check the CSV quotation marks";
constexpr std::string_view kCsvOpenQuote = "Close the quoted CSV field";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool starts_like_formula_cell(std::string_view text) {
  return !text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos;
}

// The text after its leading Unicode white space.
std::string_view after_leading_space(std::string_view text) {
  // The position moves only past a whole white space character, so the rest never starts inside
  // one; undecodable bytes end the skipping.
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t next = pos;
    const std::optional<char32_t> code = core::next_code_point(text, next);
    if (!code || !core::is_unicode_white_space(*code)) break;
    pos = next;
  }
  return text.substr(pos);
}

core::Result<std::vector<PurchaseCsvRow>> refuse_purchase_csv(std::string_view message) {
  return std::unexpected(core::invalid_input(message));
}

// The state of one read: the cell and row being built and the rows kept.
class PurchaseCsvReader {
 public:
  // Ends the cell; false when the row now holds too many cells.
  bool end_cell() {
    // The apostrophe goes from quoted and plain cells alike, and the view is copied into the row
    // before the cell is cleared.
    row_.emplace_back(unguard_purchase_csv_cell(cell_));
    cell_.clear();
    after_quote_ = false;
    return row_.size() <= kPurchaseLineColumns;
  }

  // Ends the row, dropping it when every cell is empty; false past the row limit.
  bool end_row() {
    // An empty line is a row of one empty cell and is dropped too, so blank lines don't count
    // towards the limit.
    const bool blank = std::ranges::all_of(row_, [](const std::string& c) { return c.empty(); });
    if (!blank) rows_.push_back(std::move(row_));
    row_.clear();
    return rows_.size() <= kMostPurchaseCsvRows;
  }

  core::Result<std::vector<PurchaseCsvRow>> read(std::string_view text) {
    while (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
      const char c = text[i];
      const bool has_next = i + 1 < text.size();
      bool within = true;
      if (in_quotes_) {
        if (c != '"') {
          cell_ += c;
        } else if (has_next && text[i + 1] == '"') {
          cell_ += '"';
          ++i;
        } else {
          in_quotes_ = false;
          // Remembered until the cell ends, so that text after the closing quote is refused and a
          // quoted empty cell at the end of the text still counts.
          after_quote_ = true;
        }
      } else if (c == '\n' || c == '\r') {
        // A carriage return with a line feed is one row end; either alone ends a row too.
        if (c == '\r' && has_next && text[i + 1] == '\n') ++i;
        within = end_cell() && end_row();
      } else if (c == ',') {
        within = end_cell();
      } else if (c == '"') {
        if (!cell_.empty() || after_quote_) return refuse_purchase_csv(kCsvBadQuotes);
        in_quotes_ = true;
      } else {
        if (after_quote_) return refuse_purchase_csv(kCsvBadQuotes);
        cell_ += c;
      }
      if (!within || cell_.size() > kMostPurchaseCsvCellBytes) {
        return refuse_purchase_csv(kCsvOverLimit);
      }
    }
    if (in_quotes_) return refuse_purchase_csv(kCsvOpenQuote);
    // Keeps a last row without a line end, while text that ends in one adds no extra row.
    if (!cell_.empty() || !row_.empty() || after_quote_) {
      if (!end_cell() || !end_row()) return refuse_purchase_csv(kCsvOverLimit);
    }
    return std::move(rows_);
  }

 private:
  std::string cell_;
  PurchaseCsvRow row_;
  std::vector<PurchaseCsvRow> rows_;
  bool in_quotes_ = false;
  bool after_quote_ = false;
};

}  // namespace

core::Status write_purchase_lines_csv_row(
    std::string& out, std::span<const std::string, kPurchaseLineColumns> cells) {
  // Built apart so that a refused cell leaves the output without half a row.
  std::string line;
  for (std::size_t column = 0; column < cells.size(); ++column) {
    if (column > 0) line += ',';
    const bool numbers_pass =
        std::ranges::find(kPurchaseLineNumberColumns, column) != kPurchaseLineNumberColumns.end();
    const std::string cell = TAVORO_TRY(core::csv_safe_cell(cells[column], numbers_pass));
    line += cell;
  }
  line += "\r\n";
  out += line;
  return {};
}

std::string purchase_lines_csv_header() {
  std::string line;
  for (std::size_t column = 0; column < kPurchaseLineHeadings.size(); ++column) {
    if (column > 0) line += ',';
    line += kPurchaseLineHeadings[column];
  }
  return line + "\r\n";
}

core::Result<std::vector<PurchaseCsvRow>> read_purchase_lines_csv(std::string_view text) {
  PurchaseCsvReader reader;
  return reader.read(text);
}

std::string_view unguard_purchase_csv_cell(std::string_view cell) {
  if (!cell.starts_with('\'')) return cell;
  const std::string_view rest = cell.substr(1);
  // Only an apostrophe before a formula start is removed: '-Acme becomes -Acme, while 'Acme stays
  // whole. The rest is tested before skipping space as well, because tab and carriage return are
  // themselves white space.
  if (starts_like_formula_cell(rest) || starts_like_formula_cell(after_leading_space(rest))) {
    return rest;
  }
  return cell;
}

}  // namespace tavoro::db
