/*
 * Joins rows into CSV text, passing each cell through csv_safe_cell before the separators are
 * added, so the separators themselves are never quoted.
 */
#include "core/csv_rows.hpp"

#include <algorithm>

#include "core/csv_cell.hpp"
#include "core/result.hpp"

namespace tavoro::core {

Result<std::string> write_csv_rows(std::span<const std::vector<std::string>> rows,
                                   std::span<const std::size_t> number_columns) {
  std::string text;
  for (std::size_t row = 0; row < rows.size(); ++row) {
    // Depends on the row's position, not on text being empty, so an empty first row still gets its
    // line break.
    if (row > 0) text += "\r\n";
    for (std::size_t column = 0; column < rows[row].size(); ++column) {
      if (column > 0) text += ',';
      const bool numbers_pass = std::ranges::find(number_columns, column) != number_columns.end();
      const std::string cell = TAVORO_TRY(csv_safe_cell(rows[row][column], numbers_pass));
      text += cell;
    }
  }
  return text;
}

}  // namespace tavoro::core
