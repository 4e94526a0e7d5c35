/*
 * These tests pin how a quantity given as a double is rounded to thousandths, and how it is then
 * priced in whole minor units. Parsing refuses values below zero or past the upper limit, while
 * rounding alone accepts both and gives nothing only for values that are not finite. Pricing must
 * land inside the safe amount range.
 */
#include "core/line_amount.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tavoro::core {
namespace {

TEST(LineAmount, QuantitiesAreKeptToThousandthsWithinTheRange) {
  struct Case {
    double given;
    double kept;
  };
  // Ties go up at the fourth decimal: 1.2345 is kept as 1.235 and 1.2344 as 1.234. The last row
  // rounds up onto the limit itself and is still accepted.
  const Case kept[] = {
      {0, 0},      {1.234, 1.234},  {1.2345, 1.235}, {1.2344, 1.234}, {1.0005, 1.001},
      {0.0004, 0}, {0.0006, 0.001}, {0.0005, 0.001}, {1e9, 1e9},      {999'999'999.9996, 1e9}};
  for (const Case& c : kept) {
    const auto quantity = parse_quantity(c.given);
    ASSERT_TRUE(quantity) << c.given;
    EXPECT_EQ(*quantity, c.kept) << c.given;
  }
  // -0.0001 would round to zero, yet it is refused, so the sign counts before rounding.
  const double refused[] = {-1, -0.0001, 1'000'000'000.001, std::nan(""),
                            std::numeric_limits<double>::infinity()};
  for (const double given : refused) {
    const auto quantity = parse_quantity(given);
    ASSERT_FALSE(quantity) << given;
    EXPECT_EQ(quantity.error(), (EngineError{"INVALID_INPUT", std::string(kQuantityOutOfRange)}));
  }
}

TEST(LineAmount, SumsOfQuantitiesRoundAsTheirDecimalsRead) {
  // Below zero too, which quantities on hand may be, and a sum whose binary
  // value lies just off its decimal one.
  EXPECT_EQ(round_quantity(-2.0005), -2.001);
  EXPECT_EQ(round_quantity(-2.0004), -2.0);
  // In doubles the sum is 0.30000000000000004, and the result must equal the literal 0.3 exactly.
  EXPECT_EQ(round_quantity(0.1 + 0.2), 0.3);
  EXPECT_EQ(round_quantity(-1'000'000'000.5), -1'000'000'000.5);
  EXPECT_EQ(round_quantity(std::nan("")), std::nullopt);
  EXPECT_EQ(round_quantity(std::numeric_limits<double>::infinity()), std::nullopt);
}

TEST(LineAmount, PricesThousandthsAndRoundsHalfAwayFromZero) {
  struct Case {
    double quantity;
    Amount price;
    Amount amount;
  };
  // Halves move away from zero whichever factor is negative: 0.5 x -3 is -1.5 and gives -2. The
  // 1e9 row sits just under the safe limit.
  const Case cases[] = {
      {2, 500, 1'000},
      {0.5, 3, 2},
      {0.5, -3, -2},
      {-0.5, 3, -2},
      {1.0005, 1'000, 1'001},
      {0.001, 499, 0},
      {0.001, 500, 1},
      {3, 333, 999},
      {1e9, 9'007'199, 9'007'199'000'000'000},
      {2.5, 0, 0},
  };
  for (const Case& c : cases) {
    const auto amount = line_amount(c.quantity, c.price);
    ASSERT_TRUE(amount) << c.quantity << " @ " << c.price;
    EXPECT_EQ(*amount, c.amount) << c.quantity << " @ " << c.price;
  }
  // The product passes 64 bits on the way; only the result must be safe.
  EXPECT_EQ(*line_amount(0.001, kMaxSafeAmount), 9'007'199'254'741);
  for (const auto& [quantity, price] :
       {std::pair{1e9, kMaxSafeAmount}, std::pair{std::nan(""), Amount{1}},
        std::pair{1e300, Amount{1}}}) {
    const auto amount = line_amount(quantity, price);
    ASSERT_FALSE(amount);
    EXPECT_EQ(amount.error().code, "INVALID_AMOUNT");
  }
}

}  // namespace
}  // namespace tavoro::core
