// What a leaver's pay takes back and pays out whichever road makes her line:
// a reversed run's copy refreshed, a fresh run, the final pay. Wanjiru
// ("e-1") and Otieno ("e-2") as final_period_fixture.hpp hires them; every
// figure is counted by hand.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "core/amount_text.hpp"
#include "db/hr/exits/decisions/testing/final_period_fixture.hpp"
#include "db/hr/exits/exits.hpp"

namespace tavoro::db {
namespace {

using core::Json;
using test_support::run_of;

class FinalPayRoadsTest : public test_support::FinalPeriodFixture {
 public:
  // A 6,000.00 laptop held by a 45,500.00-a-month leaver, last day Wed 21 Jul
  // 2027, whose exit is approved; the laptop's id.
  std::string laptop_leaver() {
    host->now = "2027-07-20T09:00:00.000Z";
    hire(PayFrequency::Monthly, 45'500'00, "2027-06-01");
    const std::string laptop = asset_held_by("e-1", 6'000'00, "2027-06-01");
    start_exit("2027-07-21");
    submit();
    approve();
    return laptop;
  }

  std::string final_pay_run_id() {
    return rows_text("SELECT payroll_run_id FROM exits WHERE id='x-1'");
  }

  Json her_line(const std::string& run) {
    return core::parse_json(
        rows_text("SELECT data_json FROM payroll_lines WHERE run_id=? AND employee_id='e-1' AND "
                  "removed_at IS NULL",
                  {run}));
  }

  // What her line takes of the items whose ids start with `prefix`, or of
  // the advance when the prefix is "advance".
  static core::Amount taken(const Json& line, const std::string& prefix) {
    core::Amount sum = 0;
    for (std::size_t i = 0; i < line["input"]["items"].size(); ++i) {
      const Json& definition = line["input"]["items"][i]["definition"];
      const bool named = prefix == "advance"
                             ? definition["treatment"] == "advance"
                             : definition["id"].get<std::string>().starts_with(prefix);
      if (named) sum += line["itemAmounts"][i].get<core::Amount>();
    }
    return sum;
  }
};

// A daily 950.00 leaver's week of 28 Feb - 5 Mar 2028 recorded (5,700.00),
// then a 30,000.00 advance lent on 5 Mar to be recovered 7,000.00 a run, or
// four overalls (6,000.00) issued by a staff request and recovered from pay.
// The run reversed, its copy refreshed takes no more than the week pays, as a
// fresh run of the week does: the advance cut to what leaves her net at nil,
// the stock, which is recovered whole, left off for the next pay; what is not
// taken stays owed.
TEST_F(FinalPayRoadsTest, ARecoveryTakesNoMoreThanTheLinePaysOnEveryRoad) {
  struct Case {
    const char* what;
    bool stock;      // the overalls, else the advance
    bool refreshed;  // the copy refreshed, else discarded and the week made fresh
  };
  const Case cases[] = {{"an advance on a refreshed copy", false, true},
                        {"an advance on a fresh run", false, false},
                        {"stock on a refreshed copy", true, true},
                        {"stock on a fresh run", true, false}};
  core::Amount advance_taken = -1;
  for (const Case& one : cases) {
    SCOPED_TRACE(one.what);
    TearDown();
    SetUp();
    host->now = "2028-03-06T09:00:00.000Z";
    hire(PayFrequency::Daily, 950'00);
    const Json week = run_of("daily", "2028-02", "2028-02-28", "2028-03-05");
    const std::string first = make_run(week);
    ASSERT_EQ(her_line(first)["result"]["gross"], 5'700'00);
    if (one.stock) {
      issue_overalls("2028-03-05", 4);
    } else {
      ok("recordSalaryAdvance", {Json{{"employeeId", "e-1"},
                                      {"amount", 30'000'00},
                                      {"moneyAccountId", account("1020")},
                                      {"date", "2028-03-05"},
                                      {"recoverPerRun", 7'000'00},
                                      {"note", "School fees"}}});
    }
    std::string run = ok("reversePayrollRun", {Json(first), Json("2028-03-05")})["id"];
    if (one.refreshed) {
      ok("refreshPayrollHr", {Json(run)});
    } else {
      ok("discardPayrollRun", {Json(run), Json("Made again from the register")});
      run = ok("createPayrollRun", {week})["id"];
    }
    record_run(run);
    const Json line = her_line(run);
    EXPECT_GE(line["result"]["netPay"].get<core::Amount>(), 0);
    if (one.stock) {
      EXPECT_EQ(taken(line, "request-"), 0) << "6,000.00 of stock is more than the week pays";
      continue;
    }
    const core::Amount advance = taken(line, "advance");
    EXPECT_GT(advance, 0);
    EXPECT_LT(advance, 7'000'00);
    EXPECT_EQ(line["result"]["netPay"], 0) << "the advance takes what the week leaves";
    if (advance_taken >= 0) {
      EXPECT_EQ(advance, advance_taken) << "both roads take the same";
    }
    advance_taken = advance;
    core::Amount owed = -1;
    for (const Json& balance : ok("salaryAdvanceBalances", {})) {
      if (balance["employeeId"] == "e-1") owed = balance["balance"].get<core::Amount>();
    }
    EXPECT_EQ(owed, 30'000'00 - advance) << "the rest stays owed";
  }
}

// SHIF's 300.00 floor may take a small line's net below nil, as a statutory
// deduction may; a recovery never takes it further. A daily 100.00 worker,
// the daily run of Fri 3 and Sat 4 Mar 2028:
// gross 200.00, SHIF 300.00, NSSF 12.00 (6 %), housing levy 3.00 (1.5 %),
// PAYE nil: net -115.00, "Deductions exceed gross pay.", and her 50.00 advance
// instalment takes nothing on a fresh run or a refreshed copy. A starter of
// Fri 3 Mar leaving on Sat 4 Mar, no run made: her final pay pays the same
// days, and the whole 500.00 it would recover is said apart (these took the
// advance and left the net at -165.00 and -615.00 before).
TEST_F(FinalPayRoadsTest, ARecoveryTakesNothingFromALineTheStatutoryFloorLeavesBelowNil) {
  enum class Road : std::uint8_t { Fresh, RefreshedCopy, FinalPay };
  for (const Road road : {Road::Fresh, Road::RefreshedCopy, Road::FinalPay}) {
    SCOPED_TRACE(road == Road::Fresh           ? "a fresh run"
                 : road == Road::RefreshedCopy ? "a refreshed copy"
                                               : "the final pay");
    TearDown();
    SetUp();
    host->now = "2028-03-06T09:00:00.000Z";
    // The leaver starts on the Friday, so that no leave is owed her.
    hire(PayFrequency::Daily, 100'00, road == Road::FinalPay ? "2028-03-03" : "2025-01-01");
    const Json week = run_of("daily", "2028-03", "2028-03-03", "2028-03-04");
    std::string first;
    if (road == Road::RefreshedCopy) first = make_run(week);
    ok("recordSalaryAdvance", {Json{{"employeeId", "e-1"},
                                    {"amount", 500'00},
                                    {"moneyAccountId", account("1020")},
                                    {"date", "2028-03-04"},
                                    {"recoverPerRun", 50'00},
                                    {"note", "Bus fare"}}});
    std::string run;
    if (road == Road::Fresh) run = ok("createPayrollRun", {week})["id"];
    if (road == Road::RefreshedCopy) {
      run = ok("reversePayrollRun", {Json(first), Json(posted_on(first))})["id"];
      ok("refreshPayrollHr", {Json(run)});
    }
    if (road == Road::FinalPay) {
      start_exit("2028-03-04");
      submit();
      approve();
      run =
          ok("settleExit", {Json{{"id", "x-1"}, {"note", "Final pay as agreed"}}})["payrollRunId"];
    }
    const Json line = her_line(run);
    EXPECT_EQ(line["result"]["gross"], 200'00);
    EXPECT_EQ(line["result"]["shif"], 300'00);
    EXPECT_EQ(line["result"]["netPay"], -115'00);
    EXPECT_EQ(taken(line, "advance") + taken(line, "exit:x-1:recovery"), 0);
    EXPECT_NE(line.dump().find("Deductions exceed gross pay."), std::string::npos);
    if (road == Road::FinalPay) {
      record_run(run);
      EXPECT_EQ(exit_warning(kFinalPayRecoveredApartCode),
                "The final pay could take back none of the 500.00 of the salary advance: "
                "recover 500.00 from Wanjiru apart.");
    }
  }
}

// A run takes an advance back on the day it posts, the month's end: a
// 30,000.00 advance lent on Sat 14 Aug 2027, after August's pay date of Fri
// 13 Aug, is in the staff loans by 31 Aug, so taking it back falls short of
// nothing and needs no confirmation.
TEST_F(FinalPayRoadsTest, ALoanIsWeighedOnTheDayTheRunPosts) {
  host->now = "2027-08-14T09:00:00.000Z";
  hire(PayFrequency::Monthly, 45'500'00);
  ok("recordSalaryAdvance", {Json{{"employeeId", "e-1"},
                                  {"amount", 30'000'00},
                                  {"moneyAccountId", account("1020")},
                                  {"date", "2027-08-14"},
                                  {"recoverPerRun", nullptr},
                                  {"note", "School fees"}}});
  const std::string run = ok("createPayrollRun", {Json{{"period", "2027-08"},
                                                       {"frequency", "monthly"},
                                                       {"payDate", "2027-08-13"},
                                                       {"kind", "regular"}}})["id"];
  const Json draft = ok("payrollRun", {Json(run)});
  EXPECT_EQ(draft["postingDate"], "2027-08-31");
  EXPECT_EQ(draft["loanShortfalls"], Json::array());
  record_run(run);
  EXPECT_EQ(taken(her_line(run), "advance"), 30'000'00);
}

// A 6,000.00 laptop held by a 45,500.00-a-month leaver, last day Wed 21 Jul
// 2027. Handed back or written off after her exit is submitted, it is the
// business's again: the final pay recovers nothing for it, sells it to no
// one, and the exit says nothing of it apart. Handed back after the final pay
// was prepared, the recording is refused with what to do, and the final pay
// prepared again leaves it out.
TEST_F(FinalPayRoadsTest, AnAssetHandedBackBeforeSettlementIsNeitherRecoveredNorSold) {
  struct Case {
    const char* what;
    const char* step;  // "hand back", "write off", "hand back once prepared"
    const char* status;
  };
  const Case cases[] = {
      {"handed back after submission", "hand back", "active"},
      {"written off after submission", "write off", "written_off"},
      {"handed back once the final pay is prepared", "hand back once prepared", "active"}};
  for (const Case& one : cases) {
    SCOPED_TRACE(one.what);
    TearDown();
    SetUp();
    const std::string laptop = laptop_leaver();
    const std::string tag = rows_text("SELECT tag FROM assets WHERE id=?", {laptop});
    const Json back{{"assetId", laptop},
                    {"toEmployeeId", nullptr},
                    {"onDate", "2027-07-21"},
                    {"note", "Returned at the exit interview"}};
    const std::string step = one.step;
    if (step == "hand back") ok("handoverAsset", {back});
    if (step == "write off") {
      ok("disposeAsset", {Json{{"assetId", laptop},
                               {"date", "2027-07-21"},
                               {"proceeds", 0},
                               {"proceedsAccount", nullptr},
                               {"writeOff", true},
                               {"note", "Lost in transit"}}});
    }
    if (step == "hand back once prepared") {
      const Json prepared =
          ok("settleExit", {Json{{"id", "x-1"}, {"note", "Final pay as agreed"}}});
      const std::string run = prepared["payrollRunId"];
      ok("handoverAsset", {back});
      EXPECT_EQ(refusal("approvePayrollRun",
                        {Json(run), Json{{"note", "Checked against the attendance sheet"}}}),
                "INVALID_INPUT: Asset " + tag +
                    " Laptop is no longer held by the leaver. Discard the prepared final pay "
                    "and prepare it again");
      ok("discardPayrollRun", {Json(run), Json("The laptop came back")});
    }
    host->now = "2027-07-31T09:00:00.000Z";
    settle();
    const std::string final_run = final_pay_run_id();
    EXPECT_EQ(taken(her_line(final_run), "exit:x-1:recovery:asset:"), 0);
    const Json at{{"asAt", "2027-08-31"}, {"classId", nullptr}, {"branch", nullptr}};
    std::string status = "absent";
    for (const Json& row : ok("assetRegister", {at})) {
      if (row["asset"]["id"] == laptop) status = row["status"];
    }
    EXPECT_EQ(status, one.status);
    EXPECT_EQ(rows_text("SELECT COALESCE(SUM(l.amount),0) FROM entry_lines l JOIN accounts a ON "
                        "a.id=l.account_id WHERE a.role='staffLoans'"),
              "0")
        << "she owes nothing for it";
    const std::string said =
        exit_warning(kDuesLeftApartCode) + exit_warning(kFinalPayRecoveredApartCode);
    EXPECT_EQ(said.find("6,000.00"), std::string::npos) << said;
  }
}

// The laptop kept and sold to her by the final pay recorded on 31 Jul 2027;
// the final pay reversed on 5 Aug takes the sale back on that day too. She
// then hands it back: the reversal's copy, which still recovers it, is not
// recorded but says what to do, and her final pay made again neither
// recovers it nor sells it to her.
TEST_F(FinalPayRoadsTest, AnAssetSaleIsTakenBackOnTheFinalPaysReversalDay) {
  const std::string laptop = laptop_leaver();
  host->now = "2027-07-31T09:00:00.000Z";
  settle();
  const std::string final_run = final_pay_run_id();
  host->now = "2027-08-05T09:00:00.000Z";
  ok("reversePayrollRun", {Json(final_run), Json("2027-08-05")});
  EXPECT_EQ(rows_text("SELECT e.date FROM asset_events v JOIN entry_state s ON "
                      "s.entry_id=v.entry_id JOIN entries e ON e.id=s.reversed_by WHERE "
                      "v.asset_id=? AND v.kind='disposal'",
                      {laptop}),
            "2027-08-05");
  ok("handoverAsset", {Json{{"assetId", laptop},
                            {"toEmployeeId", nullptr},
                            {"onDate", "2027-08-05"},
                            {"note", "Returned after all"}}});
  const std::string copy = final_pay_run_id();
  EXPECT_NE(copy, final_run);
  EXPECT_EQ(refusal("approvePayrollRun",
                    {Json(copy), Json{{"note", "Checked against the attendance sheet"}}}),
            "INVALID_INPUT: Asset " + rows_text("SELECT tag FROM assets WHERE id=?", {laptop}) +
                " Laptop is no longer held by the leaver. Discard the prepared final pay and "
                "prepare it again");
  ok("discardPayrollRun", {Json(copy), Json("The laptop came back")});
  settle();
  EXPECT_EQ(taken(her_line(final_pay_run_id()), "exit:x-1:recovery:asset:"), 0);
  EXPECT_EQ(
      rows_text("SELECT count(*) FROM asset_events WHERE asset_id=? AND kind='disposal'", {laptop}),
      "1")
      << "sold once, and that sale taken back";
}

// Leave paid out that no longer stands (reversed, as a claim lost in sync
// leaves it) or dated after her last day (Fri 13 Mar 2026) is not paid by
// her final pay, which pays the balance to the last day once.
TEST_F(FinalPayRoadsTest, AFinalPayPaysNoLeavePayOutThatDoesNotStandToTheLastDay) {
  host->now = "2026-03-16T09:00:00.000Z";
  hire(PayFrequency::Monthly, 50'000'00);
  start_exit("2026-03-13");
  submit();
  approve();
  const auto pay_out = [&](const char* id, const char* day, const char* reverses) {
    exec(std::string("INSERT INTO leave_ledger(id,employee_id,type_id,kind,days_milli,"
                     "effective_date,leave_year,source_id,reverses_id,note,actor_id,created_at) "
                     "VALUES('") +
         id + "','e-1','annual','" + (reverses ? "reversal" : "encashment") + "'," +
         (reverses ? "2000" : "-2000") + ",'" + day + "','2026',NULL," +
         (reverses ? "'" + std::string(reverses) + "'" : std::string("NULL")) +
         ",'Paid out','device-owner','2026-03-16T09:00:00Z')");
  };
  pay_out("enc-after", "2026-03-16", nullptr);
  pay_out("enc-lost", "2026-03-10", nullptr);
  pay_out("enc-lost-back", "2026-03-10", "enc-lost");
  settle();
  const std::string final_run = final_pay_run_id();
  EXPECT_EQ(taken(her_line(final_run), "leave:"), 0) << "neither pay-out is paid";
}

// Two overalls (3,000.00) issued to her by a staff request dated Mon 20 Jul
// 2026, after her last day of Wed 15 Jul, recorded before her exit: no run
// after her last day takes them back, so her final pay does.
TEST_F(FinalPayRoadsTest, StockIssuedDatedAfterTheLastDayIsRecoveredByTheFinalPay) {
  host->now = "2026-07-20T09:00:00.000Z";
  hire(PayFrequency::Monthly, 50'000'00);
  issue_overalls("2026-07-20", 2);
  start_exit("2026-07-15");
  submit();
  approve();
  settle();
  const std::string final_run = final_pay_run_id();
  EXPECT_EQ(taken(her_line(final_run), "request-"), 3'000'00);
}

// Her exit's own event is reversed only by cancelling the exit, which says
// why it cannot once a final pay stands; an exit event of its own moves pay
// as a hire does, so a reversal of it needs the pay grant.
TEST_F(FinalPayRoadsTest, AnExitEventIsReversedByCancellingItsExit) {
  host->now = "2026-07-20T09:00:00.000Z";
  hire(PayFrequency::Monthly, 50'000'00);
  start_exit("2026-07-15");
  submit();
  approve();
  const std::string event = rows_text(
      "SELECT id FROM employee_events WHERE kind='exit' AND json_extract(data_json,'$.exitId')="
      "'x-1'");
  ASSERT_FALSE(event.empty());
  EXPECT_EQ(refusal("reverseEmployeeEvent", {Json{{"id", event}, {"note", "Stays on"}}}),
            "INVALID_INPUT: This event belongs to an exit. Cancel the exit to reverse it, from "
            "Exits in People");
  EXPECT_EQ(rows_text("SELECT count(*) FROM employee_events WHERE reverses_id=?", {event}), "0");

  const std::string own = record_event("e-2", EventKind::Exit, "2026-08-31");
  const core::Actor clerk = test_support::approver("m-3", "HR", {"hr.view", "hr.edit"});
  EXPECT_EQ(code_of(as(clerk, "reverseEmployeeEvent", {Json{{"id", own}, {"note", "Typo"}}}))
                .substr(0, 12),
            "HR_FORBIDDEN");
  ok("reverseEmployeeEvent", {Json{{"id", own}, {"note", "Typo"}}});
  EXPECT_EQ(rows_text("SELECT count(*) FROM employee_events WHERE reverses_id=?", {own}), "1");
}

}  // namespace
}  // namespace tavoro::db
