// Amounts written for and typed by people, in their locale's marks.
#include "core/amount_text.hpp"

#include <algorithm>
#include <array>

#include "core/money_text.hpp"
#include "core/result.hpp"
#include "core/unicode_text.hpp"

namespace tavoro::core {
namespace {

constexpr std::size_t kCurrencyCodeLetters = 3;
// More whole digits than this cannot be a safe amount of hundredths.
constexpr std::size_t kMaxWholeDigits = 16;
// Two bytes in UTF-8, so it is kept as text and appended whole, never handled as a single char.
constexpr std::string_view kNoBreakSpace = "\u00A0";

// Locales whose numbers read "1 234,56"; matched without regard to case or to
// "-" against "_".
constexpr std::array<std::string_view, 2> kSpaceCommaLocales = {"en-za", "af-za"};

// Plain range tests, free of the C locale; bytes of a multi-byte UTF-8 character fall outside the
// range.
bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

char ascii_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

char ascii_upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

EngineError unreadable() {
  return invalid_amount(kUnreadableAmount);
}

// What the reader sees of a character: digits, the two marks, signs (every minus
// as '-'), ASCII letters of a currency code, one ' ' for any white space and one
// '\'' for either apostrophe; nothing for anything else.
std::optional<char> token_of(char32_t c) {
  // Also covers the no-break space, so amounts grouped the en-ZA way by format_amount_text can be
  // read back.
  if (is_unicode_white_space(c)) return ' ';
  if (c == U'\u2212') return '-';
  if (c == U'\u2019') return '\'';
  const bool ascii_letter = (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
  const bool number_sign =
      (c >= U'0' && c <= U'9') || c == U'.' || c == U',' || c == U'+' || c == U'-' || c == U'\'';
  // The cast loses nothing because only ASCII characters get this far.
  if (ascii_letter || number_sign) return static_cast<char>(c);
  return std::nullopt;
}

// The text as tokens without white space at either end; nothing when it holds a
// character no amount is written with (or is not UTF-8).
std::optional<std::string> tokens_of(std::string_view text) {
  std::string tokens;
  std::size_t pos = 0;
  while (pos < text.size()) {
    // next_code_point has to move pos forward, as nothing else in the loop does.
    const auto code = next_code_point(text, pos);
    const auto token = code ? token_of(*code) : std::nullopt;
    if (!token) return std::nullopt;
    tokens += *token;
  }
  const auto first = tokens.find_first_not_of(' ');
  // Blank text is not an error yet; it becomes an empty string, which parse_amount_text refuses as
  // an empty body.
  if (first == std::string::npos) return std::string();
  return tokens.substr(first, tokens.find_last_not_of(' ') - first + 1);
}

void drop_leading_spaces(std::string_view& text) {
  while (text.starts_with(' ')) text.remove_prefix(1);
}

void drop_trailing_spaces(std::string_view& text) {
  while (text.ends_with(' ')) text.remove_suffix(1);
}

// Only the text's letters are folded, so code must already be upper case, as currency_code returns
// it.
bool starts_with_code(std::string_view text, std::string_view code) {
  return text.size() >= code.size() &&
         std::ranges::equal(text.substr(0, code.size()), code,
                            [](char a, char b) { return ascii_upper(a) == b; });
}

bool ends_with_code(std::string_view text, std::string_view code) {
  return text.size() >= code.size() &&
         starts_with_code(text.substr(text.size() - code.size()), code);
}

// Strips the sign and the currency code (either order) from the front and the
// code from the back; answers whether the amount is negative.
Result<bool> strip_sign_and_code(std::string_view& text, std::string_view code) {
  bool negative = false;
  bool signed_once = false;
  bool code_once = false;
  // Two passes with at most one removal each allow both "-KES 5" and "KES -5". A second sign, as
  // in "--5", stays in the text and is refused later by the check on the remaining characters.
  for (int pass = 0; pass < 2; ++pass) {
    if (!signed_once && (text.starts_with('-') || text.starts_with('+'))) {
      negative = text.front() == '-';
      signed_once = true;
      text.remove_prefix(1);
    } else if (!code_once && starts_with_code(text, code)) {
      code_once = true;
      text.remove_prefix(code.size());
    }
    // Runs after each pass, so "- KES 5" loses both gaps and the second pass sees the code at the
    // front.
    drop_leading_spaces(text);
  }
  // Skipped when the code was already taken from the front; in "KES 5 KES" the last code stays and
  // makes the text unreadable.
  if (!code_once && ends_with_code(text, code)) {
    text.remove_suffix(code.size());
    drop_trailing_spaces(text);
  }
  return negative;
}

bool exactly_three_digits(std::string_view text) {
  return text.size() == 3 && std::ranges::all_of(text, is_digit);
}

std::optional<char> decimal_mark(std::string_view body, DecimalSeparator separator) {
  // An explicit choice is returned even when the text lacks that mark; the caller then treats the
  // whole text as whole digits.
  if (separator == DecimalSeparator::Point) return '.';
  if (separator == DecimalSeparator::Comma) return ',';
  const auto last_point = body.rfind('.');
  const auto last_comma = body.rfind(',');
  if (last_point != std::string_view::npos && last_comma != std::string_view::npos) {
    // With both marks present the later one is the decimal: "1.234,50" gives ',' and leaves the
    // point as a group mark.
    return last_point > last_comma ? '.' : ',';
  }
  const auto last = last_point != std::string_view::npos ? last_point : last_comma;
  if (last == std::string_view::npos) return std::nullopt;
  const char mark = body[last];
  // A lone mark before exactly three digits is taken as grouping, so "1,500" is fifteen hundred
  // while "1,50" is one and a half. A repeated mark, as in "1,234,567", can only be grouping.
  if (std::ranges::count(body, mark) != 1 || exactly_three_digits(body.substr(last + 1))) {
    return std::nullopt;
  }
  return mark;
}

// The digits of the whole part: plain digits, or groups of three after a first
// group of one to three, all separated by the same mark.
std::optional<std::string> whole_digits(std::string_view whole) {
  std::string digits;
  std::optional<char> group_mark;
  std::size_t group_length = 0;
  bool first_group = true;
  for (char c : whole) {
    if (is_digit(c)) {
      digits += c;
      ++group_length;
      continue;
    }
    // One kind of mark for the whole number: "1 234,567" is refused when no decimal mark was
    // found.
    if (group_mark && *group_mark != c) return std::nullopt;
    // Judges the group that has just ended. "12,34,567" fails at the second comma because "34" is
    // not three digits, and a doubled space fails because the group between is empty.
    if (group_length == 0 || group_length > 3 || (!first_group && group_length != 3)) {
      return std::nullopt;
    }
    group_mark = c;
    group_length = 0;
    first_group = false;
  }
  // The last group has no mark after it, so it is checked here. Without a mark the digits may be
  // of any length.
  if (group_mark && group_length != 3) return std::nullopt;
  return digits;
}

Result<Amount> amount_from_digits(std::string_view whole, std::string_view fraction,
                                  bool negative) {
  while (whole.size() > 1 && whole.front() == '0') whole.remove_prefix(1);
  // Counted after the leading zeros are gone, so padding does not make a small amount too long. At
  // most 16 whole digits and two decimals then enter the sum, which keeps it below 10^18.
  if (whole.size() > kMaxWholeDigits) return std::unexpected(unsafe_amount());
  // Extra decimals pass only as zeros: "500" reads as 50 hundredths, while "505" is refused rather
  // than rounded.
  if (fraction.size() > kMoneyScale &&
      !std::ranges::all_of(fraction.substr(kMoneyScale), [](char c) { return c == '0'; })) {
    return std::unexpected(unreadable());
  }
  Wide value = 0;
  for (char c : whole) value = value * 10 + (c - '0');
  for (std::size_t i = 0; i < kMoneyScale; ++i) {
    // Pads a short fraction with zeros. For "12.5" the value goes 12, 125, 1250, which is 12.50 in
    // hundredths.
    value = value * 10 + (i < fraction.size() ? fraction[i] - '0' : 0);
  }
  // The digit limit above is only a coarse bound; the exact range is decided here.
  return safe_amount(negative ? -value : value);
}

}  // namespace

std::optional<DecimalSeparator> parse_decimal_separator(std::string_view word) {
  if (word == "auto") return DecimalSeparator::Auto;
  if (word == ".") return DecimalSeparator::Point;
  if (word == ",") return DecimalSeparator::Comma;
  return std::nullopt;
}

NumberMarks locale_number_marks(std::string_view locale) {
  std::string key;
  // Folds "en_ZA" to "en-za" before the lookup. The whole tag must match, so a tag with further
  // subtags gets the default marks.
  for (char c : locale) key += c == '_' ? '-' : ascii_lower(c);
  if (std::ranges::find(kSpaceCommaLocales, key) != kSpaceCommaLocales.end()) {
    return {kNoBreakSpace, ","};
  }
  return {",", "."};
}

Result<std::string> currency_code(std::string_view text) {
  // True for empty text, so the length test below is what refuses it. The length is in bytes, and
  // a three-byte symbol fails on its letters.
  const bool letters = std::ranges::all_of(
      text, [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); });
  if (text.size() != kCurrencyCodeLetters || !letters) {
    return std::unexpected(invalid_input(kInvalidCurrency));
  }
  std::string code;
  for (char c : text) code += ascii_upper(c);
  return code;
}

Result<std::string> format_amount_text(Amount amount, std::string_view currency,
                                       std::string_view locale, bool with_symbol) {
  // Must come before the negation below, since the most negative 64-bit value has no positive
  // counterpart.
  TAVORO_TRY(safe_amount(amount));
  const std::string code = TAVORO_TRY(currency_code(currency));
  const CurrencyStyle style{code, code, static_cast<std::uint8_t>(kMoneyScale)};
  // Takes the magnitude, so the sign can be put in front of the currency code, as in "-KES
  // 1,234.56".
  const std::string digits = TAVORO_TRY(format_money(amount < 0 ? -amount : amount, style, false));
  const NumberMarks marks = locale_number_marks(locale);
  std::string out = amount < 0 ? "-" : "";
  if (with_symbol) out += code + " ";
  // Swaps both marks in a single pass. Replacing one after the other would confuse the new decimal
  // comma of en-ZA with the old group commas.
  for (char c : digits) {
    if (c == ',') {
      out += marks.group;
    } else if (c == '.') {
      out += marks.decimal;
    } else {
      out += c;
    }
  }
  return out;
}

std::string format_amount_text(Amount amount) {
  // The magnitude as unsigned, so the most negative amount has one too.
  const std::uint64_t magnitude = amount < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(amount)
                                             : static_cast<std::uint64_t>(amount);
  // The most negative amount has magnitude 9223372036854775808, giving the whole part
  // 92233720368547758 and 8 cents, written ".08".
  const std::string whole = std::to_string(magnitude / 100);
  const std::uint64_t cents = magnitude % 100;
  std::string out = amount < 0 ? "-" : "";
  for (std::size_t i = 0; i < whole.size(); ++i) {
    // A comma goes where the digits left are a multiple of three: "1234567" gets one before index
    // 1 and one before index 4.
    if (i > 0 && (whole.size() - i) % 3 == 0) out += ',';
    out += whole[i];
  }
  out += '.';
  out += static_cast<char>('0' + cents / 10);
  out += static_cast<char>('0' + cents % 10);
  return out;
}

Result<Amount> parse_amount_text(std::string_view text, std::string_view currency,
                                 DecimalSeparator separator) {
  // Checked first, so a bad currency is reported even when the amount is unreadable too.
  const std::string code = TAVORO_TRY(currency_code(currency));
  // Counts bytes before trimming, so surrounding spaces and multi-byte characters use up the
  // limit.
  if (text.size() > kMaxAmountTextBytes) return std::unexpected(unreadable());
  const auto tokens = tokens_of(text);
  if (!tokens) return std::unexpected(unreadable());
  // A view into tokens, as are whole and fraction cut from it below; tokens must outlive them.
  std::string_view body = *tokens;
  const bool negative = TAVORO_TRY(strip_sign_and_code(body, code));
  // Whatever the strip left behind, such as a second sign or another currency's letters, is caught
  // here. whole_digits depends on it.
  const bool only_number_marks = std::ranges::all_of(
      body, [](char c) { return is_digit(c) || c == '.' || c == ',' || c == ' ' || c == '\''; });
  if (body.empty() || !only_number_marks) return std::unexpected(unreadable());

  std::string_view whole = body;
  std::string_view fraction;
  if (const auto mark = decimal_mark(body, separator)) {
    const auto at = body.find(*mark);
    if (at != std::string_view::npos) {
      // Only one decimal mark is allowed: "1.234.567" is unreadable when the separator is Point,
      // though Auto reads it as grouped.
      if (body.find(*mark, at + 1) != std::string_view::npos) return std::unexpected(unreadable());
      whole = body.substr(0, at);
      fraction = body.substr(at + 1);
      if (fraction.empty() || !std::ranges::all_of(fraction, is_digit)) {
        return std::unexpected(unreadable());
      }
    }
  }
  const auto digits = whole_digits(whole);
  if (!digits || (digits->empty() && fraction.empty())) return std::unexpected(unreadable());
  // The separator decides the result: "1,500" becomes 150000 under Auto or Point, but 150 under
  // Comma, where "500" is a fraction ending in a spare zero.
  return amount_from_digits(*digits, fraction, negative);
}

}  // namespace tavoro::core
