/*
 * Books small sets of entries through a fixture and checks the monthly report that comes back as
 * JSON. One shared quarter of bookings feeds the tests of entry nets, branch columns and filters;
 * the others book their own or none. Without a filter or split the report takes its month-by-month
 * path, with either it reads daily totals and single lines, so one test runs both over the same
 * ranges and compares them. The last tests cover the cut at the end date and the refused inputs.
 */
#include "db/books/reports/monthly_totals.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "db/books/reports/reports_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;

Json month(std::string_view label, std::int64_t in, std::int64_t out, std::int64_t income,
           std::int64_t expenses) {
  return Json{{"month", label},
              {"moneyIn", in},
              {"moneyOut", out},
              {"income", income},
              {"expenses", expenses}};
}

// A column's value has no "columns" key, so tests compare it with month() alone and wrap only the
// outer rows in this.
Json with_columns(Json total, Json columns = Json::array()) {
  total["columns"] = std::move(columns);
  return total;
}

class MonthlyTotalsTest : public test_support::ReportsTest {
 public:
  // Debits are positive and each entry sums to zero. The 5000 opening cash must never show up as
  // money in, as entries with source "opening" are left out of the money figures.
  void book_quarter() {
    book("2024-01-02", {{"cash", 5000}, {"capital", -5000}}, "opening");
    book("2024-01-10", {{"bank", 100}, {"sales", -100}});
    book("2024-01-15", {{"cash", 50}, {"bank", -50}});  // a transfer between money accounts
    book("2024-02-03", {{"bank", 100}, {"cash", -30}, {"sales", -70}});
    book(
        "2024-02-10",
        {{"rent", 60, "east"}, {"rent", 40, "west"}, {"bank", -60, "east"}, {"bank", -40, "west"}});
    book("2024-02-20", {{"sales", 30}, {"cash", -30}});  // a refund
    const std::string reversed = book("2024-03-05", {{"bank", 500}, {"sales", -500}});
    reply("reverseEntry", R"([")" + reversed + R"(","2024-04-02"])");
  }

  // Both arguments are JSON text; the default null means no filter and no split, which selects the
  // whole-book path.
  Json totals(std::string_view input, std::string_view options = "null") {
    return reply("monthlyTotals", "[" + std::string(input) + "," + std::string(options) + "]");
  }
};

TEST_F(MonthlyTotalsTest, MoneyCountsEachEntryOnceByItsNet) {
  book_quarter();
  // February's money in is 100 - 30 = 70 from the sale; its money out is 100 rent plus the 30
  // refund. Income is 70 - 30 = 40. January's transfer nets to zero.
  EXPECT_EQ(totals(R"({"months":3,"to":"2024-03-31"})"),
            (Json{with_columns(month("2024-01", 100, 0, 100, 0)),
                  with_columns(month("2024-02", 70, 130, 40, 100)),
                  with_columns(month("2024-03", 0, 0, 500, 0))}));
  // Reversed in April: the reversal lowers April's income; money never counted either.
  EXPECT_EQ(totals(R"({"months":1,"to":"2024-04-30"})"),
            Json::array({with_columns(month("2024-04", 0, 0, -500, 0))}));
}

TEST_F(MonthlyTotalsTest, ColumnsAndFiltersFollowTheLinesDimensions) {
  book_quarter();
  const Json split = totals(R"({"months":1,"to":"2024-02-29"})", R"({"byDimension":"branch"})");
  ASSERT_EQ(split.size(), 1u);
  const Json& columns = split[0]["columns"];
  ASSERT_EQ(columns.size(), 3u);
  EXPECT_EQ(columns[0]["dimension"]["id"], "east");
  // The rent entry's net of -100 is shared by its bank lines, 60 to east and 40 to west.
  EXPECT_EQ(columns[0]["value"], month("2024-02", 0, 60, 0, 60));
  EXPECT_EQ(columns[1]["value"], month("2024-02", 0, 40, 0, 40));
  // Lines without a branch gather in a last column whose dimension is null.
  EXPECT_EQ(columns[2]["dimension"], nullptr);
  EXPECT_EQ(columns[2]["value"], month("2024-02", 70, 30, 40, 0));

  EXPECT_EQ(totals(R"({"months":1,"to":"2024-02-29"})", R"({"filter":{"branchId":"east"}})"),
            Json::array({with_columns(month("2024-02", 0, 60, 0, 60))}));
}

// The whole book's figures are read from the month-end balances and each
// entry's net; a split reads every line by its tags. Both must agree.
TEST_F(MonthlyTotalsTest, TheWholeBookAgreesWithTheSumOfItsColumns) {
  book_quarter();
  // Back-dated before every run: the later months' running balances carry it.
  book("2023-11-20", {{"rent", 10}, {"cash", -10}});
  // Falls after the run ending on 2024-04-15, so both paths must leave it out there, yet it counts
  // in the run to 2024-04-20: net 25 in, income -500 + 20 = -480.
  book("2024-04-16", {{"cash", 20}, {"sales", -20}, {"bank", 5}, {"rent", -5}});
  for (const std::string_view input :
       {R"({"months":3,"to":"2024-03-31"})", R"({"months":5,"to":"2024-04-15"})",
        R"({"months":12,"to":"2024-06-30"})", R"({"months":1,"to":"2024-02-10"})"}) {
    const Json whole = totals(input);
    Json split = totals(input, R"({"byDimension":"branch"})");
    // The unsplit report has empty column lists, so these are emptied to compare the months' own
    // totals.
    for (Json& month : split) month["columns"] = Json::array();
    EXPECT_EQ(whole, split) << input;
  }
  EXPECT_EQ(totals(R"({"months":2,"to":"2024-04-20"})"),
            (Json{with_columns(month("2024-03", 0, 0, 500, 0)),
                  with_columns(month("2024-04", 25, 0, -480, -5))}));
}

TEST_F(MonthlyTotalsTest, TheLastMonthEndsOnItsDate) {
  book("2025-03-10", {{"bank", 100}, {"sales", -100}});
  book("2025-03-11", {{"bank", 900}, {"sales", -900}});
  EXPECT_EQ(totals(R"({"months":1,"to":"2025-03-10"})"),
            Json::array({with_columns(month("2025-03", 100, 0, 100, 0))}));
  // The largest run allowed: 119 months back from 2025-03 is 2015-04.
  const Json decade = totals(R"({"months":120,"to":"2025-03-10"})");
  ASSERT_EQ(decade.size(), 120u);
  EXPECT_EQ(decade[0]["month"], "2015-04");
}

TEST_F(MonthlyTotalsTest, RefusesMonthsOutsideTheRun) {
  for (const char* input :
       {R"({"months":0,"to":"2024-01-31"})", R"({"months":121,"to":"2024-01-31"})",
        R"({"months":-3,"to":"2024-01-31"})"}) {
    EXPECT_EQ(refusal("monthlyTotals", "[" + std::string(input) + "]").message,
              "months must be between 1 and 120")
        << input;
  }
  // Twelve months ending in June 0100 would start in July 0099.
  EXPECT_EQ(refusal("monthlyTotals", R"([{"months":12,"to":"0100-06-30"}])").message,
            "Date is outside the supported range");
  EXPECT_EQ(refusal("monthlyTotals", R"([{"months":12,"to":"2024-02-30"}])").code, "INVALID_DATE");
  EXPECT_EQ(refusal("monthlyTotals", R"([{"months":12}])").message, core::kCheckFields);
  EXPECT_EQ(refusal("monthlyTotals", R"([{"months":1.5,"to":"2024-01-31"}])").message,
            core::kCheckFields);
}

}  // namespace
}  // namespace tavoro::db
