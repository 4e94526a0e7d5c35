// The stock value rules on their own: the moving average of goods coming in,
// rounding back to whole minor units, and the accounts an item posts to.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "db/stock/testing/stock_fixture.hpp"
#include "db/stock/value/stock_value.hpp"

namespace tavoro::db {
namespace {

TEST(StockValueRules, TheMovingAverageOfGoodsComingIn) {
  struct Case {
    const char* name;
    double on_hand;
    core::Amount cost;
    double quantity;
    core::Amount unit_cost;
    core::Amount average;
  };
  // With nothing on hand the row goes through the averaging, not the shortfall branch: 0 + 225
  // over 3 is 75. The row of fractions depends on rounding each line value first: 0.5 at 101 is
  // 50.5, taken as 51, and 176 over 1.75 is 100.57, so 101. With 50 it would be 100.
  const std::vector<Case> cases = {
      {"1,780 over 16 rounds half away from zero", 10, 100, 6, 130, 111},
      {"filling a shortfall takes the incoming cost", -2, 100, 5, 120, 120},
      {"still below zero keeps the cost", -8, 100, 5, 120, 100},
      {"exactly back to zero keeps the cost", -5, 100, 5, 120, 100},
      {"nothing on hand takes the incoming cost", 0, 0, 3, 75, 75},
      {"fractions of a unit are priced in thousandths", 1.25, 100, 0.5, 101, 101},
      {"a thousandth coming in", 0.001, 1'000'000, 0.001, 0, 500'000},
  };
  for (const Case& c : cases) {
    const auto average = moving_average_cost(c.on_hand, c.cost, c.quantity, c.unit_cost);
    ASSERT_TRUE(average) << c.name;
    EXPECT_EQ(*average, c.average) << c.name;
  }
}

TEST(StockValueRules, RoundingBackToMinorUnitsStaysInTheSafeRange) {
  EXPECT_EQ(round_to_safe_integer(2.5), 3);
  EXPECT_EQ(round_to_safe_integer(-2.5), -3);
  EXPECT_EQ(round_to_safe_integer(9'007'199'254'740'991.0), 9'007'199'254'740'991);
  // The first value is one past the limit. NaN compares false with everything, so the range
  // comparison alone would let it through.
  for (const double bad : {9'007'199'254'740'992.0, std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN()}) {
    const auto rounded = round_to_safe_integer(bad);
    ASSERT_FALSE(rounded) << bad;
    EXPECT_EQ(rounded.error().message, "Amount must be a safe integer of minor units");
  }
  // The average of a value beyond the safe range fails the same way.
  const auto huge = moving_average_cost(1'000'000'000, 9'000'000'000'000, 1, 1);
  // The average itself would fit, at about 9,000,000,000,000. The value held, a billion times
  // that, does not, and it is needed before the division.
  ASSERT_FALSE(huge);
  EXPECT_EQ(huge.error().message, "Amount must be a safe integer of minor units");
  // In doubles 0.1 + 0.2 is slightly more than 0.3, so this exact comparison holds only after
  // rounding.
  EXPECT_EQ(round3(0.1 + 0.2), 0.3);
  EXPECT_EQ(round3(-2.0005), -2.001);
}

class ItemAccountsTest : public test_support::StockTest {};

// The steps build on each other: changes to the accounts and to the item stay in force for the
// checks that follow.
TEST_F(ItemAccountsTest, AnItemPostsToItsOwnAccountsElseTheRoles) {
  StockItem item;
  EXPECT_EQ(inventory_account_for_item(books(), item), account("1300"));
  EXPECT_EQ(cost_of_sales_account_for_item(books(), item), account("5000"));
  item.stock_account_id = account("1310");
  item.cogs_account_id = account("1310");
  EXPECT_EQ(inventory_account_for_item(books(), item), account("1310"));
  exec("UPDATE accounts SET archived=1 WHERE code='1310'");
  const auto archived = cost_of_sales_account_for_item(books(), item);
  ASSERT_FALSE(archived);
  EXPECT_EQ(archived.error().message, "This account is archived");
  exec("UPDATE accounts SET role=NULL WHERE code='1300'");
  // The item still names 1310, archived above. Unless that is cleared, the call stops at the
  // archived account and never looks for the missing role.
  item.stock_account_id.reset();
  const auto missing = inventory_account_for_item(books(), item);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message,
            "The required account is missing. Check your chart of accounts.");
}

}  // namespace
}  // namespace tavoro::db
