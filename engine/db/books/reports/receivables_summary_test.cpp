#include "db/books/reports/receivables_summary.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "db/books/reports/reports_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;

class ReceivablesSummaryTest : public test_support::ReportsTest {
 public:
  Json summary(std::string_view query, std::string_view options = "null") {
    return reply("receivablesSummary", "[" + std::string(query) + "," + std::string(options) + "]");
  }
};

// Without an open invoice nothing is outstanding or due; what customers paid
// on account is their credit.
TEST_F(ReceivablesSummaryTest, CreditIsWhatTheLedgerHoldsBeyondOpenInvoices) {
  book("2024-06-10", {{"bank", 50}, {"ar", -50, {}, "c-1"}});  // paid on account
  book("2024-06-11", {{"bank", 50}, {"ar", -50, {}, "c-2"}});  // paid ahead
  book("2024-01-01", {{"ar", 80, {}, "c-3"}, {"capital", -80}}, "opening");
  book("2024-07-01", {{"bank", 70}, {"ar", -70, {}, "c-3"}});  // after the date
  const Json result = summary(R"({"asAt":"2024-06-30","dueWithinDays":30})");
  EXPECT_EQ(result, core::parse_json(R"({"asAt":"2024-06-30","outstanding":0,"credit":100,
                                    "customers":0,"overdue":0,"overdueCount":0,"dueSoon":0,
                                    "dueSoonCount":0,"due":[],"byDimension":[]})"));
}

// Lines count up to the date, whether the journal goes on past it (a summary
// in the past) or ends by it (one as at today or later).
TEST_F(ReceivablesSummaryTest, TheLedgerCountsUpToTheDateWhereverTheJournalEnds) {
  book("2024-01-01", {{"ar", 80, {}, "c-3"}, {"capital", -80}}, "opening");
  book("2024-07-01", {{"bank", 100}, {"ar", -100, {}, "c-3"}});  // 20 beyond what was owed
  const struct {
    std::string_view as_at;
    int credit;
  } cases[] = {{"2024-06-30", 0}, {"2024-07-01", 20}, {"2024-12-31", 20}};
  for (const auto& c : cases) {
    const Json result = summary(R"({"asAt":")" + std::string(c.as_at) + R"(","dueWithinDays":30})");
    EXPECT_EQ(result["credit"], c.credit) << c.as_at;
  }
}

TEST_F(ReceivablesSummaryTest, AFilterSeesItsBranchShareOfCredit) {
  book("2024-06-10", {{"bank", 100}, {"ar", -60, "east", "c-1"}, {"ar", -40, "west", "c-1"}});
  EXPECT_EQ(summary(R"({"asAt":"2024-06-30","dueWithinDays":5})")["credit"], 100);
  EXPECT_EQ(summary(R"({"asAt":"2024-06-30","dueWithinDays":5})",
                    R"({"filter":{"branchId":"east"}})")["credit"],
            60);
  const Json split =
      summary(R"({"asAt":"2024-06-30","dueWithinDays":5})", R"({"byDimension":"branch"})");
  ASSERT_EQ(split["byDimension"].size(), 3u);
  EXPECT_EQ(split["byDimension"][2]["dimension"], nullptr);
  for (const Json& column : split["byDimension"]) {
    EXPECT_EQ(column["value"], core::parse_json(R"({"outstanding":0,"overdue":0})"));
  }
}

TEST_F(ReceivablesSummaryTest, QueriesAreChecked) {
  EXPECT_EQ(refusal("receivablesSummary", R"([{"asAt":"2024-06-30","dueWithinDays":367}])").message,
            "Choose a due horizon from 0 to 366 days");
  EXPECT_EQ(refusal("receivablesSummary", R"([{"asAt":"9999-12-31","dueWithinDays":1}])").message,
            "Date is outside the supported range");
  EXPECT_EQ(refusal("receivablesSummary", R"([{"asAt":"2024-06-30"}])").message,
            core::kCheckFields);
  // asAt is not among the members the input check reads as dates: the record refuses it.
  EXPECT_EQ(refusal("receivablesSummary", R"([{"asAt":"2024-6-30","dueWithinDays":1}])").message,
            core::kCheckFields);
  EXPECT_EQ(refusal("receivablesSummary",
                    R"([{"asAt":"2024-06-30","dueWithinDays":1},{"byDimension":"region"}])")
                .message,
            core::kCheckFields);
}

}  // namespace
}  // namespace tavoro::db
