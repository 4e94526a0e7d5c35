#include "core/hidden_text.hpp"

#include <algorithm>
#include <cstddef>
#include <regex>

namespace tavoro::core {
namespace {

// The shortest number the pattern takes: a leading 0, the operator's digit and
// seven more.
constexpr std::size_t kFewestPhoneDigits = 9;

const std::regex& phone_pattern() {
  static const std::regex kPhone(R"((?:\+|\b)(?:254|27|234|0)[\s-]?[17-9]\d(?:[\s-]?\d){6,7}\b)",
                                 std::regex::ECMAScript | std::regex::optimize);
  return kPhone;
}

}  // namespace

std::string hide_phone_numbers(std::string_view text) {
  // Most texts a search walks hold no number at all: the pattern is not run on
  // them.
  const auto digits = std::ranges::count_if(text, [](char c) { return c >= '0' && c <= '9'; });
  if (static_cast<std::size_t>(digits) < kFewestPhoneDigits) return std::string(text);
  return std::regex_replace(std::string(text), phone_pattern(), std::string(kHiddenMarker));
}

std::string shown_text(std::string_view text, const HiddenNames& names) {
  return names.replaced(hide_phone_numbers(text));
}

}  // namespace tavoro::core
