// Parsing and ordering of Semantic Versioning 2.0.0 texts.
#include "desktop/screens/version.hpp"

#include <algorithm>
#include <charconv>

namespace tavoro::desktop::screens {
namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

bool all_digits(std::string_view text) {
  return std::all_of(text.begin(), text.end(), is_digit);
}

bool is_identifier_char(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

// "0" is accepted, while "01" and empty text are refused before any conversion is tried.
std::optional<std::uint64_t> parse_number(std::string_view text) {
  if (text.empty() || !all_digits(text) || (text.size() > 1 && text[0] == '0')) {
    return std::nullopt;
  }
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // With only digits left, overflow is what can still fail here: 18446744073709551615 converts,
  // and one more makes from_chars report out of range.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Dot-separated identifiers; a pre-release forbids leading zeros in numeric ones.
std::optional<std::vector<std::string>> parse_identifiers(std::string_view text,
                                                          bool numbers_strict) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (true) {
    // With numbers_strict false, as for build metadata, "01" is kept as written; with it true,
    // "01" is refused but "0" and "0a" pass.
    const std::size_t dot = text.find('.', start);
    const std::string_view part =
        text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    // The empty check covers empty text, a leading or trailing dot and two dots in a row.
    if (part.empty() || !std::all_of(part.begin(), part.end(), is_identifier_char)) {
      return std::nullopt;
    }
    if (numbers_strict && all_digits(part) && part.size() > 1 && part[0] == '0') {
      return std::nullopt;
    }
    out.emplace_back(part);
    if (dot == std::string_view::npos) return out;
    // After a trailing dot, start equals text.size(). That is still a valid position for substr,
    // so the next round gets an empty part and refuses the text.
    start = dot + 1;
  }
}

// Numeric identifiers by value (longer after stripping zeros is larger), then the
// one written with more leading zeros is greater; a numeric identifier sorts
// before an alphanumeric one; alphanumeric ones byte by byte.
std::strong_ordering compare_identifier(std::string_view a, std::string_view b) {
  const bool a_number = all_digits(a);
  const bool b_number = all_digits(b);
  if (a_number != b_number) {
    return a_number ? std::strong_ordering::less : std::strong_ordering::greater;
  }
  if (!a_number) return a.compare(b) <=> 0;
  // For all zeros find_first_not_of gives npos, which min turns into the size, so "0" and "000"
  // both become an empty value.
  const std::string_view a_value = a.substr(std::min(a.find_first_not_of('0'), a.size()));
  const std::string_view b_value = b.substr(std::min(b.find_first_not_of('0'), b.size()));
  // Without leading zeros, more digits means a larger number, and at equal length byte order is
  // numeric order. So "9" sorts before "10", and identifiers too long for 64 bits compare
  // correctly without being converted.
  if (const auto by_length = a_value.size() <=> b_value.size(); by_length != 0) return by_length;
  if (const auto by_digits = a_value.compare(b_value) <=> 0; by_digits != 0) return by_digits;
  // Reached when the values are equal, as for "1" and "01", where the longer text is greater. Only
  // identical texts therefore compare equal, which operator== relies on.
  return a.size() <=> b.size();
}

// A list that is a prefix of another is smaller.
std::strong_ordering compare_lists(const std::vector<std::string>& a,
                                   const std::vector<std::string>& b) {
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    if (const auto order = compare_identifier(a[i], b[i]); order != 0) return order;
  }
  return a.size() <=> b.size();
}

void append_identifiers(std::string& out, char lead, const std::vector<std::string>& list) {
  if (list.empty()) return;
  out += lead;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i > 0) out += '.';
    out += list[i];
  }
}

}  // namespace

std::strong_ordering operator<=>(const Version& a, const Version& b) {
  if (const auto order = a.major <=> b.major; order != 0) return order;
  if (const auto order = a.minor <=> b.minor; order != 0) return order;
  if (const auto order = a.patch <=> b.patch; order != 0) return order;
  // A release has higher precedence than any of its pre-releases.
  if (a.pre_release.empty() != b.pre_release.empty()) {
    return a.pre_release.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
  }
  if (const auto order = compare_lists(a.pre_release, b.pre_release); order != 0) return order;
  // Reached when the precedence is equal. No build metadata is an empty list, so "1.0.0" sorts
  // before "1.0.0+1".
  return compare_lists(a.build, b.build);
}

std::optional<Version> parse_version(std::string_view text) {
  Version version;
  // The build metadata must come off before the dash is looked for, because it may contain dashes:
  // in "1.0.0+a-b" the dash starts no pre-release. A second plus stays in the metadata, where
  // is_identifier_char refuses it.
  const std::size_t plus = text.find('+');
  if (plus != std::string_view::npos) {
    auto build = parse_identifiers(text.substr(plus + 1), false);
    if (!build) return std::nullopt;
    version.build = std::move(*build);
    text = text.substr(0, plus);
  }
  // The first dash starts the pre-release and later ones belong to its identifiers, so
  // "1.0.0-x-y-z.--" gives "x-y-z" and "--".
  const std::size_t dash = text.find('-');
  if (dash != std::string_view::npos) {
    auto pre = parse_identifiers(text.substr(dash + 1), true);
    if (!pre) return std::nullopt;
    version.pre_release = std::move(*pre);
    text = text.substr(0, dash);
  }
  std::uint64_t* const parts[] = {&version.major, &version.minor, &version.patch};
  for (std::size_t i = 0; i < 3; ++i) {
    const std::size_t dot = i < 2 ? text.find('.') : std::string_view::npos;
    if (i < 2 && dot == std::string_view::npos) return std::nullopt;
    const auto number = parse_number(text.substr(0, dot));
    if (!number) return std::nullopt;
    *parts[i] = *number;
    text = i < 2 ? text.substr(dot + 1) : std::string_view();
  }
  return version;
}

std::string version_text(const Version& version) {
  std::string out = std::to_string(version.major) + '.' + std::to_string(version.minor) + '.' +
                    std::to_string(version.patch);
  append_identifiers(out, '-', version.pre_release);
  append_identifiers(out, '+', version.build);
  return out;
}

}  // namespace tavoro::desktop::screens
