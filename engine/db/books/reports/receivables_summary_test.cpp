#include "db/books/reports/receivables_summary.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "db/books/reports/reports_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;

class ReceivablesSummaryTest : public test_support::SalesReportsTest {
 public:
  void SetUp() override {
    SalesReportsTest::SetUp();
    add_contact("c-1", "Wanjiru");
    add_contact("c-2", "Otieno");
    add_contact("c-3", "Akinyi");
  }

  Json summary(std::string_view query, std::string_view options = "null") {
    return reply("receivablesSummary", "[" + std::string(query) + "," + std::string(options) + "]");
  }
};

TEST_F(ReceivablesSummaryTest, OverdueDueSoonAndTheDueList) {
  invoice("INV-1", "c-1", "2024-06-01", "2024-06-29", 100);
  invoice("INV-2", "c-1", "2024-06-01", "2024-06-30", 200);
  invoice("INV-3", "c-2", "2024-06-01", "2024-07-03", 300);
  invoice("INV-4", "c-2", "2024-06-01", "2024-07-03", 400);
  invoice("INV-5", "c-3", "2024-06-01", "2024-07-04", 500);
  const Json today = summary(R"({"asAt":"2024-06-30","dueWithinDays":0})");
  EXPECT_EQ(today["outstanding"], 1500);
  EXPECT_EQ(today["customers"], 3);
  EXPECT_EQ(today["overdue"], 100);
  EXPECT_EQ(today["overdueCount"], 1);
  EXPECT_EQ(today["dueSoon"], 200);
  EXPECT_EQ(today["due"], Json::parse(R"([{"date":"2024-06-30","count":1,"amount":200}])"));
  EXPECT_EQ(today["byDimension"], Json::array());

  const Json week = summary(R"({"asAt":"2024-06-30","dueWithinDays":3})");
  EXPECT_EQ(week["dueSoonCount"], 3);
  EXPECT_EQ(week["due"], Json::parse(R"([{"date":"2024-06-30","count":1,"amount":200},
                                         {"date":"2024-07-03","count":2,"amount":700}])"));
  EXPECT_EQ(summary(R"({"asAt":"2024-06-30","dueWithinDays":366})")["dueSoonCount"], 4);
}

TEST_F(ReceivablesSummaryTest, CreditIsWhatTheLedgerHoldsBeyondOpenInvoices) {
  invoice("INV-1", "c-1", "2024-06-01", "2024-07-31", 100);
  book("2024-06-10", {{"bank", 50}, {"ar", -50, {}, "c-1"}});  // not applied to the invoice
  book("2024-06-11", {{"bank", 50}, {"ar", -50, {}, "c-2"}});  // paid ahead, no invoice
  book("2024-01-01", {{"ar", 80, {}, "c-3"}, {"capital", -80}}, "opening");
  const Json result = summary(R"({"asAt":"2024-06-30","dueWithinDays":30})");
  EXPECT_EQ(result["outstanding"], 100);
  EXPECT_EQ(result["credit"], 100);
  EXPECT_EQ(result["customers"], 1);
}

TEST_F(ReceivablesSummaryTest, AFilterSeesItsBranchShare) {
  invoice("INV-1", "c-1", "2024-06-01", "2024-06-15", 100,
          {{"ar", 60, "east", "c-1"}, {"ar", 40, "west", "c-1"}});
  invoice("INV-2", "c-2", "2024-06-01", "2024-07-15", 30, {{"ar", 30, "west", "c-2"}});
  const Json east =
      summary(R"({"asAt":"2024-06-30","dueWithinDays":5})", R"({"filter":{"branchId":"east"}})");
  EXPECT_EQ(east["outstanding"], 60);
  EXPECT_EQ(east["overdue"], 60);
  EXPECT_EQ(east["customers"], 1);

  const Json split =
      summary(R"({"asAt":"2024-06-30","dueWithinDays":5})", R"({"byDimension":"branch"})");
  ASSERT_EQ(split["byDimension"].size(), 3u);
  EXPECT_EQ(split["byDimension"][0]["value"], Json::parse(R"({"outstanding":60,"overdue":60})"));
  EXPECT_EQ(split["byDimension"][1]["value"], Json::parse(R"({"outstanding":70,"overdue":40})"));
  EXPECT_EQ(split["byDimension"][2]["dimension"], nullptr);
  EXPECT_EQ(split["byDimension"][2]["value"], Json::parse(R"({"outstanding":0,"overdue":0})"));

  const Json projects =
      summary(R"({"asAt":"2024-06-30","dueWithinDays":5})", R"({"byDimension":"project"})");
  EXPECT_EQ(projects["byDimension"],
            Json::parse(R"([{"dimension":null,"value":{"outstanding":130,"overdue":100}}])"));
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
