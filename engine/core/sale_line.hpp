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

// A line as the checks and the VAT analysis see it: its pricing and, when it has one, its class.
struct ClassedSaleLine {
  SaleLinePricing pricing;
  std::optional<TaxClass> tax_class;
};

// The rates a VAT class allows: standard and reduced 1 to 10,000 basis points,
// zero-rated, exempt and non-VAT exactly 0; else INVALID_INPUT.
Status check_vat_class_rate(TaxClass tax_class, std::int64_t rate_bps);

// The rules every sales document's line meets on its pricing fields before it is
// priced, in order: a quantity above 0 and at most 1,000,000,000, a price of 0 or
// more, a rate of 0 to 10,000, and, when the line has a class, the class's rates.
// The document's other line rules (its texts) are checked before these.
Status check_sale_line_pricing(const ClassedSaleLine& line);

// A document's sums of its priced lines: the subtotal of the nets, the tax of
// the VATs and the total of both. Invoices, quotes, repeating invoices and the
// document form's live totals all add their lines here.
struct SaleTotals {
  Amount subtotal = 0;
  Amount tax = 0;
  Amount total = 0;

  bool operator==(const SaleTotals&) const = default;
};

// Adds lines one at a time, so a caller that checks each line before pricing it
// meets the first failure in line order; every sum is overflow-checked.
class SaleTotalsSum {
 public:
  Status add(const SaleLineAmounts& line);
  // The subtotal and tax so far, and their total.
  Result<SaleTotals> totals() const;

 private:
  Amount subtotal_ = 0;
  Amount tax_ = 0;
};

// The class a line counts under: its own, else no VAT at a rate of 0 and
// standard at any other rate.
TaxClass effective_tax_class(const ClassedSaleLine& line);

// One row per class present, in class order: nets and VATs summed, the highest
// rate of the class kept. The first pricing error is returned.
Result<std::vector<CheckedVat>> vat_analysis_by_class(std::span<const ClassedSaleLine> lines);

}  // namespace tavoro::core
