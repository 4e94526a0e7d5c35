// The price of one sale line: its net amount and its VAT, to the minor unit.
// Invoices, their postings and VAT analysis, credit notes, the till and the
// fiscal documents all price lines here, so they agree with each other exactly.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/error.hpp"
#include "core/money.hpp"
#include "core/vat_amount.hpp"

namespace tavoro::core {

inline constexpr std::string_view kQuantityPrecision =
    "Use a decimal string within the allowed precision.";
inline constexpr std::string_view kDiscountAboveAmount =
    "A discount cannot be more than the line amount";

// The pricing fields of a line. The quantity arrives as a JSON number.
struct SaleLinePricing {
  double quantity = 0;
  Amount unit_price = 0;
  std::optional<Amount> discount;
  std::int32_t tax_rate_bps = 0;
  bool price_includes_vat = false;
};

struct SaleLineAmounts {
  Amount net = 0;
  Amount vat = 0;

  bool operator==(const SaleLineAmounts&) const = default;
};

// The shortest decimal text that reads back as the same double, written out in
// full without an exponent (1e21 is a 1 and twenty-one zeros); not-a-number and
// infinities have no such text.
std::optional<std::string> shortest_decimal_text(double value);

// The quantity in thousandths, read from its shortest decimal text: at most ten
// whole digits and three decimals, else INVALID_INPUT kQuantityPrecision.
Result<std::int64_t> quantity_milli(double quantity);

// Amount = quantity x price rounded half away from zero, less the discount;
// VAT taken out of it (inclusive) or added on at the rate. The caller checks the
// rate's range and the line's signs; the results are range-checked here.
Result<SaleLineAmounts> compute_sale_line(const SaleLinePricing& line);

// A line as the VAT analysis sees it: its pricing and, when it has one, its class.
struct ClassedSaleLine {
  SaleLinePricing pricing;
  std::optional<TaxClass> tax_class;
};

// The class a line counts under: its own, else no VAT at a rate of 0 and
// standard at any other rate.
TaxClass effective_tax_class(const ClassedSaleLine& line);

// One row per class present, in class order: nets and VATs summed, the highest
// rate of the class kept. The first pricing error is returned.
Result<std::vector<CheckedVat>> vat_analysis_by_class(std::span<const ClassedSaleLine> lines);

}  // namespace tavoro::core
