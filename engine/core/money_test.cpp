#include "core/money.hpp"

#include <gtest/gtest.h>

namespace tavoro::core {
namespace {

TEST(Money, SafeRangeIsInclusiveAtBothEnds) {
  EXPECT_EQ(*safe_amount(kMaxSafeAmount), kMaxSafeAmount);
  EXPECT_EQ(*safe_amount(-kMaxSafeAmount), -kMaxSafeAmount);
  for (Wide v : {static_cast<Wide>(kMaxSafeAmount) + 1, -static_cast<Wide>(kMaxSafeAmount) - 1,
                 static_cast<Wide>(1) << 100}) {
    const auto r = safe_amount(v);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(),
              (EngineError{"INVALID_AMOUNT", "Amount must be a safe integer of minor units"}));
  }
  EXPECT_FALSE(add_amounts(kMaxSafeAmount, 1));
  EXPECT_EQ(*add_amounts(kMaxSafeAmount, -1), kMaxSafeAmount - 1);
}

TEST(Money, RatesRoundHalfAwayFromZero) {
  struct Case {
    Amount amount;
    std::int64_t bps;
    Amount expected;
  };
  const Case cases[] = {{5, 1000, 1},  {-5, 1000, -1},      {4, 1000, 0},  {-4, 1000, 0},
                        {25, 1000, 3}, {10000, 1600, 1600}, {5, -1000, -1}};
  for (const auto& c : cases) {
    EXPECT_EQ(*apply_rate_bps(c.amount, c.bps), c.expected) << c.amount << " @ " << c.bps;
  }
  // The product may exceed 64 bits as long as the result fits.
  EXPECT_EQ(*apply_rate_bps(kMaxSafeAmount, 10000), kMaxSafeAmount);
  EXPECT_FALSE(apply_rate_bps(kMaxSafeAmount, 10001));
}

TEST(Money, RateFractionRefusesZeroDenominator) {
  EXPECT_EQ(*rate_fraction(25, 10), 3);
  EXPECT_EQ(*rate_fraction(-25, 10), -3);
  EXPECT_EQ(*rate_fraction(25, -10), -3);
  EXPECT_EQ(rate_fraction(1, 0).error().message, "Rate denominator must not be zero");
}

TEST(Money, InputSizeLimitIsInclusive) {
  EXPECT_TRUE(check_input_size(1000, 1000));
  EXPECT_EQ(check_input_size(1001, 1000).error().message,
            "This input is too large. Split it into smaller parts.");
}

}  // namespace
}  // namespace tavoro::core
