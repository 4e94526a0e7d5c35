/*
 * Turns purchase records into eTIMS evidence verdicts, buyer-initiated invoice states, estimates
 * of extra income tax and ready-to-send messages. All functions are stateless and work only from
 * their arguments and constant tables, so they can be called in any order. User text is trimmed
 * first, so a blank optional field behaves like a missing one. Functions that read dates or money
 * return core::Result, and TAVORO_TRY passes the first failure straight back to the caller. The
 * evidence check returns a plain enum instead, since bad input is itself one of its answers.
 */
#include "pack-ke/purchase_evidence.hpp"

#include <algorithm>

#include "core/dates.hpp"
#include "core/enum_words.hpp"
#include "core/money_text.hpp"
#include "core/result.hpp"
#include "core/unicode_text.hpp"
#include "core/vat_rates.hpp"
#include "pack-ke/tax_workings.hpp"

namespace tavoro::pack_ke {
namespace {

constexpr std::size_t kKraPinLength = 11;
// These bounds exclude the first character, so a whole invoice number runs from 6 to 40
// characters.
constexpr std::size_t kInvoiceTailMin = 5;
constexpr std::size_t kInvoiceTailMax = 39;
constexpr core::Amount kMinorPerShilling = 100;

bool is_ascii_digit(char c) {
  return c >= '0' && c <= '9';
}

bool is_ascii_upper(char c) {
  return c >= 'A' && c <= 'Z';
}

bool is_ascii_alphanumeric(char c) {
  return is_ascii_digit(c) || is_ascii_upper(c) || (c >= 'a' && c <= 'z');
}

// The text without Unicode white space at either end.
std::string_view trim_white_space(std::string_view text) {
  std::size_t start = 0;
  std::size_t end = 0;
  std::size_t pos = 0;
  bool seen_text = false;
  while (pos < text.size()) {
    const std::size_t at = pos;
    // Bytes that don't decode give no code point and count as text, so they are kept, not trimmed.
    const std::optional<char32_t> code = core::next_code_point(text, pos);
    if (code && core::is_unicode_white_space(*code)) continue;
    if (!seen_text) start = at;
    seen_text = true;
    // Moves only past text, so white space inside is kept while a trailing run is left out.
    end = pos;
  }
  return seen_text ? text.substr(start, end - start) : std::string_view();
}

// Blank counts as absent.
std::optional<std::string_view> given_text(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  const std::string_view trimmed = trim_white_space(*text);
  if (trimmed.empty()) return std::nullopt;
  return trimmed;
}

std::string name_or_there(std::string_view name) {
  const std::string_view trimmed = trim_white_space(name);
  return trimmed.empty() ? std::string("there") : std::string(trimmed);
}

// "KSh 1,234.50" without the "KSh ".
core::Result<std::string> message_amount(core::Amount amount) {
  const core::Amount checked = TAVORO_TRY(core::safe_amount(amount));
  return core::format_money(checked, core::CurrencyStyle{"KES", "KSh", 2}, false);
}

// "5 Mar 2026".
core::Result<std::string> message_date(std::string_view date) {
  const std::string checked = TAVORO_TRY(core::parse_iso_date(date));
  return core::day_month_year_text(checked);
}

core::Result<core::Amount> income_tax_after_relief(core::Amount profit,
                                                   const ResidentBands& bands) {
  const core::Amount tax = TAVORO_TRY(core::banded_tax(profit, bands.bands));
  // Relief can bring the tax down to zero but not below, and a negative relief counts as none.
  // With tax 20,000 and relief 28,800 the result is 0.
  return tax - std::clamp<core::Amount>(bands.relief, 0, tax);
}

core::Result<core::Amount> projected_tax(core::Amount profit, const DisallowedTaxInput& input,
                                         const ResidentBands& bands) {
  std::optional<std::string_view> from;
  if (input.from) from = *input.from;
  std::optional<std::string_view> books_start;
  if (input.books_start) books_start = *input.books_start;
  const core::Annualised projected =
      TAVORO_TRY(core::annualise_amount(profit, input.to, from, books_start));
  return income_tax_after_relief(projected.amount, bands);
}

core::Result<core::Amount> whole_shillings(core::Amount amount) {
  // The rounding yields a count of shillings, which is then scaled back to minor units: 12,350
  // becomes 124, then 12,400.
  const core::Wide rounded = TAVORO_TRY(core::rate_fraction(amount, kMinorPerShilling));
  return core::safe_amount(rounded * kMinorPerShilling);
}

}  // namespace

std::string_view evidence_check_word(EvidenceCheck check) {
  return core::enum_word(kEvidenceCheckWords, check);
}

std::string_view bii_state_word(BiiState state) {
  return core::enum_word(kBiiStateWords, state);
}

// Drops white space anywhere, not just at the ends, and raises only ASCII letters; other bytes are
// copied unchanged. "a012 345 678z" becomes "A012345678Z".
std::string normalise_kra_pin(std::string_view text) {
  std::string pin;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t at = pos;
    const std::optional<char32_t> code = core::next_code_point(text, pos);
    if (code && core::is_unicode_white_space(*code)) continue;
    for (std::size_t i = at; i < pos; ++i) {
      const char c = text[i];
      pin += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
  }
  return pin;
}

bool is_kra_pin(std::string_view text) {
  const std::string pin = normalise_kra_pin(text);
  // The length test comes first, so front() and back() are never called on an empty string.
  if (pin.size() != kKraPinLength || (pin.front() != 'A' && pin.front() != 'P')) return false;
  if (!is_ascii_upper(pin.back())) return false;
  return std::all_of(pin.begin() + 1, pin.end() - 1, is_ascii_digit);
}

// Nothing is trimmed or normalised here, so a space anywhere makes the number fail;
// check_purchase_evidence passes in trimmed text.
bool is_etims_invoice_number(std::string_view text) {
  if (text.empty() || !is_ascii_alphanumeric(text.front())) return false;
  const std::string_view tail = text.substr(1);
  if (tail.size() < kInvoiceTailMin || tail.size() > kInvoiceTailMax) return false;
  return std::all_of(tail.begin(), tail.end(),
                     [](char c) { return is_ascii_alphanumeric(c) || c == '/' || c == '-'; });
}

EvidenceCheck check_purchase_evidence(const EvidencePurchase& purchase,
                                      std::span<const std::string_view> exempt_codes) {
  const std::string_view code = trim_white_space(purchase.account_code);
  // The match is exact, and a blank account code is never exempt, even if the list holds a blank
  // entry.
  const bool exempt = !code.empty() && std::ranges::find(exempt_codes, code) != exempt_codes.end();
  if (exempt) return EvidenceCheck::Exempt;
  const std::optional<std::string_view> invoice = given_text(purchase.invoice_ref);
  // An informal purchase stops here even when it carries an invoice number and a good PIN.
  if (purchase.informal || !invoice) return EvidenceCheck::MissingInvoice;
  const std::optional<std::string_view> pin = given_text(purchase.supplier_pin);
  if (!pin) return EvidenceCheck::MissingPin;
  // The PIN is judged before the invoice number, so a purchase with both malformed reports
  // InvalidPin.
  if (!is_kra_pin(*pin)) return EvidenceCheck::InvalidPin;
  if (!is_etims_invoice_number(*invoice)) return EvidenceCheck::InvalidInvoice;
  return EvidenceCheck::Ok;
}

EvidenceCheck check_purchase_evidence(const EvidencePurchase& purchase) {
  return check_purchase_evidence(purchase, kDefaultExemptAccountCodes);
}

core::Result<BiiStatus> bii_status(const BiiDates& dates, std::string_view today) {
  const std::string raised = TAVORO_TRY(core::parse_iso_date(dates.raised_on));
  const std::string now = TAVORO_TRY(core::parse_iso_date(today));
  std::optional<std::string> approved;
  // An answer date that doesn't parse fails the whole call, even where the other date alone would
  // settle the state.
  if (dates.approved_on) approved = TAVORO_TRY(core::parse_iso_date(*dates.approved_on));
  std::optional<std::string> rejected;
  if (dates.rejected_on) rejected = TAVORO_TRY(core::parse_iso_date(*dates.rejected_on));

  const std::int64_t elapsed = TAVORO_TRY(core::days_between(raised, now));
  BiiStatus status;
  // The upper bound matters when `today` falls before the raise: elapsed is negative, yet
  // days_left stays at 30 and an unanswered invoice stays Pending.
  status.days_left = std::clamp<std::int64_t>(kBiiWindowDays - elapsed, 0, kBiiWindowDays);
  // Parsed dates are compared as text. Approved on 5 March and rejected on 5 March gives Rejected;
  // approved on 6 March after that rejection gives Approved. Either answer outranks the elapsed
  // days, so an approval dated day 35 still reads Approved.
  if (rejected && (!approved || core::text_le(*approved, *rejected))) {
    status.state = BiiState::Rejected;
  } else if (approved) {
    status.state = BiiState::Approved;
  } else if (elapsed > kBiiWindowDays) {
    status.state = BiiState::Expired;
  } else if (elapsed >= kBiiRemindDay) {
    status.state = BiiState::Remind;
  }
  return status;
}

core::Result<core::Amount> disallowed_tax_estimate(const DisallowedTaxInput& input,
                                                   const ResidentBands& bands) {
  if (input.disallowed < 0) {
    return std::unexpected(core::invalid_input("Enter a non-negative amount"));
  }
  // These calls only validate; their parsed values are discarded, and a bad date fails before any
  // tax is worked out.
  TAVORO_TRY(core::parse_iso_date(input.to));
  if (input.from) TAVORO_TRY(core::parse_iso_date(*input.from));
  if (input.books_start) TAVORO_TRY(core::parse_iso_date(*input.books_start));
  const core::Amount with_disallowed =
      TAVORO_TRY(core::add_amounts(input.profit_to_date, input.disallowed));
  // Relief is taken from each side before subtracting, so unused relief absorbs part of the
  // increase. If tax before relief is 35,000 with the expenses added back and 20,000 without, and
  // relief is 28,800, the result is 6,200 - 0 = 6,200, not 15,000.
  const core::Amount tax_with = TAVORO_TRY(projected_tax(with_disallowed, input, bands));
  const core::Amount tax_without = TAVORO_TRY(projected_tax(input.profit_to_date, input, bands));
  return whole_shillings(tax_with - tax_without);
}

core::Result<core::Amount> disallowed_tax_estimate(const DisallowedTaxInput& input) {
  const KeIncomeTaxBands row = TAVORO_TRY(core::row_in_effect(ke_income_tax_bands(), input.to));
  // ResidentBands holds a span and doesn't own the bands, so `row` is kept in a local until the
  // call returns.
  return disallowed_tax_estimate(input, ResidentBands{row.bands, row.personal_relief});
}

core::Result<std::string> supplier_ask_message(const SupplierAsk& ask) {
  const std::string amount = TAVORO_TRY(message_amount(ask.amount));
  const std::string date = TAVORO_TRY(message_date(ask.date));
  std::string pin_part;
  // A missing or blank PIN drops the whole clause, leaving the sentence to end after the date.
  if (const std::optional<std::string_view> pin = given_text(ask.business_pin)) {
    pin_part = ", with my KRA PIN " + normalise_kra_pin(*pin) + " on it";
  }
  return "Hello " + name_or_there(ask.supplier) + ", this is " +
         std::string(trim_white_space(ask.business)) + ".\n" +
         "Please send me the eTIMS invoice for my purchase of KSh " + amount + " on " + date +
         pin_part + ".\n" + "KRA only accepts expenses backed by an eTIMS invoice. Thank you!";
}

// The 30 days in the closing line is literal text, so it has to be changed by hand along with
// kBiiWindowDays.
core::Result<std::string> seller_reminder_message(const SellerReminder& reminder) {
  const std::string amount = TAVORO_TRY(message_amount(reminder.amount));
  const std::string date = TAVORO_TRY(message_date(reminder.date));
  return "Hello " + name_or_there(reminder.seller) + ", this is " +
         std::string(trim_white_space(reminder.business)) + ".\n" +
         "You will get an SMS from KRA about my purchase of KSh " + amount + " on " + date +
         " (a \"buyer-initiated invoice\").\n" +
         "Please approve it by following the SMS (or dial *222#). It costs you nothing and it "
         "helps me keep my records right.\n" +
         "If it isn't approved within 30 days, KRA cancels it. Thank you!";
}

}  // namespace tavoro::pack_ke
