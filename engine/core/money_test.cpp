/*
 * Checks the money functions against amounts worked out by hand, with most weight on ties, range
 * ends and the order in which refusals happen. Successful results are dereferenced directly;
 * refusals are compared by whole error, by message or by code. The band and annualising cases also
 * fix which inputs are looked at and which are passed over.
 */
#include "core/money.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <vector>

namespace tavoro::core {
namespace {

TEST(Money, SafeRangeIsInclusiveAtBothEnds) {
  EXPECT_EQ(*safe_amount(kMaxSafeAmount), kMaxSafeAmount);
  EXPECT_EQ(*safe_amount(-kMaxSafeAmount), -kMaxSafeAmount);
  // One past either end must fail, and so must 2^100, which would become zero if it were cut to 64
  // bits before the check.
  for (Wide v : {static_cast<Wide>(kMaxSafeAmount) + 1, -static_cast<Wide>(kMaxSafeAmount) - 1,
                 static_cast<Wide>(1) << 100}) {
    const auto r = safe_amount(v);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(),
              (EngineError{"INVALID_AMOUNT", "Amount must be a safe integer of minor units"}));
  }
  // The sum still fits 64 bits; it is the safe range that refuses it.
  EXPECT_FALSE(add_amounts(kMaxSafeAmount, 1));
  EXPECT_EQ(*add_amounts(kMaxSafeAmount, -1), kMaxSafeAmount - 1);
}

TEST(Money, RatesRoundHalfAwayFromZero) {
  struct Case {
    Amount amount;
    std::int64_t bps;
    Amount expected;
  };
  // 5 at 10% is 0.5 and becomes 1, while 4 at 10% is 0.4 and becomes 0. Negative amounts and
  // negative rates mirror this.
  const Case cases[] = {{5, 1000, 1},  {-5, 1000, -1},      {4, 1000, 0},  {-4, 1000, 0},
                        {25, 1000, 3}, {10000, 1600, 1600}, {5, -1000, -1}};
  for (const auto& c : cases) {
    EXPECT_EQ(*apply_rate_bps(c.amount, c.bps), c.expected) << c.amount << " @ " << c.bps;
  }
  // The product may exceed 64 bits as long as the result fits.
  EXPECT_EQ(*apply_rate_bps(kMaxSafeAmount, 10000), kMaxSafeAmount);
  // One basis point over the whole is enough to push the largest amount out of range.
  EXPECT_FALSE(apply_rate_bps(kMaxSafeAmount, 10001));
}

TEST(Money, RateFractionRefusesZeroDenominator) {
  EXPECT_EQ(*rate_fraction(25, 10), 3);
  EXPECT_EQ(*rate_fraction(-25, 10), -3);
  // A negative divisor flips the sign of the result but not the direction of rounding: -2.5 still
  // goes to -3.
  EXPECT_EQ(*rate_fraction(25, -10), -3);
  EXPECT_EQ(rate_fraction(1, 0).error().message, "Rate denominator must not be zero");
}

TEST(Money, InputSizeLimitIsInclusive) {
  EXPECT_TRUE(check_input_size(1000, 1000));
  EXPECT_EQ(check_input_size(1001, 1000).error().message,
            "This input is too large. Split it into smaller parts.");
}

TEST(Money, InclusiveTaxIsTheTaxPartOfTheGross) {
  EXPECT_EQ(*inclusive_tax_bps(116, 1600), 16);
  // 11,600 is 10,000 net plus 1,600 tax, so the tax comes back out exactly.
  EXPECT_EQ(*inclusive_tax_bps(11600, 1600), 1600);
  EXPECT_EQ(*inclusive_tax_bps(-11600, 1600), -1600);
  // The divisor is 10,000 plus the rate, which is zero here.
  EXPECT_EQ(inclusive_tax_bps(100, -10000).error(),
            (EngineError{"INVALID_INPUT", "Rate denominator must not be zero"}));
}

TEST(Money, BandedTaxTaxesEachBandSlice) {
  const std::vector<TaxBand> bands{{100, 0}, {300, 1000}, {std::nullopt, 2000}};
  EXPECT_EQ(*banded_tax(500, bands), 60);  // 0 + 200 at 10% + 200 at 20%
  // The first 100 is taxed at nothing and the other 150 at 10%.
  EXPECT_EQ(*banded_tax(250, bands), 15);
  EXPECT_EQ(*banded_tax(0, bands), 0);
  EXPECT_EQ(*banded_tax(-500, bands), 0);
  // Above the last bounded band nothing is taxed; an empty band is allowed.
  const std::vector<TaxBand> capped{{100, 1000}, {100, 5000}, {200, 1000}};
  // 100 at 10% gives 10, the zero-width band gives 0, and the next 100 gives 10. The remaining 800
  // lies above the last bound.
  EXPECT_EQ(*banded_tax(1000, capped), 20);
  // Each band rounds by itself: 5 at 10% and 5 at 10% give 1 + 1, not 1.
  const std::vector<TaxBand> halves{{5, 1000}, {10, 1000}};
  EXPECT_EQ(*banded_tax(10, halves), 2);
}

TEST(Money, BandedTaxChecksOnlyTheBandsItReaches) {
  const EngineError disorder{"INVALID_INPUT", "Tax bands must be ordered with non-negative rates"};
  // An amount of 500 puts 300 in the first band and 100 in the second, so 100 is left when the
  // third band, whose bound runs backwards, is reached.
  const std::vector<TaxBand> descending{{300, 1000}, {400, 1000}, {100, 1000}};
  EXPECT_EQ(banded_tax(500, descending).error(), disorder);
  // Used up in the first band: the next band is still checked, the one after is not.
  EXPECT_EQ(*banded_tax(200, descending), 20);
  // The first band uses up all 200, yet the second is still checked before the loop stops, and its
  // bound of 100 lies below 300.
  const std::vector<TaxBand> second_bad{{300, 1000}, {100, 1000}};
  EXPECT_EQ(banded_tax(200, second_bad).error(), disorder);
  const std::vector<TaxBand> negative_rate{{100, -1}};
  EXPECT_EQ(banded_tax(0, negative_rate).error(), disorder);  // the first band is always checked
  const std::vector<TaxBand> negative_bound{{-1, 0}};
  EXPECT_EQ(banded_tax(10, negative_bound).error(), disorder);
  // These bands also carry a negative rate, so getting the size message shows that the count is
  // checked before any band.
  const std::vector<TaxBand> too_many(1001, TaxBand{std::nullopt, -1});
  EXPECT_EQ(banded_tax(10, too_many).error().message,
            "This input is too large. Split it into smaller parts.");
  // A rate of 20,000 basis points doubles the amount, which takes the band's tax out of the safe
  // range.
  EXPECT_EQ(banded_tax(kMaxSafeAmount, std::vector<TaxBand>{{std::nullopt, 20000}}).error(),
            unsafe_amount());
}

TEST(Money, AnnualiseProjectsPartYears) {
  struct Case {
    Amount amount;
    std::string_view end;
    std::optional<std::string_view> start;
    std::optional<std::string_view> alt_start;
    Annualised expected;
  };
  // Days include both ends. 364 days give 1,000 x 365 / 364 = 1,002.7, so 1,003; 182 days give
  // 2,005.5 less a little, so 2,005. From 365 days on, the amount is returned unchanged. Unlike
  // the rate functions, a negative half moves up towards zero.
  const Case cases[] = {
      {1000, "2024-12-31", "2024-01-01", std::nullopt, {1000, false, false}},  // 366 days
      {1000, "2023-12-31", "2023-01-01", std::nullopt, {1000, false, false}},  // 365 days
      {1000, "2023-12-30", "2023-01-01", std::nullopt, {1003, true, false}},   // 364 days
      {1000, "2024-07-01", "2024-01-02", std::nullopt, {2005, true, false}},   // 182 days
      {1000, "2024-12-31", std::nullopt, "2024-07-03", {1000, false, false}},  // no start
      {1000, "2024-12-31", "2024-01-01", "2024-07-03", {2005, true, true}},    // 182 days
      {1000, "2024-12-31", "2024-07-03", "2024-01-01", {2005, true, false}},   // alt not later
      {1000, "2024-12-31", "2024-01-01", "2025-01-01", {1000, false, false}},  // alt after end
      {10, "2024-01-01", "2024-01-01", std::nullopt, {3650, true, false}},     // one day
      {10, "2024-01-01", "2024-03-01", std::nullopt, {3650, true, false}},     // end first
      {-1, "2024-01-02", "2024-01-01", std::nullopt, {-182, true, false}},     // -182.5 up
      {1, "2024-01-02", "2024-01-01", std::nullopt, {183, true, false}},       // 182.5 up
  };
  for (const auto& c : cases) {
    EXPECT_EQ(*annualise_amount(c.amount, c.end, c.start, c.alt_start), c.expected)
        << c.amount << " " << c.end;
  }
  // One day multiplies the amount by 365, far beyond the safe range.
  EXPECT_EQ(annualise_amount(kMaxSafeAmount, "2024-01-01", "2024-01-01", std::nullopt).error(),
            unsafe_amount());
  EXPECT_EQ(annualise_amount(1, "2024-02-30", "2024-01-01", std::nullopt).error().message,
            "Invalid date");
}

TEST(Money, AmountForUnitsMilliRoundsHalfUp) {
  // 1,001 x 1.5 is 1,501.5, an exact half.
  EXPECT_EQ(*amount_for_units_milli(1001, 1500), 1502);
  EXPECT_EQ(*amount_for_units_milli(1000, 1), 1);  // 0.5 rounds up
  EXPECT_EQ(*amount_for_units_milli(1000, 0), 0);
  // The doubled product passes 64 bits on the way, but one whole unit must return the price
  // unchanged.
  EXPECT_EQ(*amount_for_units_milli(kMaxSafeAmount, 1000), kMaxSafeAmount);
  EXPECT_EQ(*amount_for_units_milli(7, 1'000'000'000), 7'000'000);
  EXPECT_EQ(amount_for_units_milli(1, 1'000'000'001).error(),
            (EngineError{"INVALID_INPUT", "Enter at most 1,000,000 units"}));
  EXPECT_EQ(amount_for_units_milli(-1, 1000).error(),
            (EngineError{"INVALID_INPUT", "Enter a non-negative amount"}));
  // A single thousandth more than one unit takes the largest price out of range.
  EXPECT_EQ(amount_for_units_milli(kMaxSafeAmount, 1001).error(), unsafe_amount());
}

TEST(Money, ReadAmountTakesOnlySafeIntegers) {
  const auto read = [](std::string_view text) { return read_amount(core::parse_json(text)); };
  EXPECT_EQ(*read("9007199254740991"), kMaxSafeAmount);
  EXPECT_EQ(*read("-9007199254740991"), -kMaxSafeAmount);
  EXPECT_EQ(*read("0"), 0);
  // This is 2^53, the first integer past the safe range.
  EXPECT_EQ(read("9007199254740992").error(), unsafe_amount());
  // The smallest 64-bit integer can be read as one, so it fails on range and not on type.
  EXPECT_EQ(read("-9223372036854775808").error(), unsafe_amount());
  // 2^64 - 1 fits only an unsigned value, so it gets the 64-bit refusal, with a code different
  // from the safe-range one.
  const auto too_wide = read("18446744073709551615");
  EXPECT_EQ(too_wide.error().code, "INVALID_INPUT");
  EXPECT_NE(too_wide.error().message, kUnsafeAmount);
  // The last literal is 2^64, too wide even for an unsigned 64-bit value, so it is refused as not
  // being a whole number of the accepted type.
  for (std::string_view wrong_type :
       {"1.0", "1e3", "\"100\"", "true", "null", "[1]", "{\"a\":1}", "18446744073709551616"}) {
    const auto r = read(wrong_type);
    ASSERT_FALSE(r) << wrong_type;
    EXPECT_EQ(r.error().message,
              "Amount must be a whole number of minor units (a 64-bit signed integer)")
        << wrong_type;
  }
}

}  // namespace
}  // namespace tavoro::core
