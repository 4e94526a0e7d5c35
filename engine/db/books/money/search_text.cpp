// Search patterns and search amounts.
#include "db/books/money/search_text.hpp"

#include <cstdint>

#include "db/base/text_util.hpp"

namespace tavoro::db {
namespace {

// 90,071,992,547,409: the largest amount in major units whose minor units stay
// inside the safe range.
constexpr std::uint64_t kMaxSearchMajorUnits = 90'071'992'547'409;
// The digit count of the limit above. Checking length first keeps the accumulation below far from
// overflowing 64 bits.
constexpr std::size_t kMaxSearchMajorDigits = 14;

}  // namespace

std::string like_pattern(std::string_view text) {
  std::string pattern = "%";
  for (const char c : text) {
    // The backslash is escaped too, or one typed by the user would act on the character after it.
    // For example, 5% becomes %5\%%.
    if (c == '\\' || c == '%' || c == '_') pattern += '\\';
    pattern += c;
  }
  pattern += '%';
  return pattern;
}

std::optional<core::Amount> search_amount(std::string_view trimmed) {
  std::string digits;
  for (const char c : trimmed) {
    if (c != ',') digits += c;
  }
  std::string_view rest = digits;
  if (rest.starts_with('+')) rest.remove_prefix(1);
  const std::size_t point = rest.find('.');
  std::string_view whole = rest.substr(0, point);
  const std::string_view fraction =
      point == std::string_view::npos ? std::string_view() : rest.substr(point + 1);
  const auto all_digits = [](std::string_view part) {
    for (const char c : part) {
      if (!is_ascii_digit(c)) return false;
    }
    return true;
  };
  // Refuses empty text and a lone point, while ".5" and "5." still pass.
  if (whole.empty() && fraction.empty()) return std::nullopt;
  if (!all_digits(whole) || !all_digits(fraction)) return std::nullopt;
  while (whole.size() > 1 && whole.front() == '0') whole.remove_prefix(1);
  // Leading zeros are gone by now, so padding cannot make a small number too long.
  if (whole.size() > kMaxSearchMajorDigits) return std::nullopt;
  std::uint64_t major = 0;
  for (const char c : whole) major = major * 10 + static_cast<std::uint64_t>(c - '0');
  const bool fraction_zero = fraction.find_first_not_of('0') == std::string_view::npos;
  // At exactly the limit, only a fraction of zeros is accepted.
  if (major > kMaxSearchMajorUnits || (major == kMaxSearchMajorUnits && !fraction_zero)) {
    return std::nullopt;
  }
  const auto fraction_digit = [&fraction](std::size_t i) -> std::uint64_t {
    return i < fraction.size() ? static_cast<std::uint64_t>(fraction[i] - '0') : 0;
  };
  std::uint64_t minor = major * 100 + fraction_digit(0) * 10 + fraction_digit(1);
  // The third decimal alone settles the rounding: 1.005 gives 101 and 1.0049 gives 100. Missing
  // digits count as zero, so 12.5 gives 1250.
  if (fraction_digit(2) >= 5) ++minor;
  return static_cast<core::Amount>(minor);
}

}  // namespace tavoro::db
