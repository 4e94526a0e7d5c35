// The months of a budget's financial year, the period each budget month
// covers, and the half-away-from-zero proration.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/budgets/budgets.hpp"
#include "db/budgets/record/budget_math.hpp"

namespace tavoro::db {
namespace {

// Only the day of the start counts here; its month does not. The end is the day before the next
// period's start, and that start is clamped on its own: with day 31, February 2025 runs from the
// 28th to 30 March, as the next period starts on 31 March. In 2024 the January period ends on 28
// February because the next one starts on the 29th.
TEST(BudgetMonthPeriod, RunsFromTheStartDayToTheDayBeforeItNextMonth) {
  const struct {
    const char* start;
    const char* month;
    const char* from;
    const char* to;
  } cases[] = {
      {"01-01", "2025-02", "2025-02-01", "2025-02-28"},
      {"01-01", "2025-12", "2025-12-01", "2025-12-31"},
      {"07-15", "2025-03", "2025-03-15", "2025-04-14"},
      {"07-15", "2025-12", "2025-12-15", "2026-01-14"},
      // Day 31 clamps to each month's end.
      {"01-31", "2025-02", "2025-02-28", "2025-03-30"},
      {"01-31", "2024-01", "2024-01-31", "2024-02-28"},
      {"01-30", "2024-02", "2024-02-29", "2024-03-29"},
  };
  for (const auto& c : cases) {
    const auto period = budget_month_days(c.start, c.month);
    ASSERT_TRUE(period) << c.start << " " << c.month << ": " << period.error().message;
    EXPECT_EQ(period->from, c.from) << c.start << " " << c.month;
    EXPECT_EQ(period->to, c.to) << c.start << " " << c.month;
  }
}

// A damaged start is a fault of the stored data, a bad month one of the input. "2025-13" has the
// right length and fails only in the date check, hence the other message. "9999-12" exists, but
// its last day depends on the following month, which is past the calendar.
TEST(BudgetMonthPeriod, RefusesADamagedStartOrAMonthThatIsNone) {
  const struct {
    const char* start;
    const char* month;
    const char* code;
    // Null where only the code is compared.
    const char* message;
  } cases[] = {
      {"1", "2025-01", "STORAGE_ERROR", nullptr},
      {"07", "2025-01", "STORAGE_ERROR", nullptr},
      {"07-1x", "2025-01", "STORAGE_ERROR", nullptr},
      {"07-00", "2025-01", "STORAGE_ERROR", nullptr},
      {"01-01", "2025-1", "INVALID_INPUT", "Use a month in YYYY-MM format"},
      {"01-01", "2025-13", "INVALID_INPUT", "Enter a valid date in YYYY-MM-DD format"},
      {"01-01", "9999-12", "INVALID_INPUT", "Invalid month"},
  };
  for (const auto& c : cases) {
    const auto period = budget_month_days(c.start, c.month);
    ASSERT_FALSE(period) << c.start << " " << c.month;
    EXPECT_EQ(period.error().code, c.code) << c.start << " " << c.month;
    if (c.message) {
      EXPECT_EQ(period.error().message, c.message);
    }
  }
}

// The budget's year is the one its first month falls in, so a July start reaches the next calendar
// year at index 6.
TEST(BudgetFiscalMonths, StartInTheMonthOfTheYearsStart) {
  Budget budget;
  budget.year = 2025;
  budget.fiscal_start = "07-15";
  const auto july = budget_fiscal_months(budget);
  ASSERT_TRUE(july);
  EXPECT_EQ(july->front(), "2025-07");
  EXPECT_EQ(july->at(6), "2026-01");
  EXPECT_EQ(july->back(), "2026-06");
  // A year below 1000 shows the padding to four digits.
  budget.year = 101;
  budget.fiscal_start = "01-01";
  const auto early = budget_fiscal_months(budget);
  ASSERT_TRUE(early);
  EXPECT_EQ(early->front(), "0101-01");
  EXPECT_EQ(early->size(), 12U);
  budget.fiscal_start = "1";
  const auto damaged = budget_fiscal_months(budget);
  ASSERT_FALSE(damaged);
  EXPECT_EQ(damaged.error().code, "STORAGE_ERROR");
}

// 1,001 x 15 / 30 is 500.5 and goes to 501, its negative to -501. 1,151.15 and 333.33 are no
// halves and round to the nearest.
TEST(BudgetAllocateAmount, RoundsHalfAwayFromZero) {
  const struct {
    std::int64_t amount, numerator, denominator, share;
  } cases[] = {
      {1'001, 15, 30, 501}, {-1'001, 15, 30, -501},
      {1'000, 1, 3, 333},   {1'001, 11'500, 10'000, 1'151},
      {5, 0, 7, 0},         {9'007'199'254'740'991, 1, 1, 9'007'199'254'740'991},
  };
  for (const auto& c : cases) {
    const auto share = budget_math::allocate_amount(c.amount, c.numerator, c.denominator);
    ASSERT_TRUE(share) << c.amount;
    EXPECT_EQ(*share, c.share) << c.amount << " x " << c.numerator << " / " << c.denominator;
  }
  EXPECT_EQ(budget_math::allocate_amount(1, 1, 0).error().message,
            "Invalid allocation denominator");
  // Numerator and denominator are valid here; it is the resulting share that is too large.
  EXPECT_EQ(
      budget_math::allocate_amount(9'007'199'254'740'991, 9'007'199'254'740'991, 1).error().message,
      "Amount is too large");
  EXPECT_EQ(budget_math::allocate_amount(9'007'199'254'740'991, 2, 1).error().code,
            "INVALID_AMOUNT");
}

}  // namespace
}  // namespace tavoro::db
