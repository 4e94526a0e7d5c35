#include "core/hidden_text.hpp"

#include <algorithm>
#include <cstddef>
#include <regex>

namespace tavoro::core {
namespace {

// The shortest number the pattern takes: a leading 0, the operator's phone_digit and
// seven more.
constexpr std::size_t kFewestPhoneDigits = 9;

// A number run into the letters before or after it is a number still
// ("FT/BARAKAODHIAMBO0712345678"), so only a digit beside it ends one. The
// character before the number is kept (`$1`).
const std::regex& phone_pattern() {
  static const std::regex kPhone(
      R"((^|[^0-9+])\+?(?:254|27|234|0)[\s-]?[17-9]\d(?:[\s-]?\d){6,7}(?![0-9]))",
      std::regex::ECMAScript | std::regex::optimize);
  return kPhone;
}

// A KRA PIN: A or P, nine digits and a letter, in any case, alone or run into
// the words around it.
const std::regex& pin_pattern() {
  static const std::regex kPin(R"((^|[^0-9])[AaPp][0-9]{9}[A-Za-z](?![0-9]))",
                               std::regex::ECMAScript | std::regex::optimize);
  return kPin;
}

const std::regex& email_pattern() {
  static const std::regex kEmail(R"([A-Za-z0-9._%+\-]+@[A-Za-z0-9\-]+(?:\.[A-Za-z0-9\-]+)+)",
                                 std::regex::ECMAScript | std::regex::optimize);
  return kEmail;
}

// A national ID number: seven or eight digits standing as a word of their own,
// neither part of a longer number, of a decimal or grouped amount
// ("1,250,000.00"), of a document's number ("INV20240001", "INV-2024001") nor
// of a record's id, whose parts stand between dashes.
const std::regex& id_number_pattern() {
  static const std::regex kIdNumber(
      R"((^|[^0-9A-Za-z.,\-])[0-9]{7,8}(?![0-9A-Za-z]|[.,\-][0-9A-Za-z]))",
      std::regex::ECMAScript | std::regex::optimize);
  return kIdNumber;
}

// The longest run of digits in the text.
std::size_t longest_digit_run(std::string_view text) {
  std::size_t longest = 0;
  std::size_t run = 0;
  for (const char c : text) {
    run = c >= '0' && c <= '9' ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  return longest;
}

std::string with_marker_after_first(const std::regex& pattern, const std::string& text) {
  return std::regex_replace(text, pattern, "$1" + std::string(kHiddenMarker));
}

char search_byte_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool same_search_letter(char a, char b) {
  return search_byte_lower(a) == search_byte_lower(b);
}

bool search_held_ignoring_case(std::string_view text, std::string_view part) {
  if (part.size() > text.size()) return false;
  for (std::size_t at = 0; at + part.size() <= text.size(); ++at) {
    if (std::ranges::equal(text.substr(at, part.size()), part, same_search_letter)) return true;
  }
  return false;
}

// A character that is no letter or phone_digit: an ASCII one; any byte beyond ASCII
// is taken as one too, so that a doubt reads the shown texts.
bool search_byte_apart(char c) {
  const auto byte = static_cast<unsigned char>(c);
  const bool alphanumeric =
      (byte >= '0' && byte <= '9') || (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z');
  return !alphanumeric;
}

bool search_reaches(std::string_view search, std::string_view inserted) {
  if (inserted.empty()) return false;
  if (search_held_ignoring_case(inserted, search)) return true;
  for (std::size_t at = 0; at < search.size(); ++at) {
    if (!search_byte_apart(search[at])) continue;
    if (at + 1 < search.size() && same_search_letter(search[at + 1], inserted.front())) return true;
    if (at > 0 && same_search_letter(search[at - 1], inserted.back())) return true;
  }
  return false;
}

bool phone_digit(char c) {
  return c >= '0' && c <= '9';
}

bool phone_digit_separator(char c) {
  return c == '-' || c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Whether the text has as many digits in one run as a phone number, a run
// allowing one blank or dash between two digits as the pattern does.
bool holds_phone_length_run(std::string_view text) {
  std::size_t run = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (phone_digit(text[at])) {
      if (++run >= kFewestPhoneDigits) return true;
      continue;
    }
    const bool joins = run > 0 && phone_digit_separator(text[at]) && at + 1 < text.size() &&
                       phone_digit(text[at + 1]);
    if (!joins) run = 0;
  }
  return false;
}

}  // namespace

std::string hide_phone_numbers(std::string_view text) {
  // Most texts a search walks hold no number that long (an invoice number, a
  // date): the pattern is not run on them.
  if (!holds_phone_length_run(text)) return std::string(text);
  return with_marker_after_first(phone_pattern(), std::string(text));
}

std::string hide_identifiers(std::string_view text) {
  std::string out(text);
  if (out.find('@') != std::string::npos) {
    out = std::regex_replace(out, email_pattern(), std::string(kHiddenMarker));
  }
  // Each pattern needs a run of seven digits or more; most texts have none.
  if (longest_digit_run(out) >= 9) out = with_marker_after_first(pin_pattern(), out);
  out = hide_phone_numbers(out);
  if (longest_digit_run(out) >= 7) out = with_marker_after_first(id_number_pattern(), out);
  return out;
}

std::string shown_text(std::string_view text, const HiddenNames& names) {
  return names.replaced(hide_identifiers(text));
}

bool search_may_reach_replacements(std::string_view search, const HiddenNames& names) {
  if (search_reaches(search, kHiddenMarker)) return true;
  return std::ranges::any_of(names.aliases(),
                             [&](std::string_view alias) { return search_reaches(search, alias); });
}

}  // namespace tavoro::core
