/*
 * Trims, folds and fills short texts, each function working from its arguments alone.
 */
#include "db/switching/switch_text.hpp"

#include "core/unicode_text.hpp"
#include "db/books/journal/reversal.hpp"

namespace tavoro::db {

// The result is a view into the caller's text, which has to outlive it.
std::string_view trim_white(std::string_view text) {
  constexpr std::string_view kWhite = " \t\n\r\v\f";
  const std::size_t first = text.find_first_not_of(kWhite);
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(kWhite);
  return text.substr(first, last - first + 1);
}

std::string switch_name_key(std::string_view text) {
  return core::to_unicode_lower(collapse_spaces(text));
}

std::string fill_template(std::string_view templ, std::initializer_list<std::string_view> values) {
  std::string out;
  auto value = values.begin();
  for (std::size_t i = 0; i < templ.size(); ++i) {
    // Once the values run out, a further {} is copied as it stands: "{} of {}" with only "3" gives
    // "3 of {}".
    if (templ[i] == '{' && i + 1 < templ.size() && templ[i + 1] == '}' && value != values.end()) {
      out += *value++;
      ++i;
    } else {
      out += templ[i];
    }
  }
  return out;
}

}  // namespace tavoro::db
