// Overtime claims on a Kenyan book whose today is Friday 1 March 2024: the
// submission's checks and the pack's rest-day default, approval through the
// approvals layer, a pay run that pays the claim and the paid status it then
// reads with, cancellation by status, the employee's own claims, and the pay
// feed's days and sources.
#include "db/hr/overtime/overtime_claims.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "db/approvals/testing/approval_fixture.hpp"
#include "db/base/sync/claims.hpp"
#include "db/base/sync/sync_key.hpp"
#include "db/entry/bound_methods.hpp"
#include "db/hr/testing/hr_fixture.hpp"
#include "db/sync/testing/sync_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;

// A claim for e-1 as a client would send it: two hours, no rate and no note unless a test says
// otherwise. The null rate asks for the pack's default.
Json claim(std::string_view date, std::string_view overtime_class, std::int64_t hours_milli = 2000,
           Json rate = nullptr, std::string_view note = "") {
  return Json{{"employeeId", "e-1"},        {"date", date},
              {"hoursMilli", hours_milli},  {"class", overtime_class},
              {"rateBps", std::move(rate)}, {"note", note}};
}

// Every test starts with e-1 employed since 1 January 2023 on 30,000.00 a month, held as 3,000,000
// in minor units, and with the three modules switched on that leave and overtime need.
class OvertimeClaimsTest : public test_support::ApprovalTest<test_support::HrTest> {
 public:
  void SetUp() override {
    ApprovalTest::SetUp();
    for (const std::string_view id : {"hr", "attendance", "leave"}) set_module(id, true);
    hire("e-1", "Wanjiru", 3'000'000);
  }

  // Marks the person eligible, so the not-eligible warning stays out of the expected outcomes. The
  // hire event dates the employment, which is what makes 2022-12-31 a day before it.
  void hire(std::string_view id, std::string name, core::Amount basic_pay) {
    EmployeeInput input = test_support::pay_record(std::move(name), basic_pay, "2023-01-01");
    input.overtime_eligible = true;
    put(id, input);
    record_event(id, EventKind::Hire, "2023-01-01");
  }

  std::string submit(const Json& input) { return ok("submitOvertime", {input}).value("id", ""); }

  // Goes through the listing method and not the table, so the status and run it shows are the
  // derived ones. An unknown id gives a null value, which then fails the comparison in the test.
  Json read(std::string_view id) {
    const Json claims = ok("overtimeClaims", {Json{{"employeeId", "e-1"}}});
    for (const Json& one : claims) {
      if (one["id"] == id) return one;
    }
    return Json();
  }

  // Calls the method's body directly, past the dispatcher and its gates, so what is tested is the
  // body's own hold on the caller. A null argument is still passed as one argument.
  core::Result<Json> self(std::string_view method, Json argument) {
    const std::vector<Json> args{std::move(argument)};
    return bound_body(method)(*ctx, method, args);
  }
};

TEST_F(OvertimeClaimsTest, SubmissionChecksTheClaimAndTakesThePackDefaults) {
  struct Case {
    Json input;
    std::string outcome;  // the refusal, or the stored rate and the submission's warnings
  };
  // The cases sit on both sides of each limit. Hours of 0 and 24,001 are refused while 1 and
  // 24,000 pass; the rate 9,999 is refused while 50,000 passes with a note; work dated today, 1
  // March, is accepted and 2 March is refused.
  const std::vector<Case> cases = {
      {claim("2024-02-28", "weekday", 0), "INVALID_INPUT: Enter between 0.001 and 24 hours"},
      {claim("2024-02-28", "weekday", 24'001), "INVALID_INPUT: Enter between 0.001 and 24 hours"},
      {claim("2024-03-02", "rest_day"), "INVALID_INPUT: Claim overtime after it is worked"},
      {claim("2022-12-31", "rest_day"), "INVALID_INPUT: The employee is not employed on that date"},
      {claim("2024-02-28", "weekday", 2000, 9'999),
       "INVALID_INPUT: Enter an overtime rate between 1x and 5x"},
      {claim("2024-02-28", "weekday", 2000, 16'000),
       "INVALID_INPUT: Overtime rate changed from the country default. Add a note to go ahead."},
      {claim("2024-01-01", "weekday"),
       "INVALID_INPUT: 2024-01-01 is not a weekday for this person. Add a note to go ahead."},
      {claim("2024-02-28", "holiday"),
       "INVALID_INPUT: 2024-02-28 is not a holiday for this person. Add a note to go ahead."},
      {claim("2024-03-01", "weekday", 1, 15'000), "15000 []"},
      {claim("2024-02-28", "weekday", 24'000, 50'000, "Stocktake"),
       "50000 [\"overtime_rate_override\"]"},
      // The Kenyan rest-day rate is a default nobody has confirmed: it is
      // taken, flagged, and needs no note, since no note could settle it.
      {claim("2024-02-24", "rest_day"), "20000 [\"overtime_rate_unverified\"]"},
  };
  for (const Case& each : cases) {
    const auto reply = run("submitOvertime", {each.input});
    std::string outcome;
    if (!reply) {
      outcome = reply.error().code + ": " + reply.error().message;
    } else {
      // The warnings raised at submission are read from the audit log because the reply does not
      // carry them. The reply's claim has its rate filled in, which silences the unverified
      // default, and a rate override is worked out by a separate function from the claim's other
      // warnings.
      const std::string warnings = rows_text(
          "SELECT json_group_array(json_extract(w.value,'$.code')) FROM audit_log a, "
          "json_each(a.detail,'$.warnings') w WHERE a.action='hr.overtime.submitted' AND "
          "json_extract(a.detail,'$.id')=?",
          {(*reply)["id"].get<std::string>()});
      // Gives text such as "20000 [\"overtime_rate_unverified\"]", so one string compares the
      // rate, the warnings and their order.
      outcome = (*reply)["input"]["rateBps"].dump() + " " + warnings;
      EXPECT_EQ((*reply)["warnings"], Json::array()) << "a stored rate is never unverified";
    }
    EXPECT_EQ(outcome, each.outcome) << each.input.dump();
  }
  // Eight of the eleven cases are refused and three are accepted, hence three rows.
  EXPECT_EQ(rows_text("SELECT COUNT(*) FROM overtime_claims"), "3") << "refusals store nothing";
}

TEST_F(OvertimeClaimsTest, AnApprovedClaimIsPaidByTheNextRunAndThenCannotBeCancelled) {
  // A policy from amount 0 with one HR step makes the claim wait for a decision. Without a policy
  // it would be approved on submission and there would be nothing to decide.
  policy("overtime", 0, Json::array({test_support::role_step("HR")}));
  const std::string id = submit(claim("2024-02-28", "weekday", 3'000));
  EXPECT_EQ(read(id)["status"], "submitted");
  // The decision is made as another member, m-9, who holds the HR role the step asks for.
  ASSERT_EQ(code_of(decide(test_support::approver("m-9", "HR", {"approvals.approve", "hr.view"}),
                           "overtime", id, true)),
            "answered");
  EXPECT_EQ(read(id)["status"], "approved");

  // The run's period lies two years after the day worked, and the claim is still picked up: an
  // approved claim waits for the next run and is not tied to its own month.
  const Json run = ok("createPayrollRun", {Json{{"period", "2026-03"},
                                                {"frequency", "monthly"},
                                                {"payDate", "2026-03-27"},
                                                {"kind", "regular"}}});
  // 30,000.00 a month over 45 hours a week: 3 hours at time and a half.
  std::vector<std::string> items;
  for (const Json& item : run["lines"][0]["input"]["items"]) {
    items.push_back(item["definition"]["id"].get<std::string>() + "|" + item["rate"].dump());
  }
  // The sum behind the rate: 3,000,000 × 3,000 × 15,000 × 12 ÷ (45,000 × 520,000) = 69,230.77,
  // rounded half up to 69,231, which is 692.31. The item's id ties the payroll line back to the
  // claim.
  EXPECT_EQ(items, std::vector<std::string>{"overtime:" + id + "|69231"});
  const std::string run_id = run["id"].get<std::string>();
  EXPECT_EQ(read(id)["status"], "approved") << "a draft run has not paid it yet";
  EXPECT_EQ(read(id)["payrollRunId"], run_id);

  // The run's status is changed by SQL and the claim is left alone, so the paid status on the next
  // line can come only from reading the run.
  exec("UPDATE payroll_runs SET status='approved'");
  EXPECT_EQ(read(id)["status"], "paid");
  EXPECT_EQ(ok("overtimeClaims", {Json{{"status", "paid"}}}).size(), 1U);
  // The row still says "approved", so this holds only because the listing filters again on the
  // derived status.
  EXPECT_EQ(ok("overtimeClaims", {Json{{"status", "approved"}}}).size(), 0U);
  const Json feed = ok("hrPayFeed", {Json("e-1"), Json("2026-04-01"), Json("2026-04-30")});
  EXPECT_EQ(feed["overtime"], Json::array()) << "a paid claim is not offered again";
  EXPECT_EQ(refusal("cancelOvertime", {Json{{"id", id}, {"note", "Wrong day"}}}),
            "INVALID_INPUT: This overtime is paid. Reverse the payroll run to undo it.");
  // The stored word has not moved while the claim read as paid. That is what lets a reversed run
  // make it payable again.
  EXPECT_EQ(rows_text("SELECT status FROM overtime_claims"), "approved");
}

TEST_F(OvertimeClaimsTest, CancellingFollowsTheClaimsStatus) {
  policy("overtime", 0, Json::array({test_support::role_step("HR")}));
  const std::string waiting = submit(claim("2024-02-28", "weekday"));
  // A claim still waiting needs no note to be cancelled. Its approval has to be withdrawn along
  // with it, or an approver would be left with a closed claim to decide.
  const Json cancelled = ok("cancelOvertime", {Json{{"id", waiting}, {"note", ""}}});
  EXPECT_EQ(cancelled["status"], "cancelled");
  EXPECT_EQ(state("overtime", waiting)["status"], "withdrawn");
  EXPECT_EQ(refusal("cancelOvertime", {Json{{"id", waiting}, {"note", "Again"}}}),
            "INVALID_INPUT: This claim is already closed");

  // With no policy left the next claim is approved at once, which gives the second half of the
  // test an approved claim without a decision.
  exec("DELETE FROM approval_policies");
  const std::string approved = submit(claim("2024-02-27", "weekday"));
  EXPECT_EQ(read(approved)["status"], "approved") << "no policy: approved at once";
  // Two spaces are refused like an empty note, so the note is judged by what remains once blanks
  // are set aside.
  EXPECT_EQ(refusal("cancelOvertime", {Json{{"id", approved}, {"note", "  "}}}),
            "INVALID_INPUT: Add a note to cancel approved overtime");
  EXPECT_EQ(ok("cancelOvertime", {Json{{"id", approved}, {"note", "Booked twice"}}})["status"],
            "cancelled");
  EXPECT_EQ(refusal("cancelOvertime", {Json{{"id", "nothing"}, {"note", ""}}}),
            "INVALID_INPUT: Overtime claim not found");
}

// The body itself holds the caller to their own record, whichever gate ran.
TEST_F(OvertimeClaimsTest, EmployeesSeeAndClaimOnlyTheirOwnOvertime) {
  hire("e-2", "Baraka", 2'000'000);
  exec("DELETE FROM approval_policies");
  // A claim of e-1's in the same period, put there so the last check can show it is kept out of
  // the other employee's list.
  submit(claim("2024-02-28", "weekday"));
  // From here the session is a member with no grants. Until an employee record names that user,
  // self-service has nobody to answer for and refuses with NOT_LINKED.
  ctx->session_actor = test_support::member_actor({});
  const auto unlinked = self("myOvertime", nullptr);
  EXPECT_EQ(unlinked ? "answered" : unlinked.error().code, "NOT_LINKED");
  exec("UPDATE employees SET user_id='m-1' WHERE id='e-2'");
  // The argument is sent in its array form, the values in key order: date, hours, class, note. It
  // has no place for an employee or a rate, so the reply's e-2 and 20,000 come from the session
  // and the pack.
  const auto own = self("submitMyOvertime", Json::array({"2024-02-24", 1500, "rest_day", ""}));
  ASSERT_TRUE(own) << own.error().message;
  EXPECT_EQ((*own)["input"]["employeeId"], "e-2");
  EXPECT_EQ((*own)["input"]["rateBps"], 20'000);
  const auto mine = self("myOvertime", Json{{"startDate", "2024-02-01"}});
  ASSERT_TRUE(mine) << mine.error().message;
  // Two claims exist from February 2024 on, and one is returned.
  ASSERT_EQ(mine->size(), 1U);
  EXPECT_EQ((*mine)[0]["id"], (*own)["id"]);
}

// Another device decided the claim first: this device's approval loses, and the
// claim goes back to waiting on the decisions that stand.
TEST_F(OvertimeClaimsTest, ALostDecisionGivesTheClaimTheStatusTheStandingDecisionsGive) {
  policy("overtime", 0, Json::array({test_support::role_step("HR")}));
  const std::string id = submit(claim("2024-02-28", "weekday"));
  // Sync is turned on after the submission and before the decision, so the approval is made on a
  // syncing book and has a sync claim that can be lost.
  ok("syncTurnOn", {test_support::turn_on_json(false)});
  ASSERT_EQ(code_of(decide(test_support::approver("m-9", "HR", {"approvals.approve", "hr.view"}),
                           "overtime", id, true)),
            "answered");
  ASSERT_EQ(read(id)["status"], "approved");
  const auto key = read_sync_key(books());
  // Two checks in one: that the key could be read, and that there is one. The head's key below is
  // built from it.
  ASSERT_TRUE(key && *key);
  // Plants a head for this document that belongs to some other claim, as if another device had got
  // there first. The key must be made from "overtime:" and the id, the same name the decision
  // claims the document under.
  ASSERT_TRUE(sql_execute(db(), "INSERT INTO sync_heads(key,head) VALUES(?,'other-claim')",
                          {sync_head_key(**key, "overtime:" + id)}));
  // The ruling finds this device's decision lost. The approval drops back to pending, and
  // rederive_overtime_status then turns the stored "approved" into "submitted".
  EXPECT_EQ(ok("syncRule", {})["lost"], 1);
  EXPECT_EQ(state("overtime", id)["status"], "pending_approval");
  EXPECT_EQ(read(id)["status"], "submitted");
}

// Adds nothing to the fixture; it gives the pay feed test a suite name of its own.
class OvertimePayFeedTest : public OvertimeClaimsTest {};

// A March 2026 month, told from its last day: nine working days of sick leave
// from the 2nd (seven at full pay, two at half), absences on and off leave and
// a rest day, an approved claim and a pay rise on the 16th.
TEST_F(OvertimePayFeedTest, TheFeedCountsHalfPayAndAbsenceAndNamesItsSourcesInOrder) {
  // The clock has to move before anything is recorded: a claim for 19 March 2026 would be refused
  // as not yet worked while today is still 1 March 2024.
  host->now = "2026-03-31T12:00:00.000Z";
  ok("seedLeaveTypes", {});
  // With no policies the overtime claim is approved on submission, which the feed needs in order
  // to offer it.
  exec("DELETE FROM approval_policies");
  const Json sick{{"employeeId", "e-1"},
                  {"typeId", "lt:ke.sick"},
                  {"startDate", "2026-03-02"},
                  {"endDate", "2026-03-12"},
                  {"halfStart", false},
                  {"halfEnd", false},
                  {"reason", "Flu"},
                  {"attachmentId", nullptr},
                  {"expectedReturnDate", nullptr},
                  {"overrideNote", "Certificate to follow"}};
  const std::string leave_id = ok("recordLeave", {sick}).value("id", "");
  // Each day tries one rule: the 5th falls inside the sick leave, the 14th is a Saturday and so a
  // rest day, the 18th is an authorised absence and the 17th a plain one. The 18th is written
  // before the 17th, so the order of the sources cannot come from the order of entry.
  for (const auto& [date, status] :
       std::vector<std::pair<std::string, std::string>>{{"2026-03-05", "absent"},
                                                        {"2026-03-14", "absent"},
                                                        {"2026-03-18", "absent_authorised"},
                                                        {"2026-03-17", "absent"}}) {
    ASSERT_TRUE(sql_execute(db(),
                            "INSERT INTO attendance_days(id,employee_id,date,status,source,"
                            "recorded_by,updated_at) VALUES(?,'e-1',?,?,'sheet','owner',?)",
                            {"a-" + date, date, status, std::string(test_support::kFixedNow)}));
  }
  const std::string claim_id = submit(claim("2026-03-19", "weekday"));
  const std::string rise =
      record_event("e-1", EventKind::Pay, "2026-03-16", R"({"basicPay":3300000})");
  const Json feed = ok("hrPayFeed", {Json("e-1"), Json("2026-03-01"), Json("2026-03-31")});
  // Leave from Monday the 2nd to Thursday the 12th covers nine working days. Seven are at full
  // pay, which leaves two at half pay, or 2,000 thousandths of a day.
  EXPECT_EQ(feed["halfPayDaysMilli"], 2000);
  EXPECT_EQ(feed["absenceDaysMilli"], 1000) << "only the 17th: not on leave, not a rest day";
  // The authorised absence on the 18th is counted here, apart from the plain absence on the 17th.
  EXPECT_EQ(feed["unpaidDaysMilli"], 1000);
  EXPECT_EQ(feed["daysWorkedMilli"], nullptr) << "paid monthly";
  EXPECT_EQ(feed["overtime"][0]["claimIds"], Json::array({claim_id}));
  // The order is leave, attendance by date, overtime, then events. The 5th and the 14th are
  // missing because they changed no pay, and the sources name what did.
  EXPECT_EQ(feed["sources"],
            Json::array({"leave:" + leave_id, "attendance:2026-03-17", "attendance:2026-03-18",
                         "overtime:" + claim_id, "event:" + rise}));
}

class RotaOvertimeTest : public OvertimeClaimsTest {
 public:
  // Times are minutes from midnight: 480 is 08:00 and 1020 is 17:00. Nine hours less the 60-minute
  // break leave 480 planned minutes, the figure overtime is measured from.
  void shift(std::string_view id, std::string_view date) {
    ASSERT_TRUE(sql_execute(
        db(),
        "INSERT INTO shifts(id,employee_id,date,start_minute,end_minute,break_minutes,overnight,"
        "colour,status,created_by,created_at,updated_by,updated_at) VALUES(?,'e-1',?,480,1020,60,"
        "0,'slate','active','owner',?,'owner',?)",
        {std::string(id), std::string(date), std::string(test_support::kFixedNow),
         std::string(test_support::kFixedNow)}));
  }

  // Writes the clock event straight to its table, so a test can place a punch at any past instant
  // whatever the book's today is.
  void punch(std::string_view at, std::string_view kind) {
    ASSERT_TRUE(
        sql_execute(db(),
                    "INSERT INTO clock_events(id,employee_id,at,kind,source,actor_id,"
                    "created_at) VALUES(?,'e-1',?,?,'phone','m-1',?)",
                    {"c-" + std::string(at), std::string(at), std::string(kind), std::string(at)}));
  }
};

// Punches are UTC instants and the book keeps Nairobi time (UTC+3): 05:06Z is
// 08:06 against an 08:00 shift, and 21:30Z on the 29th is half past midnight
// on the 1st.
TEST_F(RotaOvertimeTest, PunchesAreHeldAgainstTheRotaOnTheBooksOwnClock) {
  exec("DELETE FROM approval_policies");
  shift("s-wed", "2024-02-28");
  shift("s-thu", "2024-02-29");
  punch("2024-02-28T05:06:00.000Z", "in");
  punch("2024-02-28T14:21:00.000Z", "out");
  punch("2024-02-29T05:04:00.000Z", "in");
  punch("2024-02-29T14:00:00.000Z", "out");
  punch("2024-02-29T21:30:00.000Z", "in");
  punch("2024-02-29T22:00:00.000Z", "out");
  const Json range{{"startDate", "2024-02-28"}, {"endDate", "2024-03-01"}};
  std::vector<std::string> rows;
  for (const Json& row : ok("shiftAttendance", {range})) {
    rows.push_back(row["date"].get<std::string>() + " " + row["status"].get<std::string>() + " " +
                   row["clockIn"].get<std::string>() + "-" + row["clockOut"].get<std::string>() +
                   " late " + row["lateMinutes"].dump() + " worked " + row["workedMinutes"].dump());
  }
  // On the 28th, 08:06 to 17:21 is 555 minutes, less the 60-minute break 495. On the 29th, 08:04
  // to 17:00 is 536, less 60 is 476, and the four minutes fall within the grace, so late is 0. The
  // half-hour on 1 March has no shift, so no break comes off it.
  EXPECT_EQ(rows, (std::vector<std::string>{
                      "2024-02-28 late 2024-02-28T08:06-2024-02-28T17:21 late 6 worked 495",
                      "2024-02-29 onTime 2024-02-29T08:04-2024-02-29T17:00 late 0 worked 476",
                      "2024-03-01 unplanned 2024-03-01T00:30-2024-03-01T01:00 late 0 worked 30"}));

  const Json overtime = ok("rotaOvertime", {range});
  ASSERT_EQ(overtime.size(), 2U);
  EXPECT_EQ(overtime[0]["date"], "2024-02-28");
  // 495 worked less 480 planned is 15 minutes, and 15 ÷ 60 of an hour is 250 thousandths. The
  // 29th, at 476, stays under its plan.
  EXPECT_EQ(overtime[0]["overtimeMinutes"], 15);
  EXPECT_EQ(overtime[0]["hoursMilli"], 250);
  EXPECT_EQ(overtime[0]["claimable"], true);

  Json first_day = range;
  // Narrows the range to the 28th, so the claiming has a single day to act on.
  first_day["endDate"] = "2024-02-28";
  const Json claimed = ok("claimRotaOvertime", {first_day});
  ASSERT_EQ(claimed["claims"].size(), 1U);
  EXPECT_EQ(claimed["claims"][0]["input"]["hoursMilli"], 250);
  EXPECT_EQ(claimed["claims"][0]["input"]["note"], "From the rota: planned 8h, worked 8h15.");
  // Claiming the same day again is not an error: the day comes back under "skipped" with its
  // reason, and no second claim is made.
  EXPECT_EQ(ok("claimRotaOvertime", {first_day})["skipped"][0]["reason"], "Already claimed");
  // The link keeps the day and the minutes claimed, and there is one row even after the second
  // attempt.
  EXPECT_EQ(rows_text("SELECT date||' '||minutes FROM shift_overtime_links"), "2024-02-28 15");
}

// Each day one way of clocking an 08:00 to 17:00 shift with an hour's break,
// the punches written in UTC.
TEST_F(RotaOvertimeTest, EachPairOfPunchesFindsItsShift) {
  // The same shift on three days, so the rows below differ through the punches alone.
  for (const char* date : {"2024-02-05", "2024-02-06", "2024-02-07"}) {
    shift(std::string("s-") + date, date);
  }
  // 04:59 to 05:30 never reaches the shift: unplanned, and the shift missed.
  punch("2024-02-05T01:59:00.000Z", "in");
  punch("2024-02-05T02:30:00.000Z", "out");
  // 08:00 to 12:00 and 12:30 to 17:00: the half-hour between counts toward
  // the break.
  punch("2024-02-06T05:00:00.000Z", "in");
  punch("2024-02-06T09:00:00.000Z", "out");
  punch("2024-02-06T09:30:00.000Z", "in");
  punch("2024-02-06T14:00:00.000Z", "out");
  // Four minutes late is inside the grace.
  punch("2024-02-07T05:04:00.000Z", "in");
  punch("2024-02-07T14:00:00.000Z", "out");
  std::vector<std::string> rows;
  for (const Json& row :
       ok("shiftAttendance", {Json{{"startDate", "2024-02-05"}, {"endDate", "2024-02-07"}}})) {
    rows.push_back(row["date"].get<std::string>() + " " + row["status"].get<std::string>() + " " +
                   row["workedMinutes"].dump());
  }
  // The 5th gives two rows, 31 unplanned minutes and a missed shift, because the pair was not
  // matched to it. On the 6th the two pairs make 240 + 270 = 510 minutes; the 30-minute gap covers
  // half of the break, so only the other 30 come off, leaving 480. On the 7th, 536 less the full
  // 60 is 476.
  EXPECT_EQ(rows, (std::vector<std::string>{"2024-02-05 unplanned 31", "2024-02-05 missed 0",
                                            "2024-02-06 onTime 480", "2024-02-07 onTime 476"}));
}

}  // namespace
}  // namespace tavoro::db
