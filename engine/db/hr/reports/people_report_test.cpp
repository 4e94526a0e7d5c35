/*
 * Checks the turnover arithmetic on its own, then the report through its method names, with people
 * and events written by the fixture. Each report is flattened to one line of text, so a single
 * comparison covers the figures of all its months, and a refusal is compared in the same way.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "db/hr/reports/people_report.hpp"
#include "db/hr/testing/hr_fixture.hpp"

namespace tavoro::db {
namespace {

class PeopleReport : public test_support::HrTest {
 public:
  // "<period> <headcount> <joiners> <leavers> <turnoverBps>" per row, joined by
  // "; ", or the refusal.
  std::string report(std::string_view query, std::string_view method = "hrHeadcountReport") {
    // The query is parsed as JSON, so "null" asks for a report with no query fields.
    const auto reply = run(std::string(method), {core::parse_json(query)});
    if (!reply) return reply.error().code + ": " + reply.error().message;
    std::string text;
    for (const core::Json& row : *reply) {
      if (!text.empty()) text += "; ";
      text += row["period"].get<std::string>() + " " + row["headcount"].dump() + " " +
              row["joiners"].dump() + " " + row["leavers"].dump() + " " + row["turnoverBps"].dump();
    }
    return text;
  }
};

TEST(TurnoverRate, IsLeaversOverTheAverageHeadcountRoundedHalfUp) {
  struct Case {
    std::uint32_t leavers, before, after, bps;
  };
  // 1 of 3 and 0 is 20,000 / 3 = 6,666.67, rounded to 6,667; 1 of 1 and 0 is 20,000, or 200
  // percent, because the average is half a person.
  for (const Case& c : {Case{3, 40, 38, 769}, Case{0, 0, 0, 0}, Case{1, 1, 0, 20'000},
                        Case{1, 3, 0, 6'667}, Case{2, 79, 81, 250}}) {
    const auto bps = turnover_bps(c.leavers, c.before, c.after);
    ASSERT_TRUE(bps);
    EXPECT_EQ(*bps, c.bps) << c.leavers << " of " << c.before << " and " << c.after;
  }
}

// Forty people on the last day of February, three gone and one joined in
// March: 38 at its end and 769 basis points of turnover.
TEST_F(PeopleReport, CountsAMonthOfLeaversAndJoiners) {
  for (int i = 0; i < 40; ++i)
    put("e-" + std::to_string(i), test_support::person("P" + std::to_string(i)));
  for (int i = 0; i < 3; ++i) record_event("e-" + std::to_string(i), EventKind::Exit, "2024-03-15");
  // Has no events, so the record's start date makes the joiner. The average of 40 and 38 is 39,
  // and 3 / 39 is 769 basis points.
  put("e-new", test_support::person("New", "2024-03-10"));
  const std::string march = R"({"startDate":"2024-03-01","endDate":"2024-03-31"})";
  EXPECT_EQ(report(march), "2024-03 38 1 3 769");
  EXPECT_EQ(report(march, "hrTurnoverReport"), report(march));
}

TEST_F(PeopleReport, TakesItsPeriodFromTheQuery) {
  // Starts the day before the report and leaves within its first month.
  put("e-1", test_support::person("Wanjiru", "2024-01-14"));
  record_event("e-1", EventKind::Exit, "2024-01-20");
  struct Case {
    std::string query, rows;
  };
  // No query reports the month of the books' today, here March 2024, and asAt alone starts on the
  // first of its month. From 15 January the person is in the headcount before but is no joiner, so
  // one exit over an average of a half gives 20,000. Month 13 sorts after March as text, so
  // INVALID_DATE instead of the order message shows that the date is checked before the two are
  // compared.
  const std::vector<Case> cases{
      {"null", "2024-03 0 0 0 0"},
      {R"({"asAt":"2024-02-10"})", "2024-02 0 0 0 0"},
      {R"({"startDate":"2024-01-15","endDate":"2024-03-10"})",
       "2024-01 0 0 1 20000; 2024-02 0 0 0 0; 2024-03 0 0 0 0"},
      {R"({"startDate":"2024-03-01","endDate":"2024-03-01"})", "2024-03 0 0 0 0"},
      {R"({"startDate":"2024-03-02","endDate":"2024-03-01"})",
       "INVALID_INPUT: The report start must be before its end"},
      {R"({"startDate":"1924-12-31","endDate":"2024-12-31"})",
       "INVALID_INPUT: Choose no more than 100 years"},
      {R"({"startDate":"2024-13-01"})", "INVALID_DATE: Enter a valid date in YYYY-MM-DD format"},
      {R"({"limit":5})",
       "INVALID_INPUT: Check the fields, kind and valid dates. Amounts must be whole minor units "
       "greater than zero where required."},
  };
  for (const Case& c : cases) EXPECT_EQ(report(c.query), c.rows) << c.query;
  // The longest period allowed: starting one day earlier, as in the case above, it would touch a
  // 1,201st month.
  const auto century =
      run("hrHeadcountReport",
          {core::parse_json(R"({"startDate":"1925-01-01","endDate":"2024-12-31"})")});
  ASSERT_TRUE(century) << century.error().message;
  EXPECT_EQ(century->size(), 1'200U);
}

TEST_F(PeopleReport, CountsOnlyStandingHiresExitsAndRehires) {
  // In service from the record's start, by a job change, but no joiner.
  put("e-1", test_support::person("Reversed hire", "2024-05-02"));
  const std::string reversed_hire = record_event("e-1", EventKind::Hire, "2024-05-02");
  record_event("e-1", EventKind::Reversal, "2024-05-02", "{}", reversed_hire);
  record_event("e-1", EventKind::Job, "2024-05-02", R"({"jobTitle":"Cook"})");
  put("e-2", test_support::person("Exit reversed", "2023-01-01"));
  const std::string exit = record_event("e-2", EventKind::Exit, "2024-05-10");
  record_event("e-2", EventKind::Reversal, "2024-05-10", "{}", exit);
  put("e-3", test_support::person("Rehired", "2023-01-01"));
  record_event("e-3", EventKind::Hire, "2023-01-01");
  record_event("e-3", EventKind::Exit, "2024-05-03");
  record_event("e-3", EventKind::Rehire, "2024-05-20");
  put("e-4", test_support::person("Saved without a hire", "2024-05-15"));
  // May opens with e-2 and e-3 and closes with all four. Its joiners are e-3 by rehire and e-4 by
  // start date, its leaver is e-3, and 20,000 / (2 + 4) gives 3,333. Alone, e-3 is 1 before and 1
  // after, so one exit is 10,000.
  EXPECT_EQ(report(R"({"startDate":"2024-04-01","endDate":"2024-06-30"})"),
            "2024-04 2 0 0 0; 2024-05 4 2 1 3333; 2024-06 4 0 0 0");
  EXPECT_EQ(report(R"({"employeeId":"e-3","startDate":"2024-05-01","endDate":"2024-05-31"})"),
            "2024-05 1 1 1 10000");
}

TEST_F(PeopleReport, CountsAJoinerOfABranchOnlyWhenHiredIntoIt) {
  put("e-1", test_support::person("Hired into the branch", "2024-05-06"));
  record_event("e-1", EventKind::Hire, "2024-05-06", R"({"dims":{"branch":"b-1"}})");
  put("e-2", test_support::person("Transferred in", "2023-01-01"));
  record_event("e-2", EventKind::Hire, "2023-01-01", R"({"dims":{"branch":"b-2"}})");
  record_event("e-2", EventKind::Transfer, "2024-05-10", R"({"dims":{"branch":"b-1"}})");
  const std::string may = R"("startDate":"2024-05-01","endDate":"2024-05-31")";
  // The transfer raises b-1's headcount to 2 but adds no joiner, and for b-2 it takes the one
  // person away without counting a leaver, so turnover stays 0.
  EXPECT_EQ(report("{" + may + R"(,"dims":{"branch":"b-1"}})"), "2024-05 2 1 0 0");
  EXPECT_EQ(report("{" + may + R"(,"dims":{"branch":"b-2"}})"), "2024-05 0 0 0 0");
  // report leaves the dims out of its text, so they are checked here.
  const auto rows =
      run("hrHeadcountReport", {core::parse_json("{" + may + R"(,"dims":{"branch":"b-1"}})")});
  ASSERT_TRUE(rows);
  EXPECT_EQ((*rows)[0]["dims"].dump(), R"({"branch":"b-1"})");
}

TEST_F(PeopleReport, IsRefusedWithoutHrView) {
  // An actor with a permission, but not the one the report asks for.
  ctx->session_actor = test_support::member_actor({"payroll.view"});
  EXPECT_EQ(report("null"),
            "HR_FORBIDDEN: You don't have access to this. Ask the owner for the right role.");
}

}  // namespace
}  // namespace tavoro::db
