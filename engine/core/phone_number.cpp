// The phone number shape rule.
#include "core/phone_number.hpp"

namespace tavoro::core {
namespace {

constexpr int kMinPhoneDigits = 7;
constexpr int kMaxPhoneDigits = 15;

bool is_separator(char c) {
  return c == ' ' || c == '-' || c == '.' || c == '(' || c == ')';
}

}  // namespace

bool is_phone_number(std::string_view text) {
  // Only one plus is taken off; a second one reaches the loop and is refused there.
  if (text.starts_with('+')) text.remove_prefix(1);
  int digits = 0;
  for (const char c : text) {
    if (c >= '0' && c <= '9') {
      ++digits;
    } else if (!is_separator(c)) {
      return false;
    }
  }
  // Separators are not counted, so "(020) 123.4567" has 10 digits.
  return digits >= kMinPhoneDigits && digits <= kMaxPhoneDigits;
}

}  // namespace tavoro::core
