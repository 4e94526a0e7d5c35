/*
 * Reads a version by cutting it from the right: first the build, then the pre-release, and what is
 * left must be exactly three numbers. Numbers stay digit strings throughout, so their length has
 * no limit. The ordering relies on the reader having refused leading zeros, so a SemanticVersion
 * filled in by hand must keep to that rule too.
 */
#include "ext/package/semantic_version.hpp"

#include <algorithm>
#include <cstddef>

namespace tavoro::ext {
namespace {

// False for an empty text, which all_of alone would accept.
bool version_digits(std::string_view text) {
  return !text.empty() && std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

bool version_identifier(std::string_view text) {
  return !text.empty() && std::ranges::all_of(text, [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
  });
}

// A single 0 is a valid number; 00 and 01 are not.
bool leading_zero(std::string_view digits) {
  return digits.size() > 1 && digits.front() == '0';
}

// Keeps empty parts, so "1..2" gives three and an empty text gives one; callers refuse them
// through the checks on each part. The views point into the given text.
std::vector<std::string_view> version_parts(std::string_view text) {
  std::vector<std::string_view> parts;
  while (true) {
    const std::size_t dot = text.find('.');
    parts.push_back(text.substr(0, dot));
    if (dot == std::string_view::npos) return parts;
    text.remove_prefix(dot + 1);
  }
}

// Numeric identifiers compare as numbers and before alphanumeric ones, which
// compare by their ASCII bytes.
std::strong_ordering identifier_precedence(std::string_view a, std::string_view b) {
  const bool a_number = version_digits(a);
  const bool b_number = version_digits(b);
  if (a_number && b_number) return version_number_order(a, b);
  // Just one of the two is numeric, and that one is lower: 1 comes before a.
  if (a_number != b_number) {
    return a_number ? std::strong_ordering::less : std::strong_ordering::greater;
  }
  return a.compare(b) <=> 0;
}

}  // namespace

std::optional<SemanticVersion> read_semantic_version(std::string_view text) {
  // The build is cut first because it may itself contain a dash: in 1.0.0+a-b there is no
  // pre-release.
  const std::size_t plus = text.find('+');
  if (plus != std::string_view::npos) {
    for (const std::string_view part : version_parts(text.substr(plus + 1))) {
      if (!version_identifier(part)) return std::nullopt;
    }
    text = text.substr(0, plus);
  }
  SemanticVersion version;
  // The first dash ends the numbers; later ones belong to identifiers, as in 1.0.0-x-y.
  const std::size_t dash = text.find('-');
  if (dash != std::string_view::npos) {
    for (const std::string_view part : version_parts(text.substr(dash + 1))) {
      // Only all-digit identifiers may not start with a zero: 01 is refused, 01a is allowed.
      if (!version_identifier(part) || (version_digits(part) && leading_zero(part))) {
        return std::nullopt;
      }
      version.pre_release.emplace_back(part);
    }
    text = text.substr(0, dash);
  }
  const std::vector<std::string_view> numbers = version_parts(text);
  if (numbers.size() != 3) return std::nullopt;
  for (const std::string_view number : numbers) {
    if (!version_digits(number) || leading_zero(number)) return std::nullopt;
  }
  version.major = numbers[0];
  version.minor = numbers[1];
  version.patch = numbers[2];
  return version;
}

std::strong_ordering version_number_order(std::string_view a, std::string_view b) {
  // Without leading zeros the longer number is the larger, so 9 is below 10. At equal length, text
  // order is numeric order.
  if (a.size() != b.size()) return a.size() <=> b.size();
  return a.compare(b) <=> 0;
}

std::strong_ordering semantic_precedence(const SemanticVersion& a, const SemanticVersion& b) {
  for (const auto part :
       {&SemanticVersion::major, &SemanticVersion::minor, &SemanticVersion::patch}) {
    if (const auto order = version_number_order(a.*part, b.*part); order != 0) return order;
  }
  // Must come before the comparison by length at the end, which would put the release, with no
  // identifiers, below its pre-releases.
  if (a.pre_release.empty() != b.pre_release.empty()) {
    return a.pre_release.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
  }
  const std::size_t common = std::min(a.pre_release.size(), b.pre_release.size());
  for (std::size_t i = 0; i < common; ++i) {
    if (const auto order = identifier_precedence(a.pre_release[i], b.pre_release[i]); order != 0) {
      return order;
    }
  }
  return a.pre_release.size() <=> b.pre_release.size();
}

}  // namespace tavoro::ext
