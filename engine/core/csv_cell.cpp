/*
 * Turns one text into a CSV cell. The size limit is checked first, then the plain-number
 * exemption, then the apostrophe guard, and quoting comes last. The quoting test sees the guarded
 * text, so an added apostrophe can change its outcome.
 */
#include "core/csv_cell.hpp"

#include "core/money.hpp"
#include "core/result.hpp"
#include "core/unicode_text.hpp"

namespace tavoro::core {
namespace {

bool is_csv_digit(char c) {
  return c >= '0' && c <= '9';
}

// Spreadsheets run a cell that starts with one of these as a formula.
bool starts_like_formula(std::string_view text) {
  return !text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos;
}

bool is_space(std::optional<char32_t> code) {
  return code && is_unicode_white_space(*code);
}

bool edge_is_space(std::string_view text) {
  if (text.empty()) return false;
  std::size_t pos = 0;
  const auto first = next_code_point(text, pos);
  // Walks whole code points rather than looking at the last byte, because white space may take
  // several bytes: a no-break space is C2 A0.
  auto last = first;
  while (pos < text.size()) last = next_code_point(text, pos);
  return is_space(first) || is_space(last);
}

bool needs_quotes(std::string_view text) {
  return text.find_first_of("\",\r\n") != std::string_view::npos || edge_is_space(text);
}

std::string csv_quoted(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

}  // namespace

bool is_plain_csv_number(std::string_view text) {
  if (text.starts_with('-')) text.remove_prefix(1);
  std::size_t i = 0;
  while (i < text.size() && is_csv_digit(text[i])) ++i;
  if (i == 0) return false;
  // "12" ends here. "-12." goes on and fails at the last return, since no digit follows the point.
  if (i == text.size()) return true;
  if (text[i] != '.') return false;
  const std::size_t fraction_start = ++i;
  while (i < text.size() && is_csv_digit(text[i])) ++i;
  return i > fraction_start && i == text.size();
}

Result<std::string> csv_safe_cell(std::string_view text, bool numbers_pass) {
  TAVORO_TRY(check_input_size(text.size(), kMaxCsvCellBytes));
  if (numbers_pass && is_plain_csv_number(text)) return std::string(text);
  std::string cell = starts_like_formula(text) ? "'" : "";
  cell += text;
  // Tests cell, not text: "\tx" has become "'\tx", whose first character is no longer white space,
  // so it stays unquoted.
  if (needs_quotes(cell)) return csv_quoted(cell);
  return cell;
}

}  // namespace tavoro::core
