/*
 * Settles a missing class from the rate first, then lets the class choose the band, falling back
 * to the rate for classes that carry VAT.
 */
#include "core/etims_band.hpp"

namespace tavoro::core {

std::optional<std::string_view> etims_band_of(std::optional<TaxClass> tax_class,
                                              std::int64_t rate_bps) {
  // No class at 800 becomes Standard and ends as "E".
  const TaxClass effective =
      tax_class ? *tax_class : (rate_bps <= 0 ? TaxClass::NonVat : TaxClass::Standard);
  switch (effective) {
    case TaxClass::ZeroRated:
      return "C";
    case TaxClass::Exempt:
      return "A";
    case TaxClass::NonVat:
      return "D";
    case TaxClass::Standard:
    case TaxClass::Reduced:
      break;
  }
  if (rate_bps == 1'600) return "B";
  if (rate_bps == 800) return "E";
  return std::nullopt;
}

}  // namespace tavoro::core
