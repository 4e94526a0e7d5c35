/*
 * Checks rounding to hundredths, the limits of the 128-bit mantissa and the narrower money range
 * that minor_units_of adds on top.
 */
#include "core/exact_decimal.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

namespace tavoro::core {
namespace {

TEST(ExactDecimal, RoundsToTwoPlacesWithHalvesAwayFromZero) {
  struct Case {
    Wide mantissa;
    std::uint32_t scale;
    Wide hundredths;
  };
  // 1999949 at scale 6 divides by 10^4 into 199 with remainder 9949, so it rounds up to 200. The
  // row at scale 40 needs 10^38, the largest power that fits.
  const Case cases[] = {
      {125, 3, 13},    {-125, 3, -13}, {124, 3, 12},      {-124, 3, -12}, {5, 3, 1},
      {-5, 3, -1},     {4, 3, 0},      {7, 0, 700},       {-7, 0, -700},  {7, 1, 70},
      {1234, 2, 1234}, {0, 40, 0},     {1999949, 6, 200}, {-1995, 5, -2},
  };
  for (const Case& c : cases) {
    const std::optional<ExactDecimal> rounded = round_to_two_places(c.mantissa, c.scale);
    ASSERT_TRUE(rounded) << static_cast<long long>(c.mantissa) << " " << c.scale;
    EXPECT_EQ(*rounded, (ExactDecimal{c.hundredths, 2}))
        << static_cast<long long>(c.mantissa) << " " << c.scale;
  }
}

TEST(ExactDecimal, GivesNothingWhenTheValueCannotBeHeld) {
  const Wide largest = std::numeric_limits<Wide>::max();
  EXPECT_FALSE(round_to_two_places(largest, 0));
  // Scale 1 still multiplies by 10, which overflows at the negative end.
  EXPECT_FALSE(round_to_two_places(std::numeric_limits<Wide>::min(), 1));
  EXPECT_FALSE(round_to_two_places(1, 41));  // 10^39 does not fit
  const Wide six_e37 = *power_of_ten(37) * 6;
  EXPECT_EQ(round_to_two_places(six_e37, 40), (ExactDecimal{1, 2}));
  // The largest mantissa is about 1.70 x 10^38, so the quotient is 1 and the remainder of about
  // 0.70 x 10^38 rounds it to 2.
  EXPECT_EQ(round_to_two_places(largest, 40), (ExactDecimal{2, 2}));
  EXPECT_TRUE(power_of_ten(38));
  EXPECT_FALSE(power_of_ten(39));
}

TEST(ExactDecimal, MinorUnitsStayInTheMoneyRange) {
  EXPECT_EQ(minor_units_of({-1255, 3}), -126);
  EXPECT_EQ(minor_units_of({static_cast<Wide>(kMaxSafeAmount), 2}), kMaxSafeAmount);
  const EngineError unsafe{"INVALID_AMOUNT", std::string(kUnsafeAmount)};
  EXPECT_EQ(minor_units_of({static_cast<Wide>(kMaxSafeAmount) + 1, 2}).error(), unsafe);
  // A failed rounding and an amount out of range give the same error.
  EXPECT_EQ(minor_units_of({1, 45}).error(), unsafe);
}

}  // namespace
}  // namespace tavoro::core
