/*
 * Reads CSV text into rows in one pass and finds columns by a normalised header name. parse_csv
 * collects bytes in cell, moves finished cells into row and finished rows into table, and passes
 * each cell through finish_csv_cell on the way. The quoted and after_quote flags decide what the
 * next byte may be. The first broken rule or limit ends the read with an error, and no partial
 * table is returned.
 */
#include "core/csv_table.hpp"

#include <algorithm>

#include "core/unicode_text.hpp"

namespace tavoro::core {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

EngineError beyond_limits() {
  return invalid_input(kCsvBeyondLimits);
}

}  // namespace

std::string finish_csv_cell(std::string cell) {
  // A lone apostrophe has nothing after it to guard, so it stays. Just one is removed: "''x"
  // becomes "'x".
  if (cell.size() >= 2 && cell[0] == '\'') {
    switch (cell[1]) {
      case '\'':
      case '=':
      case '+':
      case '-':
      case '@':
      case '\t':
      case '\r':
        cell.erase(0, 1);
        break;
      default:
        break;
    }
  }
  return cell;
}

// Quotation marks, commas and line ends are ASCII and never part of a UTF-8
// sequence, so reading byte by byte splits the text as reading it character
// by character would.
Result<CsvTable> parse_csv(std::string_view text) {
  if (text.size() > kMaxCsvTextBytes) return std::unexpected(invalid_input(kTextTooLong));
  while (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  CsvTable table;
  std::vector<std::string> row;
  std::string cell;
  bool quoted = false;
  // Set between a closing quotation mark and the end of its cell, where only a comma, a line end
  // or the end of the text may follow.
  bool after_quote = false;
  const auto end_cell = [&]() -> Status {
    row.push_back(finish_csv_cell(std::move(cell)));
    // A moved-from string has no specified content, so it is cleared before the next cell is
    // collected.
    cell.clear();
    after_quote = false;
    if (row.size() > kMaxCsvCells) return std::unexpected(beyond_limits());
    return {};
  };
  const auto end_row = [&]() -> Status {
    if (auto ended = end_cell(); !ended) return ended;
    table.push_back(std::move(row));
    row.clear();
    if (table.size() > kMaxCsvRows) return std::unexpected(beyond_limits());
    return {};
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      // The doubled mark must be tested before the closing one. In "a""b" the pair adds one mark
      // to the cell and the extra ++i skips its second half.
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        cell += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
        after_quote = true;
      } else {
        cell += c;
      }
    } else if (c == '\n' || c == '\r') {
      // Takes CR LF as one row end; otherwise the LF would add a row with one empty cell.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      if (auto ended = end_row(); !ended) return std::unexpected(std::move(ended).error());
    } else if (c == '"') {
      // after_quote catches a second quoted part even when the first was empty and cell gives no
      // sign of it.
      if (!cell.empty() || after_quote) return std::unexpected(invalid_input(kInvalidCsvQuoting));
      quoted = true;
    } else if (c == ',') {
      if (auto ended = end_cell(); !ended) return std::unexpected(std::move(ended).error());
    } else {
      if (after_quote) return std::unexpected(invalid_input(kInvalidCsvQuoting));
      cell += c;
    }
    // Checked after each byte, so a cell stops growing one byte past the limit. An apostrophe that
    // finish_csv_cell would drop still counts.
    if (cell.size() > kMaxCsvReadCellBytes) return std::unexpected(beyond_limits());
  }
  if (quoted) return std::unexpected(invalid_input(kUnclosedCsvQuote));
  // Closes a last row that has no line end. after_quote is needed for a text of just two quotation
  // marks, where cell and row are both empty but one empty cell was read. After a final line end
  // all three are clear, so no extra row appears.
  if (!cell.empty() || !row.empty() || after_quote) {
    if (auto ended = end_row(); !ended) return std::unexpected(std::move(ended).error());
  }
  return table;
}

std::string normalise_csv_header(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t pos = start;
    const std::optional<char32_t> point = next_code_point(text, pos);
    if (!point || !is_unicode_white_space(*point)) break;
    start = pos;
  }
  // The end of the last character that is not white space.
  std::size_t end = start;
  for (std::size_t pos = start; pos < text.size();) {
    const std::optional<char32_t> point = next_code_point(text, pos);
    // end moves past each character that is not white space, so white space inside the name is
    // kept and only the trailing run is cut.
    if (!point || !is_unicode_white_space(*point)) end = pos;
  }
  std::string out = to_unicode_lower(text.substr(start, end - start));
  // Replaces one for one: two spaces give two underscores, and an inner tab stays a tab.
  std::replace(out.begin(), out.end(), ' ', '_');
  std::replace(out.begin(), out.end(), '-', '_');
  return out;
}

std::optional<std::size_t> find_csv_column(std::span<const std::string> header,
                                           std::span<const std::string_view> names) {
  for (std::size_t i = 0; i < header.size(); ++i) {
    const std::string normal = normalise_csv_header(header[i]);
    if (std::find(names.begin(), names.end(), normal) != names.end()) return i;
  }
  return std::nullopt;
}

}  // namespace tavoro::core
