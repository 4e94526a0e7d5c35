/*
 * Checks period and budget comparison at two levels: the pure date and key arithmetic on literal
 * dates, then whole metric queries against a posted ledger. The query tests share one fixture that
 * posts the same ledger before each test, so their expected amounts depend on those postings and
 * on any budget the test inserts first. Successful replies are reduced to key, value, compare and
 * delta tuples and matched in row order; refusals are matched on both code and exact message, so
 * rewording a message breaks them.
 */
#include "db/books/metrics/metric_compare.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "db/books/metrics/testing/metric_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;
using test_support::MetricTest;
using test_support::RowValues;

struct DatesCase {
  MetricCompare kind;
  std::string_view from;
  std::string_view to;
  ComparisonDates expected;
};

TEST(ComparisonDates, EqualLengthOrWholeMonthsBeforeOrAYearEarlier) {
  // Whole months step back by months, so the 31 days of March 2025 compare with the 28 of
  // February. A partial period steps back by days: 10 to 19 March is ten days, and the ten before
  // it run from 28 February to 9 March.
  const DatesCase cases[] = {
      {MetricCompare::PreviousPeriod, "2025-03-01", "2025-03-31", {"2025-02-01", "2025-02-28"}},
      {MetricCompare::PreviousPeriod, "2025-01-01", "2025-03-31", {"2024-10-01", "2024-12-31"}},
      {MetricCompare::PreviousPeriod, "2025-03-10", "2025-03-19", {"2025-02-28", "2025-03-09"}},
      {MetricCompare::PreviousPeriod, "2024-03-01", "2024-03-01", {"2024-02-29", "2024-02-29"}},
      {MetricCompare::SamePeriodLastYear, "2024-02-01", "2024-02-29", {"2023-02-01", "2023-02-28"}},
  };
  for (const DatesCase& c : cases) {
    const auto dates = comparison_dates(c.kind, c.from, c.to);
    // A failed result must stop the test here, since the next line dereferences it. The error text
    // is streamed only when the assertion fails, so error() is not read on a success.
    ASSERT_TRUE(dates) << c.from << " " << dates.error().message;
    EXPECT_EQ(*dates, c.expected) << c.from << ".." << c.to;
  }
  // The first two periods would land in year 0099, and the third ends before it starts. All three
  // get the same message.
  for (const auto& [kind, from, to] :
       {std::tuple{MetricCompare::PreviousPeriod, "0100-01-01", "0100-01-31"},
        std::tuple{MetricCompare::SamePeriodLastYear, "0100-03-01", "0100-03-31"},
        std::tuple{MetricCompare::PreviousPeriod, "2025-03-02", "2025-03-01"}}) {
    const auto dates = comparison_dates(kind, from, to);
    ASSERT_FALSE(dates) << from;
    EXPECT_EQ(dates.error(),
              core::invalid_input("This comparison period is outside the supported calendar."));
  }
}

TEST(ComparisonDates, KeysMoveOntoTheRequestedDates) {
  // The keys below list their parts in this order, as each part is moved according to the grouping
  // at its own position.
  const MetricDimension by[] = {MetricDimension::Month, MetricDimension::Day,
                                MetricDimension::Account};
  // The start moves three calendar months, so 2024-11 becomes 2025-02. Days move by day count
  // instead: 5 December is 65 days after 1 October, and 65 days after 1 January 2025 is 7 March,
  // not 5 March.
  const auto moved =
      align_comparison_key({"2024-11", "2024-12-05", "rent"}, by, MetricCompare::PreviousPeriod,
                           "2024-10-01", "2025-01-01");
  ASSERT_TRUE(moved);
  EXPECT_EQ(*moved, (MetricKey{"2025-02", "2025-03-07", "rent"}));
  // Counting days would give 1 March, 28 days after 1 February 2025. A year comparison keeps the
  // calendar date and falls back to 28 February.
  const auto leap =
      align_comparison_key({"2024-02-29"}, std::span(by).subspan(1, 1),
                           MetricCompare::SamePeriodLastYear, "2024-02-01", "2025-02-01");
  ASSERT_TRUE(leap);
  EXPECT_EQ(*leap, (MetricKey{"2025-02-28"}));
}

class MetricCompareTest : public MetricTest {
 protected:
  void SetUp() override {
    MetricTest::SetUp();
    // The expectations below rest on these postings: in January rent 300, supplies 700 and income
    // 1,000 on branch b1; in February salaries 500.
    post_ledger();
  }

  // (key, value, compare, delta) of each row.
  static std::vector<std::tuple<std::string, std::int64_t, std::int64_t, std::int64_t>> compared(
      const Json& result) {
    std::vector<std::tuple<std::string, std::int64_t, std::int64_t, std::int64_t>> out;
    // Fits only compared results, because each row must carry both compare and delta. Row order is
    // kept, so the expectations also pin where appended rows go.
    for (const Json& row : result["rows"]) {
      out.emplace_back(joined_key(row["key"]), row["value"]["value_minor"].get<std::int64_t>(),
                       row["compare"]["value_minor"].get<std::int64_t>(),
                       row["delta"]["value_minor"].get<std::int64_t>());
    }
    return out;
  }

  void budget(std::string id, std::string status, std::string lines, std::string name = "Plan") {
    // The id doubles as the family id, so each call makes a separate budget family for 2024.
    // json(?3) stores the lines as an array; bound plainly they would become one quoted string.
    run("INSERT INTO budgets(id,data) VALUES(?1,json_object('id',?1,'familyId',?1,'name',?4,"
        "'year',2024,'version',3,'versionSeries','','approvalEpoch',1,'status',?2,"
        "'fiscalStart','01-01','lines',json(?3),'note',NULL))",
        {SqlValue(std::move(id)), SqlValue(std::move(status)), SqlValue(std::move(lines)),
         SqlValue(std::move(name))});
  }

  void expect_error(std::string_view query, std::string_view code, std::string_view message,
                    std::string_view method = "metricLedger") {
    const auto reply = metric(method, query);
    // Returns from this helper alone when the query succeeds, before error() is read on a result
    // that has none; the calling test goes on.
    ASSERT_FALSE(reply) << query << " gave " << reply->dump();
    EXPECT_EQ(reply.error().code, code) << query;
    EXPECT_EQ(reply.error().message, message) << query;
  }
};

using Compared = std::vector<std::tuple<std::string, std::int64_t, std::int64_t, std::int64_t>>;
using ErrorCaseList = std::vector<std::tuple<std::string, std::string_view, std::string_view>>;

constexpr std::string_view kFebruary = R"("period":{"from":"2024-02-01","to":"2024-02-29"})";

// The rest must hold at least one member, since a comma is written before it.
std::string query_with(std::string_view rest) {
  return R"({"measure":"spend",)" + std::string(kFebruary) + "," + std::string(rest) + "}";
}

TEST_F(MetricCompareTest, PreviousPeriodAlignsMonthsAndAppendsKeysOnlyBefore) {
  const Json by_month =
      metric_ok("metricLedger", query_with(R"("groupBy":["month"],"compare":"previous_period")"));
  // January's 1,000 is shown under the February key, and delta is value less compare: 500 - 1,000
  // = -500.
  EXPECT_EQ(compared(by_month), (Compared{{"2024-02", 500, 1'000, -500}}));
  EXPECT_EQ(by_month["interpretation"][1],
            "Compared with 2024-01-01 to 2024-01-31; date groups align to the requested period.");
  const Json by_account =
      metric_ok("metricLedger", query_with(R"("groupBy":["account"],"compare":"previous_period")"));
  EXPECT_EQ(
      compared(by_account),
      (Compared{{"salaries", 500, 0, 500}, {"supplies", 0, 700, -700}, {"rent", 0, 300, -300}}));
  EXPECT_EQ(by_account["scope"]["returned"], 3);
  // Appended rows count as returned but have value 0, so the total stays at February's 500.
  EXPECT_EQ(total_of(by_account), 500);
}

TEST_F(MetricCompareTest, SamePeriodLastYear) {
  const Json result = metric_ok("metricLedger", query_with(R"("compare":"same_period_last_year")"));
  // Nothing was posted in February 2023, so the reference is 0 rather than absent. The 29 and 28
  // day periods may be compared here because nothing is grouped by day.
  EXPECT_EQ(compared(result), (Compared{{"", 500, 0, 500}}));
  EXPECT_EQ(result["interpretation"][1],
            "Compared with 2023-02-01 to 2023-02-28; date groups align to the requested period.");
}

TEST_F(MetricCompareTest, BudgetOfTheOneApprovedVersion) {
  set_module("budgets", true);
  budget("bud-1", "approved",
         R"([{"accountId":"rent","month":"2024-01","branch":null,"amount":400},
             {"accountId":"supplies","month":"2024-01","branch":null,"amount":600},
             {"accountId":"sales","month":"2024-01","branch":"b1","amount":1500},
             {"accountId":"rent","month":"2024-02","branch":null,"amount":291}])");
  // A draft does not count towards the one approved budget, and its 9 must not show up in the rent
  // reference.
  budget("bud-0", "draft", R"([{"accountId":"rent","month":"2024-01","branch":null,"amount":9}])");
  constexpr std::string_view kJanuary = R"("period":{"from":"2024-01-01","to":"2024-01-31"})";
  const Json spend =
      metric_ok("metricLedger", R"({"measure":"spend","groupBy":["account"],)" +
                                    std::string(kJanuary) + R"(,"compare":"budget"})");
  // Only January's expense lines are taken: the sales line is no spend, and the 291 belongs to
  // February.
  EXPECT_EQ(compared(spend), (Compared{{"rent", 300, 400, -100}, {"supplies", 700, 600, 100}}));
  EXPECT_EQ(spend["interpretation"][1], "Compared with approved budget Plan version 3.");
  const Json profit = metric_ok("metricLedger", R"({"measure":"profit",)" + std::string(kJanuary) +
                                                    R"(,"compare":"budget"})");
  // The budgeted profit is 1,500 - 400 - 600 = 500, while the posted income and spend of 1,000
  // each leave 0.
  EXPECT_EQ(compared(profit), (Compared{{"", 0, 500, -500}}));
  // Fifteen of February's 29 days of the rent line: 291 x 15 / 29 = 150.5..., so 151.
  const Json half = metric_ok(
      "metricLedger",
      R"({"measure":"spend","filter":{"accountIds":["rent"]},"period":{"from":"2024-02-01",)"
      R"("to":"2024-02-15"},"compare":"budget"})");
  EXPECT_EQ(compared(half), (Compared{{"", 0, 151, -151}}));
  const Json branch =
      metric_ok("metricLedger", R"({"measure":"income","filter":{"branchId":"b1"},)" +
                                    std::string(kJanuary) + R"(,"compare":"budget"})");
  EXPECT_EQ(compared(branch), (Compared{{"", 1'000, 1'500, -500}}));
}

TEST_F(MetricCompareTest, BudgetRefusals) {
  const std::string january = R"("period":{"from":"2024-01-01","to":"2024-01-31"},)";
  // Has to run before the module is switched on below.
  expect_error(R"({"measure":"spend",)" + january + R"("compare":"budget"})", "MODULE_OFF",
               "Switch on Budgets in Settings to make changes");
  set_module("budgets", true);
  constexpr std::string_view kScope =
      "Budget comparison supports net ledger spend, income or profit, by account and branch "
      "filter.";
  constexpr std::string_view kChoice =
      "Choose a budget version with books_report budget; there is not exactly one approved "
      "budget for this period.";
  // No budget exists yet for these three queries, so the scope refusal must come before the search
  // for a budget.
  expect_error(R"({"measure":"income",)" + january + R"("compare":"budget"})", "OUT_OF_COVERAGE",
               kScope, "metricSales");
  expect_error(R"({"measure":"spend","groupBy":["month"],)" + january + R"("compare":"budget"})",
               "OUT_OF_COVERAGE", kScope);
  expect_error(R"({"measure":"spend","basis":"gross",)" + january + R"("compare":"budget"})",
               "OUT_OF_COVERAGE", kScope);
  expect_error(R"({"measure":"spend",)" + january + R"("compare":"budget"})", "MISSING_VALUE",
               kChoice);
  const std::string rent = R"([{"accountId":"rent","month":"2024-01","branch":null,"amount":1}])";
  budget("bud-1", "approved", rent);
  // Exactly one approved budget covers January at this point, so the refusal comes from the
  // measure and not from the choice of budget.
  expect_error(R"({"measure":"cash_in",)" + january + R"("compare":"budget"})", "OUT_OF_COVERAGE",
               "Budget comparison supports spend, income and profit.");
  // A second approved budget for the same month is as ambiguous as none, and gives the same
  // message.
  budget("bud-2", "approved", rent);
  expect_error(R"({"measure":"spend",)" + january + R"("compare":"budget"})", "MISSING_VALUE",
               kChoice);
}

TEST_F(MetricCompareTest, RefusalsInTheirOrder) {
  // Several cases break two rules to pin which is reported first. The all_time budget query meets
  // the period refusal although Budgets is off. With limit 1, February's single account already
  // reaches the limit, and that is reported before the unknown word "nothing". Limit 2 lets that
  // account through, but January's rent and supplies would make three rows, hence the other
  // message.
  const ErrorCaseList cases = {
      {query_with(R"("groupBy":["day"],"compare":"previous_period")"), "OUT_OF_COVERAGE",
       "These periods have different day counts. Group by month or use equal-length explicit "
       "periods."},
      {R"({"measure":"spend","period":{"from":"2024-02-01","to":"2024-02-29"},"groupBy":["day"],)"
       R"("compare":"same_period_last_year"})",
       "OUT_OF_COVERAGE",
       "These periods have different day counts. Group by month or use equal-length explicit "
       "periods."},
      {R"({"measure":"spend","compare":"previous_period"})", "MISSING_VALUE",
       "Choose a bounded period for comparison."},
      {R"({"measure":"spend","period":{"preset":"all_time"},"compare":"budget"})", "MISSING_VALUE",
       "Choose a bounded period for comparison."},
      {query_with(R"("compare":"last_week")"), "OUT_OF_COVERAGE",
       "Compare with previous_period, same_period_last_year or budget."},
      {query_with(R"("compare":"previous_period","filter":{"includePending":true})"),
       "OUT_OF_COVERAGE", "Compare posted amounts; read suggested statement amounts separately."},
      {query_with(R"("groupBy":["account"],"compare":"nothing","filter":{"limit":1})"), "TOO_LARGE",
       "Narrow the grouping before comparing complete results."},
      {query_with(R"("groupBy":["account"],"compare":"previous_period","filter":{"limit":2})"),
       "TOO_LARGE", "Narrow the period or grouping to compare complete results."},
  };
  for (const auto& [query, code, message] : cases) expect_error(query, code, message);
}

}  // namespace
}  // namespace tavoro::db
