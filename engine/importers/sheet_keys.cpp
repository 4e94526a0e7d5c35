// The two texts a sheet's words are matched by: a category's key, so "Rent &
// Rates", "rent  rates" and "RENT/RATES" are one category, and a header row's
// signature, so a tab's columns are known again whatever their spacing or case.
#include <string>

#include "core/unicode_text.hpp"
#include "importers/cash_book.hpp"
#include "importers/reading.hpp"

namespace tavoro::importers {

std::string category_key(std::string_view text) {
  const std::string lower = core::to_unicode_lower(text);
  std::string key;
  bool gap = false;
  for (std::size_t at = 0; at < lower.size();) {
    const std::size_t start = at;
    const auto code_point = core::next_code_point(lower, at);
    if (!code_point || !core::is_unicode_alphanumeric(*code_point)) {
      gap = true;
      continue;
    }
    if (gap && !key.empty()) key += ' ';
    gap = false;
    key.append(lower, start, at - start);
  }
  return key;
}

std::string header_signature(const Row& row) {
  std::size_t end = row.size();
  while (end > 0 && trim_text(row[end - 1]).empty()) --end;
  std::string signature;
  for (std::size_t i = 0; i < end; ++i) {
    if (i > 0) signature += '|';
    signature += core::to_unicode_lower(core::collapse_white_space(trim_text(row[i])));
  }
  return signature;
}

}  // namespace tavoro::importers
