/*
 * Checks line pricing against a table of worked amounts and refusals, then the decimal text, the
 * VAT rows per class and the running totals. Pricing is tested without the separate field checks,
 * which is why negative quantities appear in the table and are priced.
 */
#include "core/sale_line.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace tavoro::core {
namespace {

// When an error is set, the line must be refused with that message and the net and VAT are not
// compared.
struct PricingCase {
  const char* name;
  SaleLinePricing line;
  Amount net = 0;
  Amount vat = 0;
  const char* error = nullptr;  // the message when the line is refused
};

constexpr std::int32_t kStandard = 1'600;
constexpr Amount kTopSafe = kMaxSafeAmount;

TEST(SaleLine, PricesEachLineOfTheTable) {
  const std::vector<PricingCase> cases = {
      // The worked lines.
      {"exclusive with discount", {2.5, 1'999, 98, kStandard, false}, 4'900, 784},
      {"inclusive with discount", {2.5, 1'999, 98, kStandard, true}, 4'224, 676},
      {"inclusive round figures", {1, 11'600, 1'160, kStandard, true}, 9'000, 1'440},
      {"half a unit rounds up", {0.001, 500, std::nullopt, 0, false}, 1, 0},
      {"below half rounds down", {0.001, 499, std::nullopt, 0, false}, 0, 0},
      {"negative rounds away from zero", {-1.5, 333, std::nullopt, 0, false}, -500, 0},
      {"VAT rounds to the unit", {3, 333, std::nullopt, kStandard, false}, 999, 160},
      // Edges.
      {"a tenth is 100 thousandths", {0.1, 1'000, std::nullopt, 0, false}, 100, 0},
      {"three decimals read", {1.234, 1'000, std::nullopt, 0, false}, 1'234, 0},
      {"a rate of 0 inclusive", {2, 500, std::nullopt, 0, true}, 1'000, 0},
      {"discount equal to the amount", {2, 500, 1'000, kStandard, false}, 0, 0},
      {"ten whole digits", {9'999'999'999.0, 1, std::nullopt, 0, false}, 9'999'999'999, 0},
      {"four decimals", {1.2345, 1'000, std::nullopt, 0, false}, 0, 0, kQuantityPrecision.data()},
      {"eleven whole digits",
       {10'000'000'000.0, 1, std::nullopt, 0, false},
       0,
       0,
       kQuantityPrecision.data()},
      {"not a number", {std::nan(""), 1, std::nullopt, 0, false}, 0, 0, kQuantityPrecision.data()},
      {"discount one above", {2, 500, 1'001, kStandard, false}, 0, 0, kDiscountAboveAmount.data()},
      {"negative discount", {2, 500, -1, kStandard, false}, 0, 0, kDiscountAboveAmount.data()},
      {"any discount on a negative amount",
       {-1, 500, 0, 0, false},
       0,
       0,
       kDiscountAboveAmount.data()},
      {"amount past the safe range",
       {2, kTopSafe, std::nullopt, 0, false},
       0,
       0,
       kUnsafeAmount.data()},
  };
  for (const PricingCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto priced = compute_sale_line(c.line);
    if (c.error) {
      ASSERT_FALSE(priced);
      EXPECT_EQ(priced.error().message, c.error);
      // A refused line has no amounts to compare, so the checks below are skipped.
      continue;
    }
    ASSERT_TRUE(priced) << priced.error().message;
    EXPECT_EQ(*priced, (SaleLineAmounts{c.net, c.vat}));
  }
}

TEST(SaleLine, ShortestTextIsPlainPositional) {
  EXPECT_EQ(shortest_decimal_text(2.5), "2.5");
  EXPECT_EQ(shortest_decimal_text(1), "1");
  EXPECT_EQ(shortest_decimal_text(0.1), "0.1");
  // Guards against exponent notation, which the digit checks on a quantity's text would not
  // accept.
  EXPECT_EQ(shortest_decimal_text(1e21), "1" + std::string(21, '0'));
  EXPECT_EQ(shortest_decimal_text(std::numeric_limits<double>::infinity()), std::nullopt);
}

TEST(SaleLine, AnalysesLinesByClassInClassOrder) {
  // The zero-rated line comes first on purpose, while its row is expected after the standard one.
  const std::vector<ClassedSaleLine> lines = {
      {{1, 500, std::nullopt, 0, false}, TaxClass::ZeroRated},
      {{1, 1'000, std::nullopt, 800, false}, std::nullopt},  // no class, a rate: standard
      {{1, 2'000, std::nullopt, kStandard, false}, TaxClass::Standard},
      {{1, 300, std::nullopt, 0, false}, std::nullopt},  // no class, no rate: no VAT
  };
  const auto rows = vat_analysis_by_class(lines);
  ASSERT_TRUE(rows) << rows.error().message;
  // The line without a class joins the standard row: nets of 1,000 + 2,000, VAT of 80 + 320, and
  // the higher of the two rates, 1,600.
  const std::vector<CheckedVat> expected = {
      {3'000, 400, kStandard, TaxClass::Standard},
      {500, 0, 0, TaxClass::ZeroRated},
      {300, 0, 0, TaxClass::NonVat},
  };
  EXPECT_EQ(*rows, expected);
}

TEST(SaleLine, SumsADocumentsLinesWithEverySumChecked) {
  SaleTotalsSum sum;
  // A sum without lines is a valid total of zeros, not an error.
  EXPECT_EQ(sum.totals(), (SaleTotals{0, 0, 0}));
  ASSERT_TRUE(sum.add({4'224, 676}));
  // Negative lines reduce the sums: 4,224 - 500 = 3,724, and with the tax of 676 the total is
  // 4,400.
  ASSERT_TRUE(sum.add({-500, 0}));
  EXPECT_EQ(sum.totals(), (SaleTotals{3'724, 676, 4'400}));

  // A subtotal past the safe range fails and leaves the sum as it was.
  SaleTotalsSum nets;
  ASSERT_TRUE(nets.add({kTopSafe, 0}));
  const Status past = nets.add({1, 0});
  ASSERT_FALSE(past);
  EXPECT_EQ(past.error().message, kUnsafeAmount);
  // The total is asked for again after the failure to show that the refused line left no part
  // behind.
  EXPECT_EQ(nets.totals(), (SaleTotals{kTopSafe, 0, kTopSafe}));

  // Each of the subtotal and the tax within range, their total not.
  SaleTotalsSum both;
  // Accepted, because add does not look at the total; the extra unit only breaks the range when
  // totals adds the two.
  ASSERT_TRUE(both.add({kTopSafe, 1}));
  const auto totals = both.totals();
  ASSERT_FALSE(totals);
  EXPECT_EQ(totals.error().message, kUnsafeAmount);
}

}  // namespace
}  // namespace tavoro::core
