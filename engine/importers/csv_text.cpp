// CSV text to rows: quoted cells with doubled quotes, any line ending, and the
// delimiter the first lines use most (comma, semicolon or tab).
#include <array>

#include "core/result.hpp"

#include "importers/importers.hpp"
#include "importers/reading.hpp"

namespace tavoro::importers {
namespace {

// Splits CSV text into rows of cells, character by character, with a flag for being inside quotes.
// parse_csv first samples the text to pick a delimiter, parse_csv_with takes the caller's, and
// both then go through split_csv. The sample skips quoted text, and a tie goes to the earlier
// candidate, so text with no delimiter at all is split on commas.
char guess_delimiter(std::string_view text) {
  constexpr std::size_t kSampleLines = 10;
  std::array<std::size_t, 3> counts{};
  constexpr std::array<char, 3> candidates = {',', ';', '\t'};
  bool quoted = false;
  std::size_t lines = 0;
  for (const char c : text) {
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    if (c == '\n' && ++lines >= kSampleLines) break;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
      if (c == candidates[i]) ++counts[i];
    }
  }
  std::size_t best = 0;
  for (std::size_t i = 1; i < counts.size(); ++i) {
    if (counts[i] > counts[best]) best = i;
  }
  return candidates[best];
}

Result<Rows> split_csv(std::string_view text, char delimiter) {
  // Left in place, the byte order mark would join the first cell and keep an opening quote there
  // from being recognised.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  CellBudget budget;
  Rows rows;
  Row row;
  std::string cell;
  bool quoted = false;
  // True once the current row has begun, so "a," at the end of the text still gives its empty
  // second cell, while a final line break adds no extra row.
  bool any = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c == '"') {
        if (i + 1 < text.size() && text[i + 1] == '"') {
          cell += '"';
          ++i;
        } else {
          quoted = false;
        }
      } else {
        cell += c;
      }
      continue;
    }
    // A quote opens a quoted cell only while the cell is blank; in 5"x it is an ordinary
    // character.
    if (c == '"' && trim_text(cell).empty()) {
      cell.clear();
      quoted = true;
      any = true;
    } else if (c == delimiter) {
      TAVORO_TRY(budget.take(1));
      row.push_back(std::move(cell));
      cell.clear();
      any = true;
    } else if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      TAVORO_TRY(budget.take(1));
      row.push_back(std::move(cell));
      cell.clear();
      rows.push_back(std::move(row));
      row.clear();
      any = false;
    } else {
      cell += c;
      any = true;
    }
  }
  if (any || !cell.empty()) {
    TAVORO_TRY(budget.take(1));
    row.push_back(std::move(cell));
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace

Result<Rows> parse_csv(std::string_view text) {
  return split_csv(text, guess_delimiter(text));
}

Result<Rows> parse_csv_with(std::string_view text, std::string_view delimiter) {
  if (delimiter.size() != 1 || delimiter[0] == '"' || delimiter[0] == '\n' ||
      delimiter[0] == '\r') {
    return std::unexpected(core::invalid_input(kInvalidDelimiter));
  }
  return split_csv(text, delimiter[0]);
}

}  // namespace tavoro::importers
