#include "ext/validate/names/names.hpp"

namespace tavoro::ext {
namespace {

constexpr std::size_t kMaxSnakeNameBytes = 40;

bool is_lower_or_digit(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

bool is_semver_identifier_char(char c) {
  return is_lower_or_digit(c) || (c >= 'A' && c <= 'Z') || c == '-';
}

bool all_digits(std::string_view text) {
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

bool is_numeric_identifier(std::string_view text) {
  return !text.empty() && all_digits(text) && (text.size() == 1 || text.front() != '0');
}

// Dot-separated identifiers, none empty; numeric ones of a pre-release may
// not have leading zeros.
bool are_semver_identifiers(std::string_view text, bool pre_release) {
  while (true) {
    const std::size_t dot = text.find('.');
    const std::string_view part = text.substr(0, dot);
    if (part.empty()) return false;
    for (const char c : part) {
      if (!is_semver_identifier_char(c)) return false;
    }
    if (pre_release && all_digits(part) && !is_numeric_identifier(part)) return false;
    if (dot == std::string_view::npos) return true;
    text.remove_prefix(dot + 1);
  }
}

}  // namespace

bool is_snake_name(std::string_view text) {
  if (text.empty() || text.size() > kMaxSnakeNameBytes) return false;
  if (text.front() < 'a' || text.front() > 'z' || text.back() == '_') return false;
  for (const char c : text) {
    if (!is_lower_or_digit(c) && c != '_') return false;
  }
  return true;
}

bool is_semver(std::string_view text) {
  const std::size_t plus = text.find('+');
  if (plus != std::string_view::npos) {
    if (!are_semver_identifiers(text.substr(plus + 1), false)) return false;
    text = text.substr(0, plus);
  }
  const std::size_t dash = text.find('-');
  if (dash != std::string_view::npos) {
    if (!are_semver_identifiers(text.substr(dash + 1), true)) return false;
    text = text.substr(0, dash);
  }
  for (int part = 0; part < 3; ++part) {
    const std::size_t dot = text.find('.');
    if ((part < 2) == (dot == std::string_view::npos)) return false;
    if (!is_numeric_identifier(text.substr(0, dot))) return false;
    if (dot != std::string_view::npos) text.remove_prefix(dot + 1);
  }
  return true;
}

}  // namespace tavoro::ext
