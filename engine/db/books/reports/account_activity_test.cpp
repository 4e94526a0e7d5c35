/*
 * Sends accountActivity calls as JSON text and checks the report or the refusal that comes back.
 * Each test starts from the four entries booked in SetUp, so the expected figures all trace back
 * to them: the receivables account opens February at 1000, then moves by 500, 300, 200 and -700. A
 * change to one booked line therefore shifts the figures of several tests at once.
 */
#include "db/books/reports/account_activity.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "db/books/reports/reports_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;

class AccountActivityTest : public test_support::ReportsTest {
 public:
  void SetUp() override {
    ReportsTest::SetUp();
    book("2024-01-03", {{"ar", 1000, "east", "c-1"}, {"sales", -1000}});  // before the period
    book("2024-02-01", {{"ar", 500, "", "c-2", "Line memo"}, {"sales", -500}});
    // Two lines of one entry on the same account give two activity rows, told apart by line number
    // and branch.
    book("2024-02-02", {{"ar", 300, "west", "c-1"}, {"ar", 200, "east", "c-1"}, {"sales", -500}});
    book("2024-02-05", {{"cash", 700}, {"ar", -700, "east", "c-1"}});
  }

  // Both arguments are spliced in as raw JSON, so the default sends an explicit null as the second
  // argument.
  Json activity(std::string_view input, std::string_view options = "null") {
    return reply("accountActivity", "[" + std::string(input) + "," + std::string(options) + "]");
  }

  // Keeps the report's row order, so comparing the result checks the order of the lines as well as
  // their amounts.
  static std::vector<std::int64_t> running(const Json& report) {
    std::vector<std::int64_t> found;
    for (const Json& row : report["rows"]) found.push_back(row["runningBalance"]);
    return found;
  }
};

TEST_F(AccountActivityTest, OpeningTotalsAndRunningBalances) {
  const Json total =
      activity(R"({"accountId":"ar","from":"2024-02-01","to":"2024-02-29"})")["total"];
  // 1000 booked in January, plus debits of 500 + 300 + 200, less the credit of 700, closes at
  // 1300.
  EXPECT_EQ(total["opening"], 1000);
  EXPECT_EQ(total["closing"], 1300);
  EXPECT_EQ(total["debit"], 1000);
  EXPECT_EQ(total["credit"], 700);
  EXPECT_EQ(total["count"], 4);
  EXPECT_EQ(running(total), (std::vector<std::int64_t>{1500, 1800, 2000, 1300}));
  EXPECT_EQ(total["rows"][0]["memo"], "Line memo");
  // A line booked without a memo of its own shows the memo of its entry.
  EXPECT_EQ(total["rows"][1]["memo"], "Entry memo");
  EXPECT_EQ(total["rows"][1]["lineNo"], 1);
  EXPECT_EQ(total["rows"][2]["lineNo"], 2);
  EXPECT_EQ(total["rows"][2]["dims"], (Json{{"branch", "east"}}));
  EXPECT_EQ(total["rows"][0]["dims"], Json::object());
  EXPECT_EQ(total["rows"][0]["contactId"], "c-2");
  EXPECT_EQ(total["rows"][3]["date"], "2024-02-05");

  const Json all = activity(R"({"accountId":"ar","to":"2024-02-29"})")["total"];
  // With no start date nothing lies before the period, so the January line becomes the fifth row
  // instead of the opening.
  EXPECT_EQ(all["opening"], 0);
  EXPECT_EQ(all["count"], 5);
}

TEST_F(AccountActivityTest, PagesContinueTheRunningBalance) {
  const std::string period = R"("accountId":"ar","from":"2024-02-01","to":"2024-02-29")";
  const Json second = activity("{" + period + R"(,"limit":2,"offset":2})")["total"];
  // The page starts at 2000 because the two skipped rows, 500 and 300, still count toward the
  // balance: 1000 + 500 + 300 + 200.
  EXPECT_EQ(running(second), (std::vector<std::int64_t>{2000, 1300}));
  const Json past = activity("{" + period + R"(,"offset":9})")["total"];
  // An offset beyond the last row is no error: the page is empty while the totals still cover the
  // whole period.
  EXPECT_EQ(past["rows"], Json::array());
  EXPECT_EQ(past["closing"], 1300);
  EXPECT_EQ(past["count"], 4);
  const Json none = activity("{" + period + R"(,"limit":0})")["total"];
  EXPECT_EQ(none["rows"], Json::array());
  EXPECT_EQ(none["debit"], 1000);
  // 1000 is the largest limit accepted; the refusals below try 1001.
  EXPECT_EQ(activity("{" + period + R"(,"limit":1000})")["total"]["rows"].size(), 4u);
}

TEST_F(AccountActivityTest, AContactNarrowsOpeningTotalsAndRows) {
  const Json total = activity(
      R"({"accountId":"ar","contactId":"c-1","from":"2024-02-01","to":"2024-02-29"})")["total"];
  // The c-2 line of 500 stays out of every figure: 1000 + 300 + 200 - 700 = 800.
  EXPECT_EQ(total["opening"], 1000);
  EXPECT_EQ(total["count"], 3);
  EXPECT_EQ(total["closing"], 800);
  EXPECT_EQ(running(total), (std::vector<std::int64_t>{1300, 1500, 800}));
  const Json other =
      activity(R"({"accountId":"ar","contactId":"c-2","from":"2024-02-02","to":"2024-02-29"})");
  // The period starts the day after c-2's only line, which therefore counts in the opening alone.
  EXPECT_EQ(other["total"]["opening"], 500);
  EXPECT_EQ(other["total"]["count"], 0);
}

TEST_F(AccountActivityTest, SplitColumnsEachPageTheirOwnLines) {
  const Json report = activity(R"({"accountId":"ar","from":"2024-02-01","to":"2024-02-29",
                                   "limit":1})",
                               R"({"byDimension":"branch"})");
  const Json& columns = report["columns"];
  ASSERT_EQ(columns.size(), 3u);
  // The limit holds for each column by itself: east lists 1000 + 200 = 1200 and leaves out its
  // second row, yet still counts both.
  EXPECT_EQ(columns[0]["value"]["opening"], 1000);  // east
  EXPECT_EQ(columns[0]["value"]["count"], 2);
  EXPECT_EQ(running(columns[0]["value"]), (std::vector<std::int64_t>{1200}));
  EXPECT_EQ(columns[1]["value"]["closing"], 300);  // west
  EXPECT_EQ(columns[2]["dimension"], nullptr);
  EXPECT_EQ(columns[2]["value"]["closing"], 500);  // lines without a branch
  const Json east =
      activity(R"({"accountId":"ar","to":"2024-02-29"})", R"({"filter":{"branchId":"east"}})");
  // The east lines alone: 1000 + 200 - 700.
  EXPECT_EQ(east["total"]["closing"], 500);
}

// The first three cases carry more than one fault, so the message shows which check runs first:
// the account, then the limit, then the order of the dates.
TEST_F(AccountActivityTest, RefusalsComeInTheirOrder) {
  struct Case {
    std::string_view input;
    std::string_view message;
  };
  const Case cases[] = {
      {R"({"accountId":"none","to":"2024-02-29","limit":5000})", "Account not found"},
      {R"({"accountId":"old","to":"2024-02-29","limit":5000,"from":"2024-03-01"})",
       "This account is archived"},
      {R"({"accountId":"ar","to":"2024-02-29","limit":1001,"from":"2024-03-01"})",
       "Show at most 1,000 account lines at a time"},
      {R"({"accountId":"ar","from":"2024-03-01","to":"2024-02-29"})",
       "The report end must be on or after its start"},
      {R"({"accountId":"ar","to":"2024-02-29","page":1})", core::kCheckFields},
      {R"({"accountId":"ar","to":"2024-02-29","limit":-1})", core::kCheckFields},
      {R"({"accountId":"ar"})", core::kCheckFields},
  };
  for (const Case& c : cases) {
    const core::EngineError error = refusal("accountActivity", "[" + std::string(c.input) + "]");
    EXPECT_EQ(error.code, "INVALID_INPUT") << c.input;
    EXPECT_EQ(error.message, c.message) << c.input;
  }
  // An impossible month has a code of its own, so it cannot join the table above, which expects
  // INVALID_INPUT throughout.
  EXPECT_EQ(refusal("accountActivity", R"([{"accountId":"ar","to":"2024-13-01"}])").code,
            "INVALID_DATE");
  // Both ends of a period are inclusive: a single day returns its two lines.
  EXPECT_EQ(
      reply("accountActivity",
            R"([{"accountId":"ar","from":"2024-02-02","to":"2024-02-02"}])")["total"]["count"],
      2);
}

}  // namespace
}  // namespace tavoro::db
