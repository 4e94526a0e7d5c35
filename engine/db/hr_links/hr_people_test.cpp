/*
 * Checks the month-end count and the lookup by user against rows inserted directly, then the
 * number check inside count_rows, which the count's row query relies on.
 */
#include "db/hr_links/hr_people.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/base/row_count.hpp"
#include "db/base/testing/books_fixture.hpp"

namespace tavoro::db {
namespace {

class HrPeopleTest : public test_support::BooksTest {
 protected:
  // The linked user's id is derived from the employee's, so "inactive" belongs to "user-inactive";
  // the lookups below depend on that.
  void employee(std::string id, std::string record) {
    ASSERT_TRUE(sql_execute(
        db(), "INSERT INTO employees(id,data_json,user_id,created_at,updated_at) VALUES(?,?,?,?,?)",
        {SqlValue(id), SqlValue(std::move(record)), SqlValue("user-" + id), SqlValue("now"),
         SqlValue("now")}));
  }
};

// Employed at some time in March 2024: started by its end, not ended before
// its start, and still on the payroll.
TEST_F(HrPeopleTest, TheCloseCountsWhoWasEmployedInTheMonth) {
  employee("from-before", R"({"active":true,"startDate":"2023-01-01"})");
  // This row and the next sit exactly on the month's edges: starting on the last day or ending on
  // the first still counts, while one day further out does not.
  employee("starts-last-day", R"({"active":true,"startDate":"2024-03-31"})");
  employee("ends-first-day", R"({"active":true,"startDate":"2023-01-01","endDate":"2024-03-01"})");
  employee("starts-april", R"({"active":true,"startDate":"2024-04-01"})");
  employee("ended-february", R"({"active":true,"startDate":"2023-01-01","endDate":"2024-02-29"})");
  employee("inactive", R"({"active":false,"startDate":"2023-01-01"})");
  const auto count = active_employee_count(*ctx, "2024-03-01", "2024-03-31");
  ASSERT_TRUE(count);
  // The three are from-before, starts-last-day and ends-first-day.
  EXPECT_EQ(*count, 3);

  // The lookup by user ignores the active flag, so an inactive employee is still found.
  const auto linked = employee_by_user_id(*ctx, "user-inactive");
  ASSERT_TRUE(linked && *linked);
  EXPECT_EQ((*linked)->id, "inactive");
  EXPECT_EQ((*linked)->user_id, "user-inactive");
  // An unknown user gives a successful result holding no employee, not an error.
  EXPECT_FALSE(*employee_by_user_id(*ctx, "user-nobody"));
}

TEST_F(HrPeopleTest, ACountIsAWholeNumberThatFitsThirtyTwoBits) {
  struct Case {
    std::string query;
    std::string outcome;
  };
  // 4294967295 is the largest unsigned 32-bit value and one more is refused, not wrapped. 2.0 is
  // refused because SQLite returns it as a real, though its value is whole.
  const std::vector<Case> cases = {
      {"SELECT 0", "0"},
      {"SELECT 4294967295", "4294967295"},
      {"SELECT 4294967296", "STORAGE_ERROR"},
      {"SELECT -1", "STORAGE_ERROR"},
      {"SELECT 2.0", "STORAGE_ERROR"},
      {"SELECT NULL", "STORAGE_ERROR"},
      {"SELECT COUNT(*) FROM no_such_table", "STORAGE_ERROR"},
  };
  for (const Case& c : cases) {
    const auto count = count_rows(*ctx, c.query);
    EXPECT_EQ(count ? std::to_string(*count) : count.error().code, c.outcome) << c.query;
  }
}

}  // namespace
}  // namespace tavoro::db
