/*
 * Turns the raw texts of two readings into comparable normal forms and then into one field with a
 * value, a source and reasons. Text is cleaned first, then keyed or parsed, and only then
 * compared, so differences of layout do not count as disagreement. Amounts go through text, minor
 * units and text again, which gives each amount a single spelling. The functions share no state,
 * and text that cannot be read comes back as an empty optional or a reason; only read_etims_amount
 * makes an error of it.
 */
#include "db/ai/bill_capture_reading.hpp"

#include <algorithm>
#include <cstdint>
#include <string>

#include "core/dates.hpp"
#include "core/decimal_text.hpp"
#include "core/money_text.hpp"
#include "core/unicode_text.hpp"
#include "pack-ke/purchase_evidence.hpp"

namespace tavoro::db {
namespace {

// Both limits are inclusive, as bill_date_reason compares with strict signs: one day ahead and 365
// days back still pass.
constexpr std::int64_t kDaysAheadAllowed = 1;
constexpr std::int64_t kDaysBackAllowed = 365;

bool is_ascii_letter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_ascii_digit(char c) {
  return c >= '0' && c <= '9';
}

// The first `most` characters of the text, never cutting one in two.
std::string_view first_reading_chars(std::string_view text, std::size_t most) {
  // The loop counts characters while offset counts bytes, so 200 two-byte letters return 400
  // bytes. A shorter text comes back whole.
  std::size_t offset = 0;
  for (std::size_t kept = 0; kept < most && offset < text.size(); ++kept) {
    offset += core::decode_utf8(text, offset).length_bytes;
  }
  return text.substr(0, offset);
}

// A currency word before the figure ("KES ", "Ksh.", "Sh") is not part of it.
std::string_view without_currency_prefix(std::string_view text) {
  // Stops at the first character of another kind, so "KES -5" leaves "-5" for the caller to
  // refuse, and "KES" leaves nothing.
  std::size_t start = 0;
  while (start < text.size() && (is_ascii_letter(text[start]) || text[start] == '.' ||
                                 core::is_ascii_blank(text[start]))) {
    ++start;
  }
  return text.substr(start);
}

// The number of 1 to `most` digits at the front of the text, which it leaves.
std::optional<std::uint32_t> take_date_number(std::string_view& text, std::size_t most) {
  // The digit limit also rules out overflow. Of "12024-03-01" a limit of 4 takes 1202 and leaves
  // "4-03-01", where the missing dash then ends the reading.
  std::size_t digits = 0;
  while (digits < text.size() && digits < most && is_ascii_digit(text[digits])) ++digits;
  if (digits == 0) return std::nullopt;
  std::uint32_t number = 0;
  for (std::size_t i = 0; i < digits; ++i)
    number = number * 10 + static_cast<std::uint32_t>(text[i] - '0');
  text.remove_prefix(digits);
  return number;
}

bool take_dash(std::string_view& text) {
  if (!text.starts_with('-')) return false;
  text.remove_prefix(1);
  return true;
}

// Year, month and day numbers joined by dashes, nothing after the day.
std::optional<core::CalendarDay> read_reading_date(std::string_view text) {
  // Each call eats the front of text, so the order of these steps is the date format itself.
  const std::optional<std::uint32_t> year = take_date_number(text, 4);
  if (!year || !take_dash(text)) return std::nullopt;
  const std::optional<std::uint32_t> month = take_date_number(text, 2);
  if (!month || !take_dash(text)) return std::nullopt;
  const std::optional<std::uint32_t> day = take_date_number(text, 2);
  if (!day || !text.empty()) return std::nullopt;
  const core::CalendarDay read{static_cast<std::int32_t>(*year), *month, *day};
  // The digits alone would let 2024-02-30 through; this check refuses it.
  if (!core::is_calendar_day(read)) return std::nullopt;
  return read;
}

AiBillField field_with(std::optional<std::string> value, AiBillFieldSource source,
                       std::string_view reason) {
  // The true is the flag: a field built here starts flagged, with exactly one reason.
  AiBillField field{std::move(value), source, true, {}};
  field.reasons.emplace_back(reason);
  return field;
}

}  // namespace

std::optional<std::string> clean_reading_text(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  // Collapsing comes before the cut, so runs of blanks do not use up the 200 characters.
  const std::string collapsed = core::collapse_white_space(*text);
  if (collapsed.empty()) return std::nullopt;
  return std::string(first_reading_chars(collapsed, kReadingTextChars));
}

std::string pin_key(std::string_view text) {
  std::string key;
  // The bytes of a non-ASCII letter in UTF-8 all lie outside both ranges, so such a letter drops
  // out whole: "Ä1" gives "1".
  for (const char c : text) {
    if (is_ascii_letter(c) || is_ascii_digit(c)) key.push_back(c);
  }
  return core::to_ascii_upper(key);
}

bool is_kra_pin(std::string_view pin) {
  // The pack's own check tidies the text first; a key has nothing to tidy,
  // so on a key the two agree.
  return pin == pin_key(pin) && pack_ke::is_kra_pin(pin);
}

std::optional<std::string> invoice_key(const std::optional<std::string>& text) {
  const std::optional<std::string> cleaned = clean_reading_text(text);
  if (!cleaned) return std::nullopt;
  // The cleaning has already turned tabs and line breaks into spaces, so erasing ' ' removes them
  // too. The cut to 200 characters was made with spaces still counted.
  std::string key = core::to_ascii_upper(*cleaned);
  std::erase(key, ' ');
  return key;
}

std::optional<core::Amount> read_amount_text(std::string_view text) {
  std::string figure(without_currency_prefix(core::trim_ascii_blanks(text)));
  std::erase(figure, ',');
  // The second trim matters when dropping a comma bares a blank: "5 ," becomes "5 " and then "5".
  const auto amount = core::parse_money_decimal(core::trim_ascii_blanks(figure));
  // The limit itself is refused: 999999999999.99 is 99,999,999,999,999 minor units and passes, one
  // cent more does not.
  if (!amount || *amount < 0 || *amount >= kReadableAmountLimit) return std::nullopt;
  return *amount;
}

std::string format_minor_text(core::Amount amount) {
  // Only a subtotal taken as KRA's total less its VAT can fall below zero.
  const bool negative = amount < 0;
  // The negation is done unsigned, so even the lowest Amount has a magnitude without signed
  // overflow. For -150 it is 150, which gives "-1.50".
  const std::uint64_t magnitude =
      negative ? 0 - static_cast<std::uint64_t>(amount) : static_cast<std::uint64_t>(amount);
  const std::uint64_t cents = magnitude % 100;
  std::string text = negative ? "-" : "";
  text += std::to_string(magnitude / 100);
  text += '.';
  // Two separate digits keep the leading zero: 5 cents print as "0.05".
  text += static_cast<char>('0' + cents / 10);
  text += static_cast<char>('0' + cents % 10);
  return text;
}

core::Result<core::Amount> read_etims_amount(std::string_view text) {
  const std::optional<core::Amount> amount = read_amount_text(text);
  if (!amount) return std::unexpected(core::invalid_input(kEtimsInvalidAmount));
  return *amount;
}

bool same_bytes(std::string_view first, std::string_view second) {
  return first == second;
}

bool same_ignoring_ascii_case(std::string_view first, std::string_view second) {
  return core::to_ascii_upper(first) == core::to_ascii_upper(second);
}

AiBillField reconcile_reading_field(const std::optional<std::string>& first,
                                    const std::optional<std::string>& second, SameReading same) {
  if (!first && !second) return field_with(std::nullopt, AiBillFieldSource::Missing, kNotReadable);
  // Both texts must be present before `same` is called, since it takes plain views.
  if (!first || !second) {
    return field_with(first ? first : second, AiBillFieldSource::OnePass, kOnlyOneReading);
  }
  // When `same` ignores case, the two texts may still differ in their bytes; the first one's
  // spelling is kept.
  if (same(*first, *second)) return AiBillField{first, AiBillFieldSource::Agreed, false, {}};
  return field_with(first, AiBillFieldSource::Disagreed, kReadingsDiffer);
}

void add_field_reason(AiBillField& field, std::string_view reason) {
  // The flag is set even when the reason is already listed. The source stays as it was, so an
  // agreed field can be flagged.
  field.flagged = true;
  if (std::ranges::find(field.reasons, reason) == field.reasons.end()) {
    field.reasons.emplace_back(reason);
  }
}

ReconciledAmount reconcile_amount_field(const std::optional<std::string>& first,
                                        const std::optional<std::string>& second) {
  // An unreadable amount counts as no reading at all. "1 234.50" against "1234.50" is therefore
  // one_pass with the second value, not a disagreement.
  const auto normal = [](const std::optional<std::string>& text) -> std::optional<std::string> {
    const std::optional<std::string> cleaned = clean_reading_text(text);
    if (!cleaned) return std::nullopt;
    const std::optional<core::Amount> amount = read_amount_text(*cleaned);
    if (!amount) return std::nullopt;
    return format_minor_text(*amount);
  };
  ReconciledAmount reconciled{reconcile_reading_field(normal(first), normal(second), same_bytes),
                              std::nullopt};
  // Reads back the text that format_minor_text wrote for an accepted amount, so amount is present
  // exactly when the field has a value.
  if (reconciled.field.value) reconciled.amount = read_amount_text(*reconciled.field.value);
  return reconciled;
}

std::optional<std::string_view> bill_date_reason(std::string_view date, std::string_view today) {
  const std::optional<core::CalendarDay> read = read_reading_date(date);
  if (!read) return "This is not a valid date.";
  // If today itself cannot be read, there is nothing to compare with and the date gets no reason.
  const auto now = core::date_from_text(today);
  if (!now) return std::nullopt;
  // Positive means later than today. From 2024-03-01, the date 2023-03-02 gives -365 and passes,
  // while 2023-03-01 gives -366.
  const std::int64_t days_after_today = core::days_from_civil(*read) - core::days_from_civil(*now);
  if (days_after_today > kDaysAheadAllowed) return "This date is in the future.";
  if (days_after_today < -kDaysBackAllowed) return "This bill is more than a year old.";
  return std::nullopt;
}

}  // namespace tavoro::db
