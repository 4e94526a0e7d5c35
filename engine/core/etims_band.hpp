// The KRA tax band ("A" to "E") of a sale line, from its VAT class and rate: the
// books write it into what goes to eTIMS, and the item list proposes it.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/vat_amount.hpp"

namespace tavoro::core {

// Zero-rated "C", exempt "A", no VAT (or no class and no rate) "D"; a class that
// carries VAT, or no class with a rate, follows its rate alone: 1600 "B", 800
// "E", any other none.
std::optional<std::string_view> etims_band_of(std::optional<TaxClass> tax_class,
                                              std::int64_t rate_bps);

}  // namespace tavoro::core
