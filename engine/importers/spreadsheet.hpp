// The workbook formats behind read_spreadsheet.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "importers/importers.hpp"

namespace tavoro::importers {

Result<std::vector<Sheet>> read_xlsx(std::span<const std::uint8_t> bytes);
// Both formats mark a date cell only by its number format: one of the built-in
// date formats, or a format code that shows a year or a day once its quoted
// text and bracketed parts (colours, locales, elapsed times) are left out.
bool is_builtin_date_format(std::uint32_t id);
bool is_date_format_code(std::string_view code);
Result<std::vector<Sheet>> read_xls(std::span<const std::uint8_t> bytes);
// A text that is an HTML page rather than CSV: it opens with a tag, and a table or
// an html element comes within its first bytes.
bool looks_like_html(std::string_view text);
// One sheet per outermost table that has a row; none at all is kUnreadableSpreadsheet.
Result<std::vector<Sheet>> read_html_tables(std::string_view html);

}  // namespace tavoro::importers
