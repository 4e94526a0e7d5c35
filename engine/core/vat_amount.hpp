// The VAT inside a tax-inclusive amount: the tax classes, the caller's record of
// the VAT (class, rate, and optionally a VAT fixed by the user), and the check
// that works out the net and VAT of an amount.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/error.hpp"
#include "core/money.hpp"

namespace tavoro::core {

// Declaration order is the order classes are written in everywhere.
enum class TaxClass { Standard, Reduced, ZeroRated, Exempt, NonVat };

inline constexpr std::array<std::string_view, 5> kTaxClassWords{"standard", "reduced", "zero_rated",
                                                                "exempt", "non_vat"};

std::string_view tax_class_word(TaxClass tax_class);
std::optional<TaxClass> parse_tax_class(std::string_view word);

// Zero-rated, exempt and no-VAT amounts carry no VAT.
bool tax_class_carries_vat(TaxClass tax_class);

struct VatIncluded {
  TaxClass tax_class = TaxClass::Standard;
  std::optional<std::int64_t> rate_bps;  // absent: the class's rate, resolved by the caller
  std::optional<Amount> vat;             // fixed by the user instead of the worked-out VAT
  std::optional<std::string> override_reason;

  bool operator==(const VatIncluded&) const = default;
};

struct CheckedVat {
  Amount net = 0;
  Amount vat = 0;
  std::int64_t rate_bps = 0;
  TaxClass tax_class = TaxClass::Standard;

  bool operator==(const CheckedVat&) const = default;
};

// Checks class and rate together, the override reason's length, and a fixed VAT
// (none in the VAT-free classes, smaller than the amount, taking the amount's
// sign); otherwise works the VAT out of the amount at the rate, rounded half away
// from zero. `rate_bps` is the rate in force (the record's, or the class's).
Result<CheckedVat> check_vat_amount(Amount amount, const VatIncluded& vat, std::int64_t rate_bps);

}  // namespace tavoro::core
