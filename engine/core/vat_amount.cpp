// Working out and checking the VAT inside an amount.
#include "core/vat_amount.hpp"

#include "core/enum_words.hpp"
#include "core/result.hpp"

namespace tavoro::core {
namespace {

// Compared with the string's size, so it limits bytes: a character outside ASCII uses up two to
// four of them.
constexpr std::size_t kMaxOverrideReasonBytes = 1'000;
// Basis points, so 10,000 is 100%.
constexpr std::int64_t kMaxRateBps = 10'000;

// Converts to Wide first so that the negation is done in that type, not in Amount.
Wide magnitude(Amount amount) {
  const Wide wide = amount;
  return wide < 0 ? -wide : wide;
}

}  // namespace

std::string_view tax_class_word(TaxClass tax_class) {
  return enum_word(kTaxClassWords, tax_class);
}

std::optional<TaxClass> parse_tax_class(std::string_view word) {
  return parse_enum_word<TaxClass>(kTaxClassWords, word);
}

bool tax_class_carries_vat(TaxClass tax_class) {
  return tax_class == TaxClass::Standard || tax_class == TaxClass::Reduced;
}

Result<CheckedVat> check_vat_amount(Amount amount, const VatIncluded& vat, std::int64_t rate_bps) {
  if (!tax_class_carries_vat(vat.tax_class) && rate_bps != 0) {
    return std::unexpected(
        invalid_input("Zero-rated, exempt and non-VAT amounts carry no VAT. Set the rate to 0%"));
  }
  if (tax_class_carries_vat(vat.tax_class) && (rate_bps < 1 || rate_bps > kMaxRateBps)) {
    return std::unexpected(invalid_input("Enter a VAT rate above 0% and at most 100%"));
  }
  if (vat.override_reason) {
    TAVORO_TRY(check_text_length(vat.override_reason->size(), kMaxOverrideReasonBytes));
  }
  // Runs even when a fixed VAT will replace the result, so a failure here is returned in both
  // cases.
  Amount used = TAVORO_TRY(inclusive_tax_bps(amount, rate_bps));
  if (vat.vat) {
    if (!tax_class_carries_vat(vat.tax_class) && *vat.vat != 0) {
      return std::unexpected(invalid_input("Zero-rated, exempt and non-VAT amounts carry no VAT"));
    }
    // The sign of the fixed VAT is ignored and the amount's is used: 120 or -120 in an amount of
    // -1,120 both become -120, leaving a net of -1,000.
    used = TAVORO_TRY(safe_amount(amount < 0 ? -magnitude(*vat.vat) : magnitude(*vat.vat)));
    if (amount != 0 && magnitude(used) >= magnitude(amount)) {
      return std::unexpected(invalid_input("The VAT must be less than the amount it is part of"));
    }
  }
  // The net is what remains after the VAT, not a separately rounded figure, so net and VAT add up
  // to the amount exactly.
  const Amount net = TAVORO_TRY(safe_amount(Wide{amount} - used));
  return CheckedVat{net, used, rate_bps, vat.tax_class};
}

}  // namespace tavoro::core
