/*
 * Prices a sale line into a net and a VAT amount, checks the line's pricing fields, and sums
 * priced lines into document totals or into rows per VAT class. A quantity is judged by its
 * shortest decimal text rather than by the double itself, so 0.1 counts as one decimal. Pricing
 * does not run the field checks, so a caller runs check_sale_line_pricing first and then
 * compute_sale_line. Sums go through range-checked additions, and the first failure is returned to
 * the caller.
 */
#include "core/sale_line.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <string_view>

#include "core/decimal_text.hpp"
#include "core/line_amount.hpp"
#include "core/result.hpp"

namespace tavoro::core {
namespace {

constexpr std::size_t kMostWholeDigits = 10;
constexpr std::size_t kMostDecimals = 3;
constexpr Wide kMilli = 1'000;
// Long enough for the fixed form of any double: 309 whole digits at the top,
// 1,074 decimals at the bottom of the subnormals.
constexpr std::size_t kFixedTextSize = 1'100;
constexpr double kMostLineQuantity = 1'000'000'000;
constexpr std::int64_t kMostRateBps = 10'000;

// Expects text already checked to be digits and short enough for 64 bits; quantity_milli ensures
// both. Empty text gives 0, which serves a quantity without a decimal point.
std::int64_t decimal_digits_value(std::string_view text) {
  std::int64_t value = 0;
  for (const char c : text) value = value * 10 + (c - '0');
  return value;
}

Result<std::int64_t> refuse_quantity() {
  return std::unexpected(invalid_input(kQuantityPrecision));
}

}  // namespace

std::optional<std::string> shortest_decimal_text(double value) {
  if (!std::isfinite(value)) return std::nullopt;
  // Without a precision argument, to_chars writes the fewest digits that read back as the same
  // double, so no binary rounding noise is counted as decimals.
  std::array<char, kFixedTextSize> text{};
  const auto written =
      std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
  if (written.ec != std::errc()) return std::nullopt;
  return std::string(text.data(), written.ptr);
}

Result<std::int64_t> quantity_milli(double quantity) {
  const std::optional<std::string> text = shortest_decimal_text(quantity);
  if (!text) return refuse_quantity();
  const auto [negative, whole, fraction, has_point] = split_decimal_text(*text);
  if (whole.empty() || whole.size() > kMostWholeDigits || !all_ascii_digits(whole)) {
    return refuse_quantity();
  }
  if (has_point &&
      (fraction.empty() || fraction.size() > kMostDecimals || !all_ascii_digits(fraction))) {
    return refuse_quantity();
  }
  std::int64_t thousandths = decimal_digits_value(fraction);
  // Pads the fraction to three places: for 2.5 the 5 becomes 500, and with 2 x 1,000 the result is
  // 2,500.
  for (std::size_t i = fraction.size(); i < kMostDecimals; ++i) thousandths *= 10;
  const std::int64_t milli =
      decimal_digits_value(whole) * static_cast<std::int64_t>(kMilli) + thousandths;
  // The sign is applied to the finished sum, so that -1.5 gives -1,500 and not -1,000 + 500.
  return negative ? -milli : milli;
}

Result<SaleLineAmounts> compute_sale_line(const SaleLinePricing& line) {
  // A quantity of at most three decimals, which the line amount then prices
  // exactly as stock and purchases price theirs.
  TAVORO_TRY(quantity_milli(line.quantity));
  Amount amount = TAVORO_TRY(line_amount(line.quantity, line.unit_price));
  if (line.discount) {
    // A negative amount refuses any discount, even 0, because 0 is already more than the amount.
    if (*line.discount < 0 || *line.discount > amount) {
      return std::unexpected(invalid_input(kDiscountAboveAmount));
    }
    amount = TAVORO_TRY(safe_amount(static_cast<Wide>(amount) - *line.discount));
  }
  // The net is what remains after the VAT, so the two add up to the amount exactly. For example,
  // 11,600 less a discount of 1,160 is 10,440; at 1,600 basis points that holds 1,440 of VAT and
  // leaves 9,000.
  if (line.price_includes_vat) {
    const Amount vat = TAVORO_TRY(inclusive_tax_bps(amount, line.tax_rate_bps));
    const Amount net = TAVORO_TRY(safe_amount(static_cast<Wide>(amount) - vat));
    return SaleLineAmounts{net, vat};
  }
  const Amount vat = TAVORO_TRY(apply_rate_bps(amount, line.tax_rate_bps));
  return SaleLineAmounts{amount, vat};
}

Status check_vat_class_rate(TaxClass tax_class, std::int64_t rate_bps) {
  if (tax_class_carries_vat(tax_class)) {
    if (rate_bps < 1 || rate_bps > kMostRateBps) {
      return std::unexpected(invalid_input("Enter a VAT rate above 0% and at most 100%"));
    }
    return {};
  }
  if (rate_bps != 0) {
    return std::unexpected(
        invalid_input("Zero-rated, exempt and non-VAT amounts carry no VAT. Set the rate to 0%"));
  }
  return {};
}

Status check_sale_line_pricing(const ClassedSaleLine& line) {
  const SaleLinePricing& pricing = line.pricing;
  // The finite test is needed for not-a-number, which would pass both comparisons since each is
  // false for it.
  if (!std::isfinite(pricing.quantity) || pricing.quantity <= 0 ||
      pricing.quantity > kMostLineQuantity) {
    return std::unexpected(invalid_input("Each line needs a quantity greater than zero"));
  }
  if (pricing.unit_price < 0) {
    return std::unexpected(
        invalid_input("Prices must be whole minor units (no fractions of a cent)"));
  }
  if (pricing.tax_rate_bps < 0 || pricing.tax_rate_bps > kMostRateBps) {
    return std::unexpected(invalid_input("Tax rate must be between 0% and 100%"));
  }
  // A rate of 0 passes the range check above but is still refused here for a class that carries
  // VAT. A line without a class has no further rule.
  if (line.tax_class) return check_vat_class_rate(*line.tax_class, pricing.tax_rate_bps);
  return {};
}

Status SaleTotalsSum::add(const SaleLineAmounts& line) {
  // Both new sums are worked out before either is stored, so a failed add leaves the object
  // unchanged.
  const Amount subtotal = TAVORO_TRY(add_amounts(subtotal_, line.net));
  const Amount tax = TAVORO_TRY(add_amounts(tax_, line.vat));
  subtotal_ = subtotal;
  tax_ = tax;
  return {};
}

Result<SaleTotals> SaleTotalsSum::totals() const {
  // Can fail although each add succeeded, since the subtotal and the tax are range-checked
  // separately until here.
  const Amount total = TAVORO_TRY(add_amounts(subtotal_, tax_));
  return SaleTotals{subtotal_, tax_, total};
}

TaxClass effective_tax_class(const ClassedSaleLine& line) {
  if (line.tax_class) return *line.tax_class;
  return line.pricing.tax_rate_bps == 0 ? TaxClass::NonVat : TaxClass::Standard;
}

Result<std::vector<CheckedVat>> vat_analysis_by_class(std::span<const ClassedSaleLine> lines) {
  // Indexed by the class's numeric value, which must stay below the number of class words. Reading
  // the slots in turn later gives class order whatever the order of the lines.
  std::array<std::optional<CheckedVat>, kTaxClassWords.size()> by_class{};
  for (const ClassedSaleLine& line : lines) {
    const SaleLineAmounts amounts = TAVORO_TRY(compute_sale_line(line.pricing));
    const TaxClass tax_class = effective_tax_class(line);
    std::optional<CheckedVat>& row = by_class[static_cast<std::size_t>(tax_class)];
    // The first line of a class opens its row with zero sums, and the additions below then count
    // that line like the others.
    if (!row) row = CheckedVat{0, 0, line.pricing.tax_rate_bps, tax_class};
    row->net = TAVORO_TRY(add_amounts(row->net, amounts.net));
    row->vat = TAVORO_TRY(add_amounts(row->vat, amounts.vat));
    // Lines at 800 and 1,600 basis points in one class share a row that shows 1,600, so the row's
    // VAT need not equal its net times its rate.
    row->rate_bps = std::max<std::int64_t>(row->rate_bps, line.pricing.tax_rate_bps);
  }
  std::vector<CheckedVat> rows;
  for (const auto& row : by_class) {
    if (row) rows.push_back(*row);
  }
  return rows;
}

}  // namespace tavoro::core
