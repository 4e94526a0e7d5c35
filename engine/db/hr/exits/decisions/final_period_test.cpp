// The final period of a leaver paid once, day by day and recovery by
// recovery: Wanjiru (hired January 2025, Monday to Friday) leaves in July 2026
// with a 15,000.00 advance recovered 5,000.00 a run. Her weekly and daily runs
// cross the month's end (29 June to 5 July, filed under June or July); the
// runs are recorded before her exit is submitted, after it is approved, or
// after her final pay settled it. Every figure is counted by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/amount_text.hpp"
#include "core/dates.hpp"
#include "db/approvals/testing/approval_fixture.hpp"
#include "db/base/testing/before_write_lock.hpp"
#include "db/entry/testing/shared_file_fixture.hpp"
#include "db/hr/changes/settled_final_pay.hpp"
#include "db/hr/exits/decisions/testing/final_period_fixture.hpp"
#include "db/hr/exits/decisions/testing/final_period_writes.hpp"
#include "db/hr/exits/dues/final_dues.hpp"
#include "db/hr/exits/dues/testing/dues_fixture.hpp"
#include "db/hr/exits/exits.hpp"
#include "db/payroll/supplementary/final_pay_run.hpp"
#include "db/payroll/testing/pdf_text.hpp"
#include "db/sync/testing/sync_device.hpp"

namespace tavoro::db {
namespace {

using core::Json;
using test_support::FinalPeriodModel;
using test_support::ModelSlot;
using test_support::recovered_from;
using test_support::run_of;
using test_support::said_apart;

using test_support::kAdvance;

// What is done once she is settled, before the figures are summed.
enum class Afterwards : std::uint8_t { Nothing, MonthRunMadeAgain, PayChangeInLastPeriod };

class FinalPeriodTest : public test_support::FinalPeriodFixture {
 public:
  void every_day_and_recovery_taken_once(Afterwards afterwards);
  // What her standing lines pay and the exit says, checked against the model.
  void check_account(const FinalPeriodModel& model, const std::string& log);
  // Runs `one` over the kept seeds and a range of others, each on books of
  // its own, naming every seed that failed.
  using SeedRun = std::function<void(std::uint32_t, FinalPeriodModel&, std::string&)>;
  void over_seeds(const std::vector<std::uint32_t>& kept, const char* range_variable,
                  std::uint32_t count, const SeedRun& one);
  void lend_and_leave_on_the_30th();

  // Her hire with a house allowance ("house") a pay period.
  void hire_with_house_allowance(core::Amount basic, core::Amount house,
                                 PayFrequency frequency = PayFrequency::Monthly) {
    for (const char* id : {"e-1", "e-2"}) {
      EmployeeInput record = test_support::pay_record(
          id == std::string("e-1") ? "Wanjiru" : "Otieno", basic, "2025-01-01");
      record.frequency = frequency;
      record.recurring_items.push_back(
          PayrollItem{.definition = {.id = "house", .name = "House allowance", .taxable = true},
                      .rate = house,
                      .units_milli = 1'000});
      put(id, record);
    }
  }

  // The house allowance her line of the run pays, less what a final pay takes
  // back of it as paid ahead.
  core::Amount house_on_her_line(const std::string& run) {
    return std::stoll(rows_text(
        "SELECT COALESCE(SUM(CASE json_extract(i.value,'$.definition.kind') WHEN 'deduction' "
        "THEN -1 ELSE 1 END*json_extract(i.value,'$.rate')*json_extract(i.value,'$.unitsMilli')"
        "/1000),0) FROM payroll_lines l, json_each(l.data_json,'$.input.items') i WHERE "
        "l.run_id=? AND l.employee_id='e-1' AND l.removed_at IS NULL AND "
        "json_extract(i.value,'$.definition.id') IN ('house','exit:x-1:recurring:house')",
        {run}));
  }

  // When the run of her last day's period is recorded, if at all.
  enum class LastPeriod : std::uint8_t { None, BeforeTheExit, AfterApproval };
  struct HouseCase {
    const char* name;
    LastPeriod last_period;
    core::Amount last_line;  // the allowance her line of that period's run pays
    core::Amount final_pay;  // the final pay's, below nil when it takes some back
  };
  // Her pay and house allowance (`house` a run's period), the runs of her
  // final period's earlier periods and of her last day's, and what the
  // allowance owes by the day to the last day.
  struct HousePay {
    PayFrequency frequency;
    core::Amount basic;
    core::Amount house;
    std::vector<Json> earlier;  // her runs before the last day's period
    Json last;                  // the run of the last day's period
    const char* last_day;
    core::Amount owed;          // of the final period, by the day to the last day
    core::Amount earlier_owed;  // of the runs before the final period
    // The allowance changed from a day on, with her pay as it stands, before
    // any run is made: the day and the new amount.
    std::optional<std::pair<const char*, core::Amount>> change{};
  };
  // The allowance paid once by the standing lines and the final pay, whichever
  // ran, and what the last period's run gave back when reversed said apart
  // until it is made again.
  void house_allowance_is_paid_once(const HousePay& pay, std::initializer_list<HouseCase> cases);
};

void FinalPeriodTest::house_allowance_is_paid_once(const HousePay& pay,
                                                   std::initializer_list<HouseCase> cases) {
  const std::string sentence = "House allowance to the last day comes to " +
                               core::format_amount_text(pay.owed) +
                               " and the standing runs and final pay pay ";
  for (const HouseCase& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    host->now = "2027-12-02T09:00:00.000Z";
    hire_with_house_allowance(pay.basic, pay.house, pay.frequency);
    if (pay.change) {
      record_event("e-1", EventKind::Hire, "2025-01-01",
                   "{\"basicPay\":" + std::to_string(pay.basic) + ",\"recurringItems\":[" +
                       test_support::house_allowance(pay.house).dump() + "]}");
      ok("recordPayChange",
         {test_support::pay_change("e-1", pay.change->first, pay.basic,
                                   Json::array({test_support::house_allowance(pay.change->second)}),
                                   "Rent review")});
    }
    for (const Json& run : pay.earlier) make_run(run);
    std::string last;
    if (c.last_period == LastPeriod::BeforeTheExit) last = make_run(pay.last);
    start_exit(pay.last_day);
    submit();
    approve();
    if (c.last_period == LastPeriod::AfterApproval) last = make_run(pay.last);
    if (!last.empty()) {
      EXPECT_EQ(house_on_her_line(last), c.last_line);
    }
    settle();
    EXPECT_EQ(house_on_her_line(rows_text("SELECT payroll_run_id FROM exits WHERE id='x-1'")),
              c.final_pay);
    EXPECT_EQ(paid().house, pay.earlier_owed + pay.owed);
    EXPECT_EQ(exit_warning(kDuesLeftApartCode), "");
    if (c.last_period != LastPeriod::AfterApproval) continue;
    const std::string copy = ok("reversePayrollRun", {Json(last), Json(posted_on(last))})["id"];
    ok("discardPayrollRun", {Json(copy), Json("Made again from the register")});
    EXPECT_EQ(exit_warning(kDuesLeftApartCode),
              sentence + core::format_amount_text(pay.owed - c.last_line) + ": pay " +
                  core::format_amount_text(c.last_line) + " apart.");
    hidden_without_pay_view(kDuesLeftApartCode);
    EXPECT_EQ(house_on_her_line(make_run(pay.last)), c.last_line);
    EXPECT_EQ(paid().house, pay.earlier_owed + pay.owed);
    EXPECT_EQ(exit_warning(kDuesLeftApartCode), "");
  }
}

// All of July 2027 in one monthly run, paid on the 20th.
Json july_2027_paid_on_the_20th() {
  return Json{{"period", "2027-07"},
              {"frequency", "monthly"},
              {"payDate", "2027-07-20"},
              {"kind", "regular"}};
}

// Monthly Wanjiru (45,500.00, house 4,550.00) leaving on Mon 16 Aug 2027,
// July's run paid: what the final period owes of the allowance, by the day.
FinalPeriodTest::HousePay august_2027_house(core::Amount owed) {
  return {.frequency = PayFrequency::Monthly,
          .basic = 45'500'00,
          .house = 4'550'00,
          .earlier = {july_2027_paid_on_the_20th()},
          .last = Json{{"period", "2027-08"},
                       {"frequency", "monthly"},
                       {"payDate", "2027-08-17"},
                       {"kind", "regular"}},
          .last_day = "2027-08-16",
          .owed = owed,
          .earlier_owed = 4'550'00};
}

// Weekly or daily Wanjiru leaving on Wed 17 Nov 2027, her runs of 1-7 and 8-14
// Nov paid and 15-21 Nov her last.
FinalPeriodTest::HousePay november_2027_house(PayFrequency frequency, core::Amount basic,
                                              core::Amount house, core::Amount owed) {
  const char* word = test_support::frequency_word(frequency);
  return {.frequency = frequency,
          .basic = basic,
          .house = house,
          .earlier = {run_of(word, "2027-11", "2027-11-01", "2027-11-07"),
                      run_of(word, "2027-11", "2027-11-08", "2027-11-14")},
          .last = run_of(word, "2027-11", "2027-11-15", "2027-11-21"),
          .last_day = "2027-11-17",
          .owed = owed,
          .earlier_owed = 0};
}

void FinalPeriodTest::every_day_and_recovery_taken_once(Afterwards afterwards) {
  struct Pay {
    const char* what;
    PayFrequency frequency;
    core::Amount basic;
    const char* last_day;
    std::vector<Json> runs;  // oldest first; the first may cross the month's end
    bool marks;              // every day but Sunday marked, 3 Jul absent, 8 Jul half
    core::Amount span;       // the hand figure
    // Her line's word on the crossing run made after her final pay, where she
    // leaves inside its week.
    const char* later_warning;
  };
  const Json july_month{{"period", "2026-07"},
                        {"frequency", "monthly"},
                        {"payDate", "2026-07-31"},
                        {"kind", "regular"}};
  // The week crossing the month's end, filed under `crossing_month`, and the next.
  const auto last_two_weeks = [](const char* frequency, const char* crossing_month) {
    return std::vector<Json>{run_of(frequency, crossing_month, "2026-06-29", "2026-07-05"),
                             run_of(frequency, "2026-07", "2026-07-06", "2026-07-12")};
  };
  const Pay pays[] = {
      // 11 of July's 23 working days of 60,000.00: 28,695.652 rounded.
      {"monthly to Wed 15 Jul",
       PayFrequency::Monthly,
       60'000'00,
       "2026-07-15",
       {july_month},
       false,
       28'695'65,
       nullptr},
      // 29 Jun-5 Jul and 6-12 Jul whole at 10,000.00; 13-15 Jul, 3 of 5 days: 6,000.00.
      {"weekly to Wed 15 Jul, the crossing week filed under June", PayFrequency::Weekly, 10'000'00,
       "2026-07-15", last_two_weeks("weekly", "2026-06"), false, 26'000'00, nullptr},
      {"weekly to Wed 15 Jul, the crossing week filed under July", PayFrequency::Weekly, 10'000'00,
       "2026-07-15", last_two_weeks("weekly", "2026-07"), false, 26'000'00, nullptr},
      // Mon 29 Jun to Thu 2 Jul, 4 of the week's 5 days: 8,000.00.
      {"weekly to Thu 2 Jul, the crossing week filed under June",
       PayFrequency::Weekly,
       10'000'00,
       "2026-07-02",
       {run_of("weekly", "2026-06", "2026-06-29", "2026-07-05")},
       false,
       8'000'00,
       "Leaves 2 Jul 2026: the final pay settles the days from 1 Jul 2026."},
      // 15 days but Sundays from 29 Jun to 15 Jul at 1,500.00.
      {"daily to Wed 15 Jul, no marks, the crossing week filed under June", PayFrequency::Daily,
       1'500'00, "2026-07-15", last_two_weeks("daily", "2026-06"), false, 22'500'00, nullptr},
      {"daily to Wed 15 Jul, no marks, the crossing week filed under July", PayFrequency::Daily,
       1'500'00, "2026-07-15", last_two_weeks("daily", "2026-07"), false, 22'500'00, nullptr},
      // The same 15 days marked, less 3 Jul absent and half of 8 Jul: 13.5 days.
      {"daily to Wed 15 Jul, marked", PayFrequency::Daily, 1'500'00, "2026-07-15",
       last_two_weeks("daily", "2026-06"), true, 20'250'00, nullptr},
  };
  for (const Pay& pay : pays) {
    std::vector<std::string> later;
    const auto runs = [&] {
      for (const Json& run : pay.runs) later.push_back(make_run(run));
    };
    struct Order {
      const char* what;
      std::function<void()> steps;
    };
    const Order orders[] = {
        {"the runs recorded before submission",
         [&] {
           runs();
           submit();
           approve();
           settle();
         }},
        {"the runs recorded after approval, then settled",
         [&] {
           submit();
           approve();
           runs();
           const std::string said = exit_warning(kDuesChangedCode);
           EXPECT_TRUE(said.starts_with("The final dues now recover ")) << said;
           EXPECT_NE(said.find(", not the 15,000.00 frozen at submission. Settling pays the "
                               "approved figures, recovering no more than is still owed."),
                     std::string::npos)
               << said;
           settle();
         }},
        {"the runs drafted after approval, settled in the month's draft, the rest refreshed",
         [&] {
           submit();
           approve();
           std::vector<std::string> drafts;
           for (const Json& run : pay.runs) {
             drafts.push_back(ok("createPayrollRun", {run})["id"].get<std::string>());
           }
           settle();
           int refused = 0;
           for (const std::string& id : drafts) {
             if (rows_text("SELECT status FROM payroll_runs WHERE id=?", {id}) != "draft") continue;
             const std::string said = refusal(
                 "approvePayrollRun", {Json(id), Json{{"note", "Keep the amounts as they stand"}}});
             EXPECT_EQ(said, "INVALID_INPUT: Wanjiru" + std::string(kFinalPeriodPaidElsewhere));
             ++refused;
             ok("refreshPayrollHr", {Json(id)});
             record_run(id);
           }
           EXPECT_EQ(refused, pay.frequency == PayFrequency::Monthly ? 0 : 1)
               << "a draft made before the final pay pays its days until refreshed";
         }},
        {"settled before the runs",
         [&] {
           submit();
           approve();
           settle();
           runs();
           if (pay.later_warning == nullptr) return;
           EXPECT_EQ(rows_text("SELECT group_concat(w.value,' | ') FROM payroll_lines l, "
                               "json_each(l.data_json,'$.warnings') w WHERE l.run_id=? AND "
                               "l.employee_id='e-1' AND w.value LIKE 'Leaves %'",
                               {later.front()}),
                     pay.later_warning);
         }},
    };
    for (const Order& order : orders) {
      SCOPED_TRACE(std::string(pay.what) + "; " + order.what);
      TearDown();
      SetUp();
      later.clear();
      hire(pay.frequency, pay.basic);
      if (pay.marks) {
        exec(R"(WITH RECURSIVE d(x) AS (SELECT '2026-06-29' UNION ALL
                  SELECT date(x,'+1 day') FROM d WHERE x<'2026-07-15')
                INSERT INTO attendance_days(id,employee_id,date,status,source,note,recorded_by,
                                            updated_at)
                SELECT 'a-'||x,'e-1',x,CASE x WHEN '2026-07-03' THEN 'absent' WHEN '2026-07-08'
                THEN 'half' ELSE 'present' END,'sheet','','device-owner','2026-07-16T00:00:00Z'
                FROM d WHERE strftime('%w',x)<>'0')");
      }
      lend_advance();
      start_exit(pay.last_day);
      order.steps();
      if (afterwards == Afterwards::MonthRunMadeAgain) {
        reverse_and_make_again(month_run());
        EXPECT_EQ(rows_text("SELECT status FROM exits WHERE id='x-1'"), "settled");
      }
      if (afterwards == Afterwards::PayChangeInLastPeriod) {
        const Json change{{"employeeId", "e-1"},
                          {"effectiveDate", "2026-07-01"},
                          {"basicPay", pay.basic * 2},
                          {"recurringItems", Json::array()},
                          {"note", "Promoted"}};
        EXPECT_EQ(refusal("recordPayChange", {change}),
                  "INVALID_INPUT: The final pay is settled. Reverse it to change this pay.");
      }
      const Paid total = paid();
      EXPECT_EQ(total.salary, pay.span) << "every day paid once";
      EXPECT_EQ(total.advance, kAdvance) << "the advance taken back once";
      EXPECT_EQ(total.lowest_net, 0) << "no net pay below zero";
      EXPECT_EQ(total.lowest_paye, 0) << "no PAYE below zero";
      EXPECT_EQ(exit_warning(kDuesLeftApartCode), "") << "nothing is left to pay apart";
    }
  }
}

// Every day of the span her runs and final pay cover, from the first day of
// the first run (or of the month) to the last day, is paid once at the rule
// of its period's run, whatever month the crossing run is filed under and in
// whichever order the exit and the runs move (a final pay put into the
// month's draft keeps paying that draft's days before the month); the advance
// is taken back once, never past what she still owes.
TEST_F(FinalPeriodTest, EveryDayOfTheFinalPeriodAndEveryRecoveryIsTakenOnce) {
  every_day_and_recovery_taken_once(Afterwards::Nothing);
}

// The month's run (or her last week) reversed after she is settled gives back
// what it paid: made again, it pays what the final pay left to it.
TEST_F(FinalPeriodTest, TheMonthsRunReversedAfterSettlementAndMadeAgainPaysItsDaysOnce) {
  every_day_and_recovery_taken_once(Afterwards::MonthRunMadeAgain);
}

// No run pays her last period again once she is settled: a pay change dated
// in it waits for the final pay's reversal.
TEST_F(FinalPeriodTest, APayChangeIntoTheSettledLastPeriodIsRefused) {
  every_day_and_recovery_taken_once(Afterwards::PayChangeInLastPeriod);
}

// Four runs of seven days from `first`, each filed under the month it starts in.
std::vector<Json> four_weeks_from(const char* frequency, const std::string& first) {
  std::vector<Json> runs;
  std::string start = first;
  for (int week = 0; week < 4; ++week) {
    const std::string end = *core::add_days(start, 6);
    runs.push_back(run_of(frequency, start.substr(0, 7).c_str(), start.c_str(), end.c_str()));
    start = *core::add_days(end, 1);
  }
  return runs;
}

// A run the final pay counted, reversed after settlement and recorded again as
// its copy stands, pays the leaver what it paid before: the final pay left
// those days to it. Monthly 52,000.00 to Wed 17 Feb 2027; weekly 9,000.00 to
// Tue 29 Feb 2028; daily 1,250.00 to Mon 31 Aug 2026, each run recorded after
// approval and before settlement.
TEST_F(FinalPeriodTest, ARunTheFinalPayCountedIsPaidAgainWhenMadeAgain) {
  struct Case {
    const char* what;
    PayFrequency frequency;
    core::Amount basic;
    const char* last_day;
    const char* now;
    std::vector<Json> runs;  // the last is reversed
    core::Amount reversed;   // what it paid, and its copy pays
    core::Amount span;       // over every standing run, the final pay's salary too
  };
  const Case cases[] = {
      // 13 of February's 20 working days: the final pay has no salary left to pay.
      {"monthly",
       PayFrequency::Monthly,
       52'000'00,
       "2027-02-17",
       "2027-02-18T09:00:00.000Z",
       {Json{{"period", "2027-02"},
             {"frequency", "monthly"},
             {"payDate", "2027-02-17"},
             {"kind", "regular"}}},
       33'800'00,
       33'800'00},
      // Four weeks from Mon 31 Jan at 9,000.00, and 28-29 Feb: 2 of 5 days.
      {"weekly", PayFrequency::Weekly, 9'000'00, "2028-02-29", "2028-03-03T09:00:00.000Z",
       four_weeks_from("weekly", "2028-01-31"), 9'000'00, 39'600'00},
      // 28 days but Sundays from Thu 30 Jul to 31 Aug at 1,250.00; 20-26 Aug is 6.
      {"daily", PayFrequency::Daily, 1'250'00, "2026-08-31", "2026-09-01T09:00:00.000Z",
       four_weeks_from("daily", "2026-07-30"), 7'500'00, 35'000'00},
  };
  for (const Case& one : cases) {
    SCOPED_TRACE(one.what);
    TearDown();
    SetUp();
    host->now = one.now;
    hire(one.frequency, one.basic);
    start_exit(one.last_day);
    submit();
    approve();
    std::string last;
    for (const Json& run : one.runs) last = make_run(run);
    settle();
    // Reversed on the day it was posted, which its copy is paid on.
    const std::string pay_date = posted_on(last);
    const std::string copy = ok("reversePayrollRun", {Json(last), Json(pay_date)})["id"];
    record_run(copy);
    const auto pays = [&](const std::string& run) {
      return rows_text(
          "SELECT json_extract(data_json,'$.basicAmount') FROM payroll_lines WHERE run_id=? AND "
          "employee_id='e-1'",
          {run});
    };
    EXPECT_EQ(pays(copy), std::to_string(one.reversed));
    EXPECT_EQ(paid().salary, one.span) << "every day paid once";
    // Refreshed before recording, the copy reads the same days from the account.
    const std::string again =
        ok("reversePayrollRun", {Json(copy), Json(pay_date)})["id"].get<std::string>();
    ok("refreshPayrollHr", {Json(again)});
    record_run(again);
    EXPECT_EQ(pays(again), std::to_string(one.reversed));
    EXPECT_EQ(paid().salary, one.span);
  }
}

// A run the final pay counted, reversed after settlement, gives its days back
// to whichever road makes them again: its copy discarded and a fresh run of
// its period made, which holds the leaver for what is still owed (the monthly
// one added to it by name), and a
// crossing week's copy, which never pays past the last day.
// - monthly 45,500.00 to Mon 16 Aug 2027, 18,000.00 lent on 1 Jul recovered
//   7,000.00 a run: July whole and 11 of August's 22 working days, 22,750.00;
//   the advance 7,000.00 in July and August and 4,000.00 in the final pay;
// - daily 1,480.00 to Tue 29 Feb 2028, weeks from Mon 31 Jan to Sun 5 Mar:
//   the 26 days but Sundays to the last day, 38,480.00; the week of 21-27 Feb
//   made fresh, the crossing week's copy paying 28 and 29 Feb only.
TEST_F(FinalPeriodTest, ARunMadeAgainByAnyRoadPaysWhatIsStillOwedToTheLastDay) {
  struct Case {
    const char* what;
    PayFrequency frequency;
    core::Amount basic;
    const char* last_day;
    const char* now;
    std::vector<Json> runs;
    std::size_t made_fresh;             // the run reversed, its copy discarded, made fresh
    std::optional<std::size_t> copied;  // a run reversed and its copy recorded
    bool named;                         // the leaver added to the fresh run by name
    core::Amount span;
    core::Amount lent;
  };
  std::vector<Json> weeks = four_weeks_from("daily", "2028-01-31");
  weeks.push_back(run_of("daily", "2028-02", "2028-02-28", "2028-03-05"));
  const auto month = [](const char* period, const char* pay_date) {
    return Json{
        {"period", period}, {"frequency", "monthly"}, {"payDate", pay_date}, {"kind", "regular"}};
  };
  const Case cases[] = {
      {"monthly", PayFrequency::Monthly, 45'500'00, "2027-08-16", "2027-08-13T09:00:00.000Z",
       std::vector<Json>{month("2027-07", "2027-07-30"), month("2027-08", "2027-08-13")}, 1,
       std::nullopt, true, 68'250'00, 18'000'00},
      {"daily", PayFrequency::Daily, 1'480'00, "2028-02-29", "2028-03-01T09:00:00.000Z", weeks, 3,
       4, false, 38'480'00, 0},
  };
  for (const Case& one : cases) {
    SCOPED_TRACE(one.what);
    TearDown();
    SetUp();
    host->now = one.now;
    hire(one.frequency, one.basic);
    if (one.lent > 0) {
      ok("recordSalaryAdvance", {Json{{"employeeId", "e-1"},
                                      {"amount", one.lent},
                                      {"moneyAccountId", account("1020")},
                                      {"date", "2027-07-01"},
                                      {"recoverPerRun", 7'000'00},
                                      {"note", "School fees"}}});
    }
    start_exit(one.last_day);
    submit();
    approve();
    std::vector<std::string> ids;
    for (const Json& run : one.runs) ids.push_back(make_run(run));
    settle();
    const std::string fresh = ids[one.made_fresh];
    const std::string copy =
        ok("reversePayrollRun", {Json(fresh), Json(posted_on(fresh))})["id"].get<std::string>();
    ok("discardPayrollRun", {Json(copy), Json("Made again from the register")});
    if (one.named) {
      Json others = one.runs[one.made_fresh];
      others["employeeIds"] = Json::array({"e-2"});
      const std::string id = ok("createPayrollRun", {others})["id"];
      ok("addPayrollEmployees", {Json(id), {"e-1"}});
      record_run(id);
    } else {
      make_run(one.runs[one.made_fresh]);
    }
    if (one.copied) {
      const std::string crossing = ids[*one.copied];
      record_run(ok("reversePayrollRun", {Json(crossing), Json(posted_on(crossing))})["id"]);
    }
    const Paid total = paid();
    EXPECT_EQ(total.salary, one.span) << "every day to the last paid once";
    EXPECT_EQ(total.advance, one.lent) << "the advance taken back once";
    EXPECT_EQ(total.lowest_net, 0);
    EXPECT_EQ(total.lowest_paye, 0);
  }
}

// A final pay takes back no more than it pays and says what is left to
// recover apart, and the books go on owing it: monthly 45,500.00, hired on 1
// June 2027, all of July paid on 20 Jul; a 20,000.00 advance lent on 21 Jul,
// last day Fri 30 Jul. Her final pay holds only a few days' leave pay: the
// advance is taken back as far as that pay's net goes, the rest stays owed.
constexpr core::Amount kLent = 20'000'00;

void FinalPeriodTest::lend_and_leave_on_the_30th() {
  host->now = "2027-07-20T09:00:00.000Z";
  hire(PayFrequency::Monthly, 45'500'00, "2027-06-01");
  make_run(july_2027_paid_on_the_20th());
  host->now = "2027-07-21T09:00:00.000Z";
  ok("recordSalaryAdvance", {Json{{"employeeId", "e-1"},
                                  {"amount", kLent},
                                  {"moneyAccountId", account("1020")},
                                  {"date", "2027-07-21"},
                                  {"recoverPerRun", kLent},
                                  {"note", "Hospital bill"}}});
  start_exit("2027-07-30");
  submit();
  approve();
}

TEST_F(FinalPeriodTest, AFinalPayTakesBackNoMoreThanItPaysAndSaysWhatIsLeftApart) {
  lend_and_leave_on_the_30th();
  settle();
  const Paid total = paid();
  EXPECT_EQ(total.lowest_net, 0);
  EXPECT_EQ(total.lowest_paye, 0);
  const Json line = core::parse_json(rows_text(
      "SELECT l.data_json FROM payroll_lines l JOIN payroll_runs r ON r.id=l.run_id WHERE "
      "l.employee_id='e-1' AND r.kind='oneOff'"));
  EXPECT_EQ(line["result"]["netPay"], 0) << "all her final pay nets is taken back";
  ASSERT_GT(total.advance, 0);
  ASSERT_LT(total.advance, kLent);
  EXPECT_EQ(exit_warning(kFinalPayRecoveredApartCode),
            "The final pay could take back only " + core::format_amount_text(total.advance) +
                " of the 20,000.00 of the salary advance: recover " +
                core::format_amount_text(kLent - total.advance) + " from Wanjiru apart.");
  core::Amount owed = -1;
  for (const Json& balance : ok("salaryAdvanceBalances", {})) {
    if (balance["employeeId"] == "e-1") owed = balance["balance"].get<core::Amount>();
  }
  EXPECT_EQ(owed, kLent - total.advance) << "recovered and apart make what was lent";
}

// Her final pay reversed, the exit waits on its copy again, and then is settled
// by it: each time it says what the final pay could not take back, since the
// copy pays her line as the reversed run did.
TEST_F(FinalPeriodTest, AFinalPayReversedIntoACopyStillSaysWhatIsLeftApart) {
  lend_and_leave_on_the_30th();
  settle();
  const std::string said = exit_warning(kFinalPayRecoveredApartCode);
  ASSERT_NE(said, "");
  const std::string run = ok("getExit", {Json("x-1")})["payrollRunId"];
  const std::string copy = ok("reversePayrollRun", {Json(run), Json(posted_on(run))})["id"];
  const Json waiting = ok("getExit", {Json("x-1")});
  ASSERT_EQ(waiting["status"], "approved");
  ASSERT_EQ(waiting["payrollRunId"], copy);
  EXPECT_EQ(exit_warning(kFinalPayRecoveredApartCode), said) << "while the copy is a draft";
  record_run(copy);
  EXPECT_EQ(exit_warning(kFinalPayRecoveredApartCode), said) << "once the copy settles the exit";
}

// A write that would move what a settled final pay counted is refused with
// what to do, and nothing of it is kept: monthly 45,500.00, last day Mon 16
// Aug 2027, August's run recorded on 13 Aug and the final pay on 17 Aug; each
// write made on 20 Aug.
TEST_F(FinalPeriodTest, AWriteThatMovesASettledFinalPeriodIsRefusedWithWhatToDo) {
  struct Case {
    const char* what;
    const char* method;
    Json argument;
    std::string_view said;
  };
  const Json leave{
      {"employeeId", "e-1"},     {"typeId", "annual"},      {"startDate", "2027-08-10"},
      {"endDate", "2027-08-11"}, {"halfStart", false},      {"halfEnd", false},
      {"reason", "Family"},      {"attachmentId", nullptr}, {"expectedReturnDate", nullptr},
      {"overrideNote", "Agreed"}};
  const Case cases[] = {
      {"a pay change dated before the last month", "recordPayChange",
       Json{{"employeeId", "e-1"},
            {"effectiveDate", "2027-07-26"},
            {"basicPay", 50'600'00},
            {"recurringItems", Json::array()},
            {"note", "Review"}},
       kFinalPaySettled},
      {"leave added in the last month", "adjustLeave",
       Json{{"employeeId", "e-1"},
            {"typeId", "annual"},
            {"daysMilli", 3000},
            {"effectiveDate", "2027-08-10"},
            {"leaveYear", "2027"},
            {"note", "Carried days found"}},
       kFinalPaySettledLeave},
      {"annual leave recorded in the last month", "recordLeave", leave, kFinalPaySettledLeave},
      {"an advance lent in the last month", "recordSalaryAdvance",
       Json{{"employeeId", "e-1"},
            {"amount", 5'000'00},
            {"moneyAccountId", "1020"},
            {"date", "2027-08-10"},
            {"recoverPerRun", 5'000'00},
            {"note", "Fare"}},
       kFinalPaySettledAdvance},
      {"a holiday in the last month", "saveHoliday",
       Json{{"date", "2027-08-10"},
            {"name", "Founders' Day"},
            {"source", "manual"},
            {"archived", false}},
       kFinalPaySettledHoliday},
  };
  host->now = "2027-08-13T09:00:00.000Z";
  set_module("attendance", true);
  hire(PayFrequency::Monthly, 45'500'00);
  start_exit("2027-08-16");
  submit();
  approve();
  make_run(Json{{"period", "2027-08"},
                {"frequency", "monthly"},
                {"payDate", "2027-08-13"},
                {"kind", "regular"}});
  Json taken = leave;
  taken["startDate"] = "2027-08-02";
  taken["endDate"] = "2027-08-03";
  const std::string taken_id = ok("recordLeave", {taken})["id"];
  host->now = "2027-08-17T09:00:00.000Z";
  settle();
  host->now = "2027-08-20T09:00:00.000Z";
  const auto everything = [&] {
    return rows_text(
        "SELECT (SELECT count(*) FROM leave_ledger)||' '||(SELECT count(*) FROM "
        "employee_events)||' '||(SELECT count(*) FROM holidays)||' '||(SELECT count(*) FROM "
        "entries)");
  };
  const std::string before = everything();
  for (Case one : cases) {
    SCOPED_TRACE(one.what);
    if (one.argument.contains("moneyAccountId")) one.argument["moneyAccountId"] = account("1020");
    EXPECT_EQ(refusal(one.method, {one.argument}), "INVALID_INPUT: " + std::string(one.said));
    EXPECT_EQ(everything(), before) << "nothing kept";
  }
  EXPECT_EQ(refusal("cancelLeave", {Json{{"id", taken_id}, {"note", "Worked those days"}}}),
            "INVALID_INPUT: " + std::string(kFinalPaySettledLeave));
  EXPECT_EQ(everything(), before) << "nothing kept";
  // With no policy to wait for, the claim is approved as it is submitted.
  EXPECT_EQ(refusal("submitOvertime", {Json{{"employeeId", "e-1"},
                                            {"date", "2027-08-12"},
                                            {"hoursMilli", 3000},
                                            {"class", "weekday"},
                                            {"rateBps", 15'000},
                                            {"note", "Stocktake"}}}),
            "INVALID_INPUT: " + std::string(kFinalPaySettledOvertime));
  EXPECT_EQ(rows_text("SELECT count(*) FROM overtime_claims"), "0");
  EXPECT_EQ(paid().salary, 22'750'00) << "the last month's 11 of 22 days";
}

// Leave paid out before the exit is paid once, by the final pay when no
// regular run holds it: 3 days encashed on 1 Oct 2027, the exit approved on 4
// Oct (last day Fri 29 Oct), settled on 1 Nov with no October run.
TEST_F(FinalPeriodTest, LeavePaidOutBeforeTheExitIsPaidByTheFinalPayWhenNoRunHoldsIt) {
  host->now = "2027-10-01T09:00:00.000Z";
  hire(PayFrequency::Monthly, 45'500'00);
  const std::string encashed = ok("encashLeave", {Json{{"employeeId", "e-1"},
                                                       {"typeId", "annual"},
                                                       {"daysMilli", 3000},
                                                       {"effectiveDate", "2027-10-01"},
                                                       {"leaveYear", "2027"},
                                                       {"note", "School fees"}}})["id"];
  start_exit("2027-10-29");
  host->now = "2027-10-04T09:00:00.000Z";
  submit();
  approve();
  host->now = "2027-11-01T09:00:00.000Z";
  settle();
  const std::string key = "leave:" + encashed;
  EXPECT_EQ(rows_text("SELECT count(*) FROM payroll_lines l JOIN payroll_runs r ON r.id=l.run_id, "
                      "json_each(l.data_json,'$.input.items') i WHERE l.employee_id='e-1' AND "
                      "r.reversal_entry_id IS NULL AND r.status<>'discarded' AND "
                      "json_extract(i.value,'$.definition.id')=?",
                      {key}),
            "1")
      << "the 3 days paid out once";
}

// A settled exit says what its final period leaves apart as the facts stand,
// to a reader of pay only: monthly 45,500.00 to Mon 16 Aug 2027, August's run
// (11 of 22 days, 22,750.00) recorded on 13 Aug and the final pay on 17 Aug;
// August's run reversed on 31 Aug and its copy discarded leaves 22,750.00
// apart, which a fresh run of August pays.
TEST_F(FinalPeriodTest, ASettledExitSaysWhatItsFinalPeriodLeavesApartAsTheFactsStand) {
  host->now = "2027-08-13T09:00:00.000Z";
  hire(PayFrequency::Monthly, 45'500'00);
  start_exit("2027-08-16");
  submit();
  approve();
  const Json august{{"period", "2027-08"},
                    {"frequency", "monthly"},
                    {"payDate", "2027-08-13"},
                    {"kind", "regular"}};
  const std::string run = make_run(august);
  host->now = "2027-08-17T09:00:00.000Z";
  settle();
  EXPECT_EQ(exit_warning(kFinalPeriodLeftApartCode), "");
  host->now = "2027-08-31T09:00:00.000Z";
  const std::string copy = ok("reversePayrollRun", {Json(run), Json(posted_on(run))})["id"];
  ok("discardPayrollRun", {Json(copy), Json("Made again from the register")});
  EXPECT_EQ(exit_warning(kFinalPeriodLeftApartCode),
            "The final period's salary comes to 22,750.00 and the standing runs and final pay "
            "pay 0.00: make the reversed run again, or pay 22,750.00 apart.");
  hidden_without_pay_view(kFinalPeriodLeftApartCode);
  make_run(august);
  EXPECT_EQ(exit_warning(kFinalPeriodLeftApartCode), "");
  EXPECT_EQ(paid().salary, 22'750'00);
}

// What a settled exit shows of her statutory deductions is the standing final
// pay's own line, never a figure kept from an earlier one: monthly Wanjiru
// (45,500.00) leaves on Mon 16 Aug 2027; August's run of 13 Aug pays her
// 22,750.00 and the final pay of 17 Aug is taxed on the month with it. On 31
// Aug the final pay is reversed: while its copy is a draft no final pay
// stands and the exit says so rather than print one. August's run is then
// reversed and set aside, which the copy may not be recorded over; the copy
// set aside too, the final pay made again pays her August days as well and
// is taxed on a month with no other pay of hers. Once it is recorded, the
// final payslip and the P9 card are the new final pay's, deduction by
// deduction. By hand: the first final pay's gross is 113,925.00, with NSSF
// the 6,480.00 of the month's cap less the 1,365.00 August's run took,
// 5,115.00; SHIF 2.75% of the month, 3,758.56, less August's 625.63,
// 3,132.93; the levy 1.5%, 2,050.13 less 341.25, 1,708.88; PAYE on the
// month's 136,675.00 less NSSF, SHIF and levy, 32,099.24 less the 2,400.00
// relief, August's run having taken none, 29,699.24. Made again it pays the
// 22,750.00 as well, 136,675.00: NSSF 6,480.00, SHIF 3,758.56, levy
// 2,050.13, and the same month's PAYE.
TEST_F(FinalPeriodTest, ASettledExitsStatutoryDeductionsAreTheStandingFinalPays) {
  host->now = "2027-08-13T09:00:00.000Z";
  hire(PayFrequency::Monthly, 45'500'00);
  start_exit("2027-08-16");
  submit();
  approve();
  const std::string august = make_run(Json{{"period", "2027-08"},
                                           {"frequency", "monthly"},
                                           {"payDate", "2027-08-13"},
                                           {"kind", "regular"}});
  host->now = "2027-08-17T09:00:00.000Z";
  settle();
  const auto her_line = [&](const std::string& run) {
    return core::parse_json(rows_text(
        "SELECT data_json FROM payroll_lines WHERE run_id=? AND employee_id='e-1'", {run}));
  };
  const auto pdf = [](const Json& file) {
    std::string bytes;
    for (const Json& byte : file["bytes"]) bytes.push_back(static_cast<char>(byte.get<int>()));
    return bytes;
  };
  // The deductions a payslip prints of a line, each that is not nil.
  const auto deductions_of = [](const Json& line) {
    std::vector<std::string> out;
    const Json& result = line["result"];
    const std::pair<const char*, core::Amount> each[] = {
        {"PAYE", result["paye"].get<core::Amount>()},
        {"NSSF", result["nssf"]["employee"].get<core::Amount>()},
        {"SHIF", result["shif"].get<core::Amount>()},
        {"Housing levy", result["ahl"]["employee"].get<core::Amount>()}};
    for (const auto& [label, amount] : each) {
      if (amount != 0)
        out.push_back(std::string(label) + ": KSh " + core::format_amount_text(amount));
    }
    return out;
  };
  const auto printed_deductions = [&](std::string_view name) {
    const std::string slip =
        test_support::pdf_text(pdf(ok("exitSettlementFiles", {Json("x-1")})["payslip"]), name);
    std::vector<std::string> out;
    for (const char* label : {"PAYE: ", "NSSF: ", "SHIF: ", "Housing levy: "}) {
      const std::size_t at = slip.find(label);
      if (at != std::string::npos) out.push_back(slip.substr(at, slip.find('\n', at) - at));
    }
    return out;
  };
  const std::string first = ok("getExit", {Json("x-1")})["payrollRunId"];
  const Json first_line = her_line(first);
  ASSERT_FALSE(deductions_of(first_line).empty());
  EXPECT_EQ(printed_deductions("first"), deductions_of(first_line));
  EXPECT_EQ(deductions_of(first_line),
            (std::vector<std::string>{"PAYE: KSh 29,699.24", "NSSF: KSh 5,115.00",
                                      "SHIF: KSh 3,132.93", "Housing levy: KSh 1,708.88"}));

  host->now = "2027-08-31T09:00:00.000Z";
  const std::string copy = ok("reversePayrollRun", {Json(first), Json(posted_on(first))})["id"];
  const Json waiting = ok("getExit", {Json("x-1")});
  ASSERT_EQ(waiting["status"], "approved");
  ASSERT_EQ(waiting["payrollRunId"], copy);
  EXPECT_EQ(refusal("exitSettlementFiles", {Json("x-1")}),
            "INVALID_INPUT: Post final pay before downloading its payslip and P9")
      << "no final pay stands while its copy is a draft";
  const std::string august_copy =
      ok("reversePayrollRun", {Json(august), Json(posted_on(august))})["id"];
  ok("discardPayrollRun", {Json(august_copy), Json("Paid by the final pay")});
  EXPECT_EQ(refusal("approvePayrollRun", {Json(copy), Json{{"note", "As before"}}}),
            "INVALID_INPUT: Earlier pay changed after final pay was prepared. Reopen and prepare "
            "the exit again");
  ok("discardPayrollRun", {Json(copy), Json("Prepared again")});
  settle();
  const Json settled = ok("getExit", {Json("x-1")});
  const std::string again = settled["payrollRunId"];
  ASSERT_NE(again, copy);
  const Json again_line = her_line(again);
  ASSERT_NE(deductions_of(again_line), deductions_of(first_line))
      << "made again, the final pay is taxed on a month without August's run";
  EXPECT_EQ(printed_deductions("again"), deductions_of(again_line));
  EXPECT_EQ(deductions_of(again_line),
            (std::vector<std::string>{"PAYE: KSh 29,699.24", "NSSF: KSh 6,480.00",
                                      "SHIF: KSh 3,758.56", "Housing levy: KSh 2,050.13"}));
  const std::string card =
      test_support::pdf_text(pdf(ok("exitSettlementFiles", {Json("x-1")})["p9"]), "again-p9");
  EXPECT_NE(card.find("Month 08: gross KSh " +
                      core::format_amount_text(again_line["result"]["gross"].get<core::Amount>())),
            std::string::npos)
      << "the card's August is the copy alone:\n"
      << card;
  EXPECT_NE(card.find("PAYE KSh " +
                      core::format_amount_text(again_line["result"]["paye"].get<core::Amount>())),
            std::string::npos)
      << card;
}

// Her notice paid in lieu: monthly Wanjiru (45,500.00) gives notice on Mon 2
// Aug 2027 for a last day of Mon 16 Aug, 14 of the 28 days unserved, 14 ×
// 45,500.00 ÷ 30 = 21,233.33 frozen. A raise to 50,600.00 from 2 Aug made
// once her exit is approved moves it to 14 × 50,600.00 ÷ 30 = 23,613.33; the
// final pay pays the approved 21,233.33, and the settled exit says the
// 2,380.00 by itself, beside the salary and leave pay the raise moved.
TEST_F(FinalPeriodTest, NoticePayMovedBeforeSettlementIsSaidApartByItself) {
  host->now = "2027-08-13T09:00:00.000Z";
  hire(PayFrequency::Monthly, 45'500'00);
  start_exit("2027-08-16");
  exec("UPDATE exits SET notice_mode='paid_in_lieu',notice_given_on='2027-08-02' WHERE id='x-1'");
  submit();
  approve();
  ASSERT_EQ(ok("getExit", {Json("x-1")})["dues"]["noticePay"]["amount"], 21'233'33);
  ok("recordPayChange", {Json{{"employeeId", "e-1"},
                              {"effectiveDate", "2027-08-02"},
                              {"basicPay", 50'600'00},
                              {"recurringItems", Json::array()},
                              {"note", "Raise agreed in July"}}});
  const std::string item = "Notice pay, severance and service pay: pay 2,380.00 apart.";
  const std::string before = exit_warning(kDuesChangedCode);
  EXPECT_NE(before.find("Settling pays the approved figures. "), std::string::npos) << before;
  EXPECT_NE(before.find(item), std::string::npos) << before;
  host->now = "2027-08-17T09:00:00.000Z";
  settle();
  const std::string after = exit_warning(kDuesLeftApartCode);
  EXPECT_NE(after.find("Settled on the approved figures. "), std::string::npos) << after;
  EXPECT_NE(after.find(item), std::string::npos) << after;
  EXPECT_EQ(after.find("The other dues"), std::string::npos) << after;
  hidden_without_pay_view(kDuesLeftApartCode);
}

// Daily Wanjiru (1,480.00 a day, Monday to Saturday) leaves on Fri 26 Nov
// 2027. The week of 22 November, recorded before her exit, pays its six days,
// 8,880.00, one past the last day; her final pay nets it: 23 days to the last
// day, 34,040.00, less the 8,880.00, pays 25,160.00. That week reversed, its
// copy pays the 8,880.00 again and the final period is paid to the cent.
TEST_F(FinalPeriodTest, ACopyOfAWeekTheFinalPayNettedPaysItAgain) {
  host->now = "2027-12-02T09:00:00.000Z";
  hire(PayFrequency::Daily, 1'480'00);
  start_exit("2027-11-26");
  const std::string week = make_run(run_of("daily", "2027-11", "2027-11-22", "2027-11-28"));
  submit();
  approve();
  settle();
  EXPECT_EQ(paid().salary, 34'040'00);
  reverse_and_make_again(week);
  EXPECT_EQ(paid().salary, 34'040'00) << "the 8,880.00 paid again";
  EXPECT_EQ(exit_warning(kFinalPeriodLeftApartCode), "");
}

// Monthly Wanjiru (45,500.00) leaves on Mon 16 Aug 2027. July's run paid her
// 45,500.00 before a raise to 50,600.00 from Mon 26 Jul was recorded, which
// owes July's arrears: 5 of its 22 working days at 5,100.00 more, 25,500.00 ÷
// 22 = 1,159.09. No regular run of August follows her final pay, so it pays
// them with August's 11 of 22 days at 50,600.00, 25,300.00. A holiday saved
// on Wed 28 Jul after settlement leaves July worth (17 × 45,500.00 + 4 ×
// 50,600.00) ÷ 21 = 46,471.43, arrears of 971.43: the exit says to recover
// the 187.66 paid over apart, as no later line of hers will take it back.
// July's run made again pays 46,471.43 and takes the 1,159.09 back itself.
TEST_F(FinalPeriodTest, ArrearsOfAMonthBeforeTheFinalPeriodArePaidOnceByTheFinalPay) {
  host->now = "2027-08-17T09:00:00.000Z";
  hire(PayFrequency::Monthly, 45'500'00);
  record_event("e-1", EventKind::Hire, "2025-01-01", "{\"basicPay\":4550000}");
  const std::string july = make_run(july_2027_paid_on_the_20th());
  ok("recordPayChange", {Json{{"employeeId", "e-1"},
                              {"effectiveDate", "2027-07-26"},
                              {"basicPay", 50'600'00},
                              {"recurringItems", Json::array()},
                              {"note", "Review"}}});
  start_exit("2027-08-16");
  submit();
  approve();
  settle();
  EXPECT_EQ(paid().arrears, 1'159'09);
  EXPECT_EQ(paid().salary, 45'500'00 + 25'300'00);
  EXPECT_EQ(exit_warning(kDuesLeftApartCode), "");
  ok("saveHoliday", {Json{{"date", "2027-07-28"},
                          {"name", "Founders' Day"},
                          {"source", "company"},
                          {"archived", false}}});
  EXPECT_EQ(exit_warning(kDuesLeftApartCode),
            "The standing runs and final pay pay 187.66 of pay arrears that the months before the "
            "final period no longer owe: recover 187.66 apart.");
  hidden_without_pay_view(kDuesLeftApartCode);
  const std::string copy = ok("reversePayrollRun", {Json(july), Json(posted_on(july))})["id"];
  ok("discardPayrollRun", {Json(copy), Json("Made again from the register")});
  make_run(july_2027_paid_on_the_20th());
  EXPECT_EQ(paid().salary, 46'471'43 + 25'300'00);
  EXPECT_EQ(paid().arrears, 0) << "July's run takes back what the final pay paid of its days";
  EXPECT_EQ(exit_warning(kDuesLeftApartCode), "");
}

// Monthly Wanjiru (45,500.00 and a house allowance of 4,550.00) leaves on Mon
// 16 Aug 2027, owed 11 of August's 22 working days of each, by the day as her
// basic pay: 22,750.00 and 2,275.00. Settled with only July's run standing,
// the final pay pays the allowance's 2,275.00; an August run made once her
// exit is approved pays it to the last day, and the final pay none of it. One
// made before her exit paid it whole, 2,275.00 past the last day, which the
// final pay takes back as it takes back salary paid ahead. The run made after
// approval reversed since, the 2,275.00 it paid is said apart until it is made
// again.
TEST_F(FinalPeriodTest, ALeaversHouseAllowanceIsPaidByTheDayToTheLastDayOnce) {
  house_allowance_is_paid_once(
      august_2027_house(2'275'00),
      {{"final pay after July", LastPeriod::None, 0, 2'275'00},
       {"August's run after approval", LastPeriod::AfterApproval, 2'275'00, 0},
       {"August's run before the exit", LastPeriod::BeforeTheExit, 4'550'00, -2'275'00}});
}

// Weekly Wanjiru (10,500.00 and a house allowance of 1,500.00 a week, Monday
// to Friday) leaves on Wed 17 Nov 2027: her weeks of 1-7 and 8-14 Nov owe the
// allowance whole, and 15-21 Nov 3 of its 5 days, 900.00: 3,900.00 in all.
// With no run of her last week the final pay pays the 900.00; a run of it
// made once her exit is approved pays them itself; one made before her exit
// paid the week whole, and the final pay takes the 600.00 past the last day
// back.
TEST_F(FinalPeriodTest, AWeeklyLeaversHouseAllowanceIsPaidByTheDayToTheLastDayOnce) {
  house_allowance_is_paid_once(
      november_2027_house(PayFrequency::Weekly, 10'500'00, 1'500'00, 3'900'00),
      {{"no run of her last week", LastPeriod::None, 0, 900'00},
       {"her last week run after approval", LastPeriod::AfterApproval, 900'00, 0},
       {"her last week run before the exit", LastPeriod::BeforeTheExit, 1'500'00, -600'00}});
}

// Daily Wanjiru (1,480.00 a day and a house allowance of 600.00 a run, each
// run a week of six counted days, Monday to Saturday) leaves on Wed 17 Nov
// 2027: her runs of 1-7 and 8-14 Nov owe the allowance whole, and 15-21 Nov 3
// of its 6 days, 300.00: 1,500.00 in all, paid once as the weekly leaver's is.
TEST_F(FinalPeriodTest, ADailyLeaversHouseAllowanceIsPaidByTheDayToTheLastDayOnce) {
  house_allowance_is_paid_once(
      november_2027_house(PayFrequency::Daily, 1'480'00, 600'00, 1'500'00),
      {{"no run of her last week", LastPeriod::None, 0, 300'00},
       {"her last week run after approval", LastPeriod::AfterApproval, 300'00, 0},
       {"her last week run before the exit", LastPeriod::BeforeTheExit, 600'00, -300'00}});
}

// An allowance raised inside the last pay period is owed by the day at the
// amount in force on each day, as a raise of basic pay is, where it was owed
// for the whole period at the raised amount.
// Monthly Wanjiru (45,500.00, house 4,550.00) has the allowance raised to
// 6,600.00 from Mon 9 Aug 2027 and leaves on Mon 16 Aug: of August's 22
// working days 2-6 Aug at 4,550.00 and 9-13 and 16 Aug at 6,600.00, (5 x
// 4,550.00 + 6 x 6,600.00) / 22 = 62,350.00 / 22 = 2,834.09, where it was
// 11/22 x 6,600.00 = 3,300.00. An August run made before her exit paid
// 6,600.00 whole, and the final pay takes back 3,765.91.
// Weekly Wanjiru (10,500.00, house 1,500.00 a week) has it raised to 2,000.00
// from Tue 16 Nov 2027 and leaves on Wed 17 Nov: her last week owes (1,500.00
// + 2 x 2,000.00) / 5 = 1,100.00, where it was 3/5 x 2,000.00 = 1,200.00:
// 1,500.00 + 1,500.00 + 1,100.00 = 4,100.00 in all. A run of that week made
// before her exit paid 2,000.00, and the final pay takes back 900.00.
// Daily Wanjiru (1,480.00, house 600.00 a run of six days) has it raised to
// 900.00 from Tue 16 Nov: (600.00 + 2 x 900.00) / 6 = 400.00 of her last run,
// where it was 3/6 x 900.00 = 450.00; a run made before her exit paid 900.00.
TEST_F(FinalPeriodTest, AnAllowanceRaisedInsideTheLastPeriodIsOwedByTheDayAtEachDaysAmount) {
  HousePay monthly = august_2027_house(2'834'09);
  monthly.change = std::pair{"2027-08-09", 6'600'00};
  house_allowance_is_paid_once(
      monthly, {{"final pay after July", LastPeriod::None, 0, 2'834'09},
                {"August's run after approval", LastPeriod::AfterApproval, 2'834'09, 0},
                {"August's run before the exit", LastPeriod::BeforeTheExit, 6'600'00, -3'765'91}});
  HousePay weekly = november_2027_house(PayFrequency::Weekly, 10'500'00, 1'500'00, 4'100'00);
  weekly.change = std::pair{"2027-11-16", 2'000'00};
  house_allowance_is_paid_once(
      weekly,
      {{"no run of her last week", LastPeriod::None, 0, 1'100'00},
       {"her last week run after approval", LastPeriod::AfterApproval, 1'100'00, 0},
       {"her last week run before the exit", LastPeriod::BeforeTheExit, 2'000'00, -900'00}});
  HousePay daily = november_2027_house(PayFrequency::Daily, 1'480'00, 600'00, 1'600'00);
  daily.change = std::pair{"2027-11-16", 900'00};
  house_allowance_is_paid_once(
      daily, {{"no run of her last week", LastPeriod::None, 0, 400'00},
              {"her last week run after approval", LastPeriod::AfterApproval, 400'00, 0},
              {"her last week run before the exit", LastPeriod::BeforeTheExit, 900'00, -500'00}});
}

// A final pay placed in a regular weekly draft whose week reaches back
// before the final period pays the allowance of those earlier days, once, as
// the week's line would: each day at the amount in force on it. Weekly
// Wanjiru (10,500.00, house 1,500.00 a week, Monday to Friday) leaves on Thu
// 2 Dec 2027; the week of 22-28 Nov is paid, and the draft of 29 Nov-5 Dec,
// filed under December, holds her line, made before her exit or once it is
// approved. Of the draft's 5 working days 29-30 Nov come before the final
// period and 1-2 Dec in it:
// - the allowance as it stands: 2/5 x 1,500.00 = 600.00 each, 1,200.00;
// - raised to 2,000.00 from Tue 30 Nov: (1,500.00 + 2,000.00) / 5 = 700.00
//   and 2 x 2,000.00 / 5 = 800.00, 1,500.00;
// - taken off her record from Wed 1 Dec: 2 x 1,500.00 / 5 = 600.00 and
//   nothing, 600.00, which a draft made before her exit never carried.
TEST_F(FinalPeriodTest, AFinalPayInAWeeklyDraftReachingBackPaysTheEarlierDaysAllowanceOnce) {
  struct Case {
    const char* name;
    bool draft_before_exit;
    std::optional<core::Amount> house_from;  // the allowance from its day on, none for off
    const char* day;                         // of the change, none for no change
    core::Amount final_line;                 // the allowance on the final pay's line
  };
  const Case cases[] = {
      {"as it stands, draft after approval", false, 1'500'00, nullptr, 1'200'00},
      {"as it stands, draft before the exit", true, 1'500'00, nullptr, 1'200'00},
      {"raised on 30 Nov, draft after approval", false, 2'000'00, "2027-11-30", 1'500'00},
      {"raised on 30 Nov, draft before the exit", true, 2'000'00, "2027-11-30", 1'500'00},
      {"off from 1 Dec, draft after approval", false, std::nullopt, "2027-12-01", 600'00},
      {"off from 1 Dec, draft before the exit", true, std::nullopt, "2027-12-01", 600'00},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    host->now = "2027-12-06T09:00:00.000Z";
    hire_with_house_allowance(10'500'00, 1'500'00, PayFrequency::Weekly);
    if (c.day != nullptr) {
      record_event("e-1", EventKind::Hire, "2025-01-01",
                   "{\"basicPay\":1050000,\"recurringItems\":[" +
                       test_support::house_allowance(1'500'00).dump() + "]}");
      Json recurring = Json::array();
      if (c.house_from) recurring.push_back(test_support::house_allowance(*c.house_from));
      ok("recordPayChange",
         {test_support::pay_change("e-1", c.day, 10'500'00, recurring, "Rent review")});
    }
    make_run(run_of("weekly", "2027-11", "2027-11-22", "2027-11-28"));
    const Json draft = run_of("weekly", "2027-12", "2027-11-29", "2027-12-05");
    std::string draft_id;
    if (c.draft_before_exit) draft_id = ok("createPayrollRun", {draft})["id"];
    start_exit("2027-12-02");
    submit();
    approve();
    if (!c.draft_before_exit) draft_id = ok("createPayrollRun", {draft})["id"];
    settle();
    EXPECT_EQ(rows_text("SELECT payroll_run_id FROM exits WHERE id='x-1'"), draft_id);
    EXPECT_EQ(house_on_her_line(draft_id), c.final_line);
    EXPECT_EQ(paid().house, 1'500'00 + c.final_line) << "the week before, and the draft's days";
    EXPECT_EQ(exit_warning(kDuesLeftApartCode), "");
  }
}

// Weekly Wanjiru (10,500.00 and a house allowance of 1,500.00 a week, Monday
// to Friday) leaves on Fri 3 Dec 2027. Her week of 29 Nov to 5 Dec, recorded
// before her exit, paid the allowance whole, 1,500.00: 900.00 of it for 1-3
// December, her final period's days. Her allowance raised to 3,000.00 from
// 29 Nov since, those days owe 3/5 x 3,000.00 = 1,800.00, and the final pay
// pays the other 900.00: the week's days before December are worth what the
// line paid them at, not the raised allowance.
TEST_F(FinalPeriodTest, AWeekReachingBackPastTheFinalPeriodKeepsItsEarlierDaysAllowanceAsPaid) {
  host->now = "2027-12-06T09:00:00.000Z";
  hire_with_house_allowance(10'500'00, 1'500'00, PayFrequency::Weekly);
  record_event("e-1", EventKind::Hire, "2025-01-01",
               Json{{"basicPay", 10'500'00},
                    {"recurringItems", Json::array({test_support::house_allowance(1'500'00)})}}
                   .dump());
  const std::string week = make_run(run_of("weekly", "2027-11", "2027-11-29", "2027-12-05"));
  EXPECT_EQ(house_on_her_line(week), 1'500'00);
  ok("recordPayChange",
     {Json{{"employeeId", "e-1"},
           {"effectiveDate", "2027-11-29"},
           {"basicPay", 10'500'00},
           {"recurringItems", Json::array({test_support::house_allowance(3'000'00)})},
           {"note", "Housing reviewed"}}});
  start_exit("2027-12-03");
  submit();
  approve();
  settle();
  EXPECT_EQ(house_on_her_line(rows_text("SELECT payroll_run_id FROM exits WHERE id='x-1'")),
            900'00);
  EXPECT_EQ(exit_warning(kDuesLeftApartCode), "");
}

// An allowance paid ahead is taken back as salary paid ahead is, and what the
// final pay cannot hold is recovered apart with words. Monthly Wanjiru
// (45,500.00 and a house allowance of 4,550.00), no leave to pay, has all of
// July 2027 paid on 20 Jul and leaves on Wed 21 Jul: 15 of July's 22 working
// days, 31,022.73 of salary and 3,102.27 of the allowance, so 14,477.27 and
// 1,447.73 were paid ahead. The final pay has nothing to take them from: its
// line says "The final pay could take back none of the 1,447.73 of House
// allowance paid ahead: recover 1,447.73 from Wanjiru apart.", and once it
// settles the exit, the final period's account says both apart, once each.
TEST_F(FinalPeriodTest, AnAllowancePaidAheadTheFinalPayCannotHoldIsRecoveredApart) {
  exec("UPDATE leave_types SET entitlement_milli=0");
  host->now = "2027-07-20T09:00:00.000Z";
  hire_with_house_allowance(45'500'00, 4'550'00);
  make_run(july_2027_paid_on_the_20th());
  start_exit("2027-07-21");
  submit();
  approve();
  host->now = "2027-07-22T09:00:00.000Z";
  const std::string final_run =
      ok("settleExit", {Json{{"id", "x-1"}, {"note", "Final pay as agreed"}}})["payrollRunId"];
  const Json line = core::parse_json(rows_text(
      "SELECT data_json FROM payroll_lines WHERE run_id=? AND employee_id='e-1'", {final_run}));
  std::string names;
  for (const Json& item : line["input"]["items"]) {
    if (item["definition"]["kind"] == "deduction") {
      names += item["definition"]["name"].get<std::string>() + ";";
    }
  }
  EXPECT_EQ(names,
            "Salary already paid above final entitlement;House allowance already paid above "
            "final entitlement;");
  EXPECT_EQ(house_on_her_line(final_run), 0) << "nothing to take it from";
  const std::string said =
      "The final pay could take back none of the 1,447.73 of House "
      "allowance paid ahead: recover 1,447.73 from Wanjiru apart.";
  const std::vector<std::string> warnings = line["warnings"];
  EXPECT_NE(std::find(warnings.begin(), warnings.end(), said), warnings.end());
  EXPECT_NE(exit_warning(kFinalPayRecoveredApartCode).find(said), std::string::npos)
      << "said by the exit waiting on its final pay";
  record_run(final_run);
  ASSERT_EQ(rows_text("SELECT status FROM exits WHERE id='x-1'"), "settled");
  EXPECT_EQ(exit_warning(kFinalPayRecoveredApartCode), "") << "said once, by the account";
  EXPECT_EQ(exit_warning(kFinalPeriodLeftApartCode),
            "The final period's salary comes to 31,022.73 and the standing runs and final pay "
            "pay 45,500.00: recover 14,477.27 apart.");
  EXPECT_EQ(exit_warning(kDuesLeftApartCode),
            "House allowance to the last day comes to 3,102.27 and the standing runs and final "
            "pay pay 4,550.00: recover 1,447.73 apart.");
  hidden_without_pay_view(kDuesLeftApartCode);
}

// Leave overpaid and overtime unpaid of equal amounts are each said apart.
// Monthly Wanjiru (45,500.00) leaves on Thu 19 Aug 2027. Once her exit is
// approved she takes the last day as leave, one day fewer paid out at
// 45,500.00 × 12 ÷ 260 = 2,100.00, and 6 hours of July's overtime at time and
// a half are approved, 6 × 45,500.00 × 12 ÷ 52 ÷ 45 × 1.5 = 2,100.00, which no
// final pay holds. The gross is the one frozen; each item is said by itself.
TEST_F(FinalPeriodTest, ASettledExitSaysEachItemItLeavesApartByItself) {
  host->now = "2027-09-02T09:00:00.000Z";
  set_module("attendance", true);
  hire(PayFrequency::Monthly, 45'500'00);
  start_exit("2027-08-19");
  submit();
  approve();
  ok("recordLeave", {leave_day("2027-08-19")});
  ok("submitOvertime", {overtime_at_time_and_a_half("2027-07-06", 6'000)});
  settle();
  const std::string gross =
      core::format_amount_text(ok("getExit", {Json("x-1")})["dues"]["gross"].get<core::Amount>());
  EXPECT_EQ(exit_warning(kDuesLeftApartCode),
            "The items of the final dues had moved at settlement, within the " + gross +
                " gross frozen at submission. Settled on the approved figures. Overtime: pay "
                "2,100.00 apart. Leave pay: recover 2,100.00 apart.");
  hidden_without_pay_view(kDuesLeftApartCode);
}

// What a settlement over unchanged dues leaves apart since is said in one
// warning, item by item. Monthly Wanjiru (45,500.00) has two pairs of
// overalls (3,000.00) issued on 1 June and 6 hours of June's overtime at time
// and a half (2,100.00, as above) taken by June's run, recorded before her
// exit; she leaves on Thu 15 Jul 2027 and is settled. June's run reversed
// since, with its copy not yet recorded, no standing run takes either.
TEST_F(FinalPeriodTest, WhatASettledExitLeavesApartSinceIsSaidInOneWarning) {
  host->now = "2027-07-20T09:00:00.000Z";
  set_module("attendance", true);
  hire(PayFrequency::Monthly, 45'500'00);
  issue_overalls("2027-06-01", 2);
  ok("submitOvertime", {overtime_at_time_and_a_half("2027-06-07", 6'000)});
  const std::string june = make_run(Json{{"period", "2027-06"},
                                         {"frequency", "monthly"},
                                         {"payDate", "2027-06-30"},
                                         {"kind", "regular"}});
  start_exit("2027-07-15");
  submit();
  approve();
  settle();
  EXPECT_EQ(exit_warning(kDuesLeftApartCode), "");
  ok("reversePayrollRun", {Json(june), Json("2027-07-20")});
  std::vector<std::string> said;
  const Json exit = ok("getExit", {Json("x-1")});
  for (const Json& warning : exit["warnings"]) {
    if (warning["code"] == kDuesLeftApartCode) said.push_back(warning["text"]);
  }
  EXPECT_EQ(said, std::vector<std::string>{
                      "Stock from a staff request of 3,000.00 is taken back by no standing run or "
                      "final pay: recover 3,000.00 apart. Approved overtime of 2,100.00 to the "
                      "last day is paid by no standing run or final pay: pay 2,100.00 apart."});
  hidden_without_pay_view(kDuesLeftApartCode);
}

// A line that pays nothing takes nothing back: daily Wanjiru, marked absent
// all of 6-12 July, is paid nothing that week and her advance waits for the
// final pay, which takes what the crossing week left.
TEST_F(FinalPeriodTest, ALineThatPaysNothingRecoversNothing) {
  hire(PayFrequency::Daily, 1'500'00);
  exec(R"(WITH RECURSIVE d(x) AS (SELECT '2026-06-29' UNION ALL
            SELECT date(x,'+1 day') FROM d WHERE x<'2026-07-12')
          INSERT INTO attendance_days(id,employee_id,date,status,source,note,recorded_by,
                                      updated_at)
          SELECT 'a-'||x,'e-1',x,CASE WHEN x<'2026-07-06' THEN 'present' ELSE 'absent' END,
          'sheet','','device-owner','2026-07-16T00:00:00Z' FROM d WHERE strftime('%w',x)<>'0')");
  lend_advance();
  make_run(run_of("daily", "2026-06", "2026-06-29", "2026-07-05"));
  const std::string absent = make_run(run_of("daily", "2026-07", "2026-07-06", "2026-07-12"));
  EXPECT_EQ(rows_text("SELECT json_extract(data_json,'$.basicAmount')||' '||"
                      "instr(data_json,'\"treatment\":\"advance\"') FROM payroll_lines WHERE "
                      "run_id=? AND employee_id='e-1'",
                      {absent}),
            "0 0");
  start_exit("2026-07-15");
  submit();
  approve();
  settle();
  const Paid total = paid();
  EXPECT_EQ(total.salary, 6 * 1'500'00 + 3 * 1'500'00)
      << "the crossing week's 6 days and 13-15 Jul";
  EXPECT_EQ(total.advance, kAdvance);
  EXPECT_EQ(total.lowest_net, 0);
}

// A final pay its recoveries take whole is recorded, settles the exit and
// posts only what moves: monthly 45,500.00, all of July 2027 paid on 20 Jul,
// last day Wed 21 Jul (15 of July's 22 working days, 31,022.73), so
// 14,477.27 was paid ahead. With no leave to pay, every amount of the final
// pay is nil and the journal gets no entry; with June's 1.75 days of leave
// (21 a year) at 45,500.00 x 12 / 260 = 2,100.00 a day (3,675.00), the
// claw-back takes the leave pay in the same salaries account, which nets to
// nil again. Either way the rest is said to be recovered apart, and the final
// pay reversed opens the exit again, posting nothing either.
TEST_F(FinalPeriodTest, AFinalPayOfNilIsRecordedAndPostsOnlyWhatMoves) {
  constexpr core::Amount kAhead = 45'500'00 - 31'022'73;
  struct Case {
    const char* what;
    std::int64_t entitlement_milli;  // a year's annual leave, accrued monthly
    core::Amount leave_pay;
  };
  const Case cases[] = {
      {"no leave to pay", 0, 0},
      {"June's 1.75 days of leave", 21'000, 3'675'00},
  };
  for (const Case& one : cases) {
    SCOPED_TRACE(one.what);
    TearDown();
    SetUp();
    exec("UPDATE leave_types SET entitlement_milli=" + std::to_string(one.entitlement_milli));
    host->now = "2027-07-20T09:00:00.000Z";
    hire(PayFrequency::Monthly, 45'500'00, "2027-06-01");
    make_run(july_2027_paid_on_the_20th());
    start_exit("2027-07-21");
    submit();
    approve();
    const std::string entries_before = rows_text("SELECT count(*) FROM entries");
    host->now = "2027-07-22T09:00:00.000Z";
    settle();
    const std::string final_run = rows_text("SELECT payroll_run_id FROM exits WHERE id='x-1'");
    const Json run = ok("payrollRun", {Json(final_run)});
    EXPECT_EQ(run["status"], "paid") << "nothing is left to pay her";
    EXPECT_TRUE(run["entryId"].is_null());
    EXPECT_EQ(rows_text("SELECT count(*) FROM entries"), entries_before) << "nothing posted";
    Json line;
    for (const Json& candidate : run["lines"]) {
      if (candidate["employee"]["id"] == "e-1") line = candidate;
    }
    ASSERT_TRUE(line.is_object()) << "the final pay stands with her line";
    EXPECT_EQ(line["result"]["netPay"], 0);
    EXPECT_EQ(line["result"]["gross"], 0);
    core::Amount leave = 0;
    core::Amount clawed = -1;
    for (std::size_t i = 0; i < line["input"]["items"].size(); ++i) {
      const Json& definition = line["input"]["items"][i]["definition"];
      const core::Amount amount = line["itemAmounts"][i].get<core::Amount>();
      if (definition["id"] == "exit:x-1:leave_pay") leave = amount;
      if (definition["id"] == "exit:x-1:salary") {
        EXPECT_EQ(definition["name"], "Salary already paid above final entitlement");
        clawed = amount;
      }
    }
    EXPECT_EQ(leave, one.leave_pay);
    EXPECT_EQ(clawed, one.leave_pay) << "the claw-back takes what the final pay pays";
    // Said once, by the final period's account: the final pay's own word of
    // what it could not take back would count the same shillings again.
    EXPECT_EQ(exit_warning(kFinalPayRecoveredApartCode), "");
    EXPECT_EQ(exit_warning(kFinalPeriodLeftApartCode),
              "The final period's salary comes to 31,022.73 and the standing runs and final pay "
              "pay " +
                  core::format_amount_text(45'500'00 - one.leave_pay) + ": recover " +
                  core::format_amount_text(kAhead - one.leave_pay) + " apart.");
    const std::string copy = ok("reversePayrollRun", {Json(final_run), run["postingDate"]})["id"];
    EXPECT_EQ(rows_text("SELECT status FROM exits WHERE id='x-1'"), "approved");
    EXPECT_EQ(rows_text("SELECT count(*) FROM entries"), entries_before) << "nothing to undo";
    record_run(copy);
    EXPECT_EQ(rows_text("SELECT status FROM exits WHERE id='x-1'"), "settled")
        << "the copy settles the exit again";
    EXPECT_EQ(rows_text("SELECT count(*) FROM entries"), entries_before);
  }
}

// An asset the leaver keeps is sold to her by her final pay, never a payable
// to nobody: a laptop of 6,000.00 (no depreciation run) in Wanjiru's hands,
// monthly 45,500.00, with June 2027's 1.75 days of leave (3,675.00). The sale
// takes it off the register at 6,000.00 owed by her in staff advances, which
// the final pay's recovery credits: leaving Wed 21 Jul with no July run, the
// final pay nets far above 6,000.00 and clears it whole; leaving Fri 30 Jul
// with all of July paid on 20 Jul, it pays only the leave, and what its net
// covers (T) is taken, 6,000.00 - T staying owed in staff advances and said
// to be recovered apart. The final pay reversed brings the laptop back and
// clears the debt.
TEST_F(FinalPeriodTest, AnAssetTheFinalPayRecoversIsSoldToTheLeaver) {
  struct Case {
    const char* what;
    const char* last_day;
    bool july_paid;
  };
  const Case cases[] = {
      {"the final pay covers it", "2027-07-21", false},
      {"the final pay covers part of it", "2027-07-30", true},
  };
  for (const Case& one : cases) {
    SCOPED_TRACE(one.what);
    TearDown();
    SetUp();
    host->now = "2027-07-20T09:00:00.000Z";
    hire(PayFrequency::Monthly, 45'500'00, "2027-06-01");
    const std::string laptop = asset_held_by("e-1", 6'000'00, "2027-06-01");
    const std::string tag = rows_text("SELECT tag FROM assets WHERE id=?", {laptop});
    if (one.july_paid) {
      make_run(july_2027_paid_on_the_20th());
    }
    start_exit(one.last_day);
    exec(
        "UPDATE exits SET clearance_json=json_array(json_object('id','c-1','title','Hand over "
        "asset " +
        tag + "','source','asset:" + laptop +
        "','status','open','amount',NULL,'note','')) WHERE id='x-1'");
    submit();
    approve();
    host->now = "2027-07-31T09:00:00.000Z";
    settle();
    const std::string final_run = rows_text("SELECT payroll_run_id FROM exits WHERE id='x-1'");
    const Json line = core::parse_json(rows_text(
        "SELECT data_json FROM payroll_lines WHERE run_id=? AND employee_id='e-1'", {final_run}));
    core::Amount taken = -1;
    std::string credited;
    for (std::size_t i = 0; i < line["input"]["items"].size(); ++i) {
      const Json& definition = line["input"]["items"][i]["definition"];
      if (definition["id"] == "exit:x-1:recovery:asset:" + laptop) {
        taken = line["itemAmounts"][i].get<core::Amount>();
        credited = definition["accountId"].get<std::string>();
      }
    }
    ASSERT_GE(taken, 0);
    EXPECT_EQ(rows_text("SELECT role FROM accounts WHERE id=?", {credited}), "staffLoans");
    const auto balance = [&](const std::string& account_id) {
      return rows_text("SELECT COALESCE(SUM(amount),0) FROM entry_lines WHERE account_id=?",
                       {account_id});
    };
    const auto role_balance = [&](const char* role) {
      return rows_text(
          "SELECT COALESCE(SUM(l.amount),0) FROM entry_lines l JOIN accounts a ON "
          "a.id=l.account_id WHERE a.role=?",
          {std::string(role)});
    };
    const auto register_status = [&] {
      const Json at{{"asAt", "2027-08-31"}, {"classId", nullptr}, {"branch", nullptr}};
      for (const Json& row : ok("assetRegister", {at})) {
        if (row["asset"]["id"] == laptop) return row["status"].get<std::string>();
      }
      return std::string("absent");
    };
    const auto clearance = [&] {
      const Json exit = ok("getExit", {Json("x-1")});
      return exit["clearance"][0]["status"].get<std::string>() + ": " +
             exit["clearance"][0]["note"].get<std::string>();
    };
    EXPECT_EQ(line["result"]["netPay"].get<core::Amount>() >= 0, true);
    if (one.july_paid) {
      EXPECT_EQ(line["result"]["netPay"], 0) << "all the leave pay nets is taken back";
      ASSERT_LT(taken, 6'000'00);
      EXPECT_EQ(exit_warning(kFinalPayRecoveredApartCode),
                "The final pay could take back only " + core::format_amount_text(taken) +
                    " of the 6,000.00 of Asset " + tag + " Laptop: recover " +
                    core::format_amount_text(6'000'00 - taken) + " from Wanjiru apart.");
    } else {
      EXPECT_EQ(taken, 6'000'00);
      EXPECT_EQ(exit_warning(kFinalPayRecoveredApartCode), "");
    }
    EXPECT_EQ(balance(credited), std::to_string(6'000'00 - taken))
        << "sold for 6,000.00, less what the final pay took: what she owes apart";
    EXPECT_EQ(balance(account("1500")), "0") << "the laptop's cost leaves the books";
    EXPECT_EQ(balance(account("4900")), "0") << "sold at what it carries: no gain or loss";
    EXPECT_EQ(role_balance("voluntaryDeductionsPayable"), "0") << "a payable to nobody";
    EXPECT_EQ(register_status(), "disposed");
    EXPECT_EQ(clearance(), "done: Sold to the leaver for 6,000.00, recovered from the final pay");

    host->now = "2027-08-02T09:00:00.000Z";
    ok("reversePayrollRun", {Json(final_run), ok("payrollRun", {Json(final_run)})["postingDate"]});
    EXPECT_EQ(rows_text("SELECT status FROM exits WHERE id='x-1'"), "approved");
    EXPECT_EQ(register_status(), "active") << "the sale is taken back with the final pay";
    EXPECT_EQ(balance(credited), "0");
    EXPECT_EQ(balance(account("1500")), "600000");
    EXPECT_EQ(clearance(), "open: ");
  }
}

// Two pairs of overalls (3,000.00) issued to Wanjiru on 1 June are frozen
// into her exit's dues as a recovery; June's run, recorded after the freeze,
// deducts them. Her final pay is then recorded without deducting them again,
// and the exit says nothing of them to recover or pay apart.
TEST_F(FinalPeriodTest, StockARunDeductedSinceTheFreezeIsNotRecoveredAgain) {
  hire(PayFrequency::Monthly, 45'000'00);
  issue_overalls("2026-06-01", 2);
  start_exit("2026-07-15");
  submit();
  approve();
  make_run(Json{{"period", "2026-06"},
                {"frequency", "monthly"},
                {"payDate", "2026-06-30"},
                {"kind", "regular"}});
  settle();
  EXPECT_EQ(paid().request, 2 * test_support::kOverallsCost) << "deducted once, by June's run";
  EXPECT_EQ(exit_warning(kDuesLeftApartCode), "");
  EXPECT_EQ(exit_warning(kFinalPayRecoveredApartCode), "");
}

// Weekly Wanjiru's crossing week, drafted before her final pay, plans 5,000.00
// of her advance; the final pay takes all she still owes, and the week,
// refreshed, pays 29 and 30 June and recovers nothing. The recovery put back
// by hand is refused at recording, said as what it is, until taken out again.
TEST_F(FinalPeriodTest, ARecoveryTheFinalPayTookIsNotTakenAgain) {
  hire(PayFrequency::Weekly, 10'000'00);
  lend_advance();
  start_exit("2026-07-15");
  submit();
  approve();
  const std::string crossing =
      ok("createPayrollRun", {run_of("weekly", "2026-06", "2026-06-29", "2026-07-05")})["id"];
  const auto her_line = [&] {
    const Json run = ok("payrollRun", {Json(crossing)});
    for (const Json& line : run["lines"]) {
      if (line["employee"]["id"] == "e-1") return line;
    }
    return Json();
  };
  Json planned;
  const Json drafted = her_line();
  for (const Json& item : drafted["input"]["items"]) {
    if (item["definition"]["treatment"] == "advance") planned = item;
  }
  ASSERT_EQ(planned["rate"], 5'000'00);
  settle();
  ok("refreshPayrollHr", {Json(crossing)});
  Json line = her_line();
  EXPECT_EQ(line["basicAmount"], 4'000'00) << "29 and 30 June";
  Json input = line["input"];
  for (const Json& item : input["items"]) EXPECT_NE(item["definition"]["treatment"], "advance");
  input["items"].push_back(planned);
  input["hrNote"] = "Recover as planned";
  ok("updatePayrollLine", {line["id"], input});
  EXPECT_EQ(refusal("approvePayrollRun", {Json(crossing), Json{{"note", "As planned"}}}),
            "INVALID_INPUT: Wanjiru" + std::string(kAdvanceRecoveredElsewhere));
  ok("updatePayrollLine", {line["id"], line["input"]});
  record_run(crossing);
  const Paid total = paid();
  EXPECT_EQ(total.advance, kAdvance);
  EXPECT_EQ(total.lowest_net, 0);
}

// A daily leaver's final pay counts her marks period by period, as her runs
// do: last day Wed 11 Mar 2026 at 1,500.00 a day, the run of 2-8 March
// recorded. A period with marks pays the days marked worked; one without pays
// the days a daily run counts.
TEST_F(FinalPeriodTest, ADailyLeaversMarksArePaidPeriodByPeriod) {
  struct Case {
    const char* what;
    std::vector<const char*> marked;  // present
    core::Amount run;                 // the run of 2-8 March
    core::Amount final_salary;        // the final pay's salary
  };
  const Case cases[] = {
      // The run has no marks: its 6 days; 9-11 March, marked: 3 days.
      {"marks on 9-11 March only", {"2026-03-09", "2026-03-10", "2026-03-11"}, 9'000'00, 4'500'00},
      // The run pays the 4 days marked; 9-11 March, unmarked: the 3 days a run counts.
      {"marks on 2-5 March only",
       {"2026-03-02", "2026-03-03", "2026-03-04", "2026-03-05"},
       6'000'00,
       4'500'00},
  };
  for (const Case& one : cases) {
    SCOPED_TRACE(one.what);
    TearDown();
    SetUp();
    host->now = "2026-03-12T09:00:00.000Z";
    hire(PayFrequency::Daily, 1'500'00);
    for (const char* date : one.marked) {
      exec(
          "INSERT INTO attendance_days(id,employee_id,date,status,source,note,recorded_by,"
          "updated_at) VALUES('a-" +
          std::string(date) + "','e-1','" + date +
          "','present','sheet','','device-owner','2026-03-12T00:00:00Z')");
    }
    make_run(run_of("daily", "2026-03", "2026-03-02", "2026-03-08"));
    start_exit("2026-03-11");
    submit();
    approve();
    settle();
    const Paid total = paid();
    EXPECT_EQ(total.salary, one.run + one.final_salary);
    EXPECT_EQ(rows_text("SELECT count(*) FROM payroll_lines WHERE employee_id='e-1' AND "
                        "instr(data_json,'Salary already paid above')>0"),
              "0")
        << "nothing clawed back";
  }
}

// A weekly leaver's PAYE is reckoned month to date: each line takes the tax
// of the month's pay less what the month's other standing lines took.
// Wanjiru earns 10,500.00 a week and leaves on Wed 17 Nov 2027. By hand, with
// NSSF at 6%, SHIF at 2.75% and the housing levy at 1.5% of the month's pay:
// 31,500.00 leaves 28,271.25 taxable, 3,467.81 of tax less 2,400.00 of
// relief, so 1,067.81; 27,300.00 leaves 24,501.75, so 125.44; 21,000.00 and
// 10,500.00 owe none. The week of 15 November paid again to the last day
// refunds what the week of 8 November took on its first 10,500.00, and that
// week is then not reversed before it: the month's tax would go below nil.
TEST_F(FinalPeriodTest, AWeeklyLeaversTaxOfTheMonthStandsRightAcrossAReversedWeek) {
  host->now = "2027-12-02T09:00:00.000Z";
  hire(PayFrequency::Weekly, 10'500'00);
  start_exit("2027-11-17");
  const auto week = [&](const char* start, const char* end) {
    return make_run(run_of("weekly", "2027-11", start, end));
  };
  const auto paye = [&](const std::string& run) {
    return rows_text(
        "SELECT json_extract(data_json,'$.result.paye') FROM payroll_lines WHERE run_id=? AND "
        "employee_id='e-1'",
        {run});
  };
  const auto reverse_and_discard = [&](const std::string& run) {
    const Json copy = ok("reversePayrollRun", {Json(run), Json(posted_on(run))});
    ok("discardPayrollRun", {copy["id"], Json("Made again from the register")});
  };
  const auto month_paye = [&] {
    return rows_text(
        "SELECT sum(json_extract(l.data_json,'$.result.paye')) FROM payroll_lines l JOIN "
        "payroll_runs r ON r.id=l.run_id WHERE l.employee_id='e-1' AND r.entry_id IS NOT NULL "
        "AND r.reversal_entry_id IS NULL");
  };
  const std::string first = week("2027-11-01", "2027-11-07");
  const std::string third = week("2027-11-15", "2027-11-21");
  submit();
  approve();
  const std::string second = week("2027-11-08", "2027-11-14");
  EXPECT_EQ(paye(first), "0");
  EXPECT_EQ(paye(third), "0");
  EXPECT_EQ(paye(second), "106781") << "31,500.00 of the month";

  // The last week paid again from its Monday to the last day: 6,300.00.
  reverse_and_discard(third);
  const std::string fresh = week("2027-11-15", "2027-11-21");
  EXPECT_EQ(rows_text("SELECT json_extract(data_json,'$.basicAmount') FROM payroll_lines WHERE "
                      "run_id=? AND employee_id='e-1'",
                      {fresh}),
            "630000");
  EXPECT_EQ(paye(fresh), "-94237") << "125.44 of the month less the 1,067.81 taken";
  EXPECT_EQ(month_paye(), "12544");

  EXPECT_EQ(refusal("reversePayrollRun", {Json(second), Json(posted_on(second))}),
            "INVALID_INPUT: Reversing this run leaves Wanjiru's tax for the month 942.37 short, "
            "as a later run of the month was reckoned on this run's tax: reverse the later run "
            "first.")
      << "16,800.00 owes no tax, and 942.37 of it was given back";
  EXPECT_EQ(month_paye(), "12544");
  reverse_and_discard(fresh);
  EXPECT_EQ(month_paye(), "106781") << "taken over 21,000.00, given back by the next line";
  reverse_and_discard(second);
  EXPECT_EQ(month_paye(), "0") << "10,500.00 owes none";
}

void FinalPeriodTest::check_account(const FinalPeriodModel& model, const std::string& log) {
  Paid total = paid();
  // A new spell she was rehired into is paid apart from the old.
  total.salary -= model.rehired;
  core::Amount owed = model.standing() + model.final_salary;
  core::Amount salary_paid = owed;
  std::string apart_text;
  if (model.exit == FinalPeriodModel::Exit::Settled) {
    core::Amount before = 0;
    for (const ModelSlot& slot : model.slots) {
      if (!slot.run.empty() && !model.in_final(slot)) before += slot.paid;
    }
    // What the final period owes; paid of it, the figures approved less what
    // reversals gave back and no run paid again: the days left apart.
    owed = before + model.owed_final();
    const core::Amount approved = model.owed_final() - model.salary_moved;
    salary_paid = before + approved - model.left;
    EXPECT_EQ(salary_paid, model.standing() + model.final_salary) << log;
    // The exit says what is left apart, as the facts stand now.
    const std::string apart = model.left == 0
                                  ? ""
                                  : "The final period's salary comes to " +
                                        core::format_amount_text(approved) +
                                        " and the standing runs and final pay pay " +
                                        core::format_amount_text(approved - model.left) +
                                        ": make the reversed run again, or pay " +
                                        core::format_amount_text(model.left) + " apart.";
    // Leave paid out that a reversal gave back and no standing run pays again
    // (a rehire's run pays none of the old spell's) is said apart by its own
    // line, ahead of the salary: the whole account below holds its figure.
    std::string salary_said = exit_warning(kFinalPeriodLeftApartCode);
    for (std::size_t at = salary_said.find("Leave pay ("); at != std::string::npos;
         at = salary_said.find("Leave pay (")) {
      salary_said.erase(at, salary_said.find(" apart.", at) + 7 - at);
    }
    EXPECT_EQ(salary_said, apart) << log;
    apart_text = exit_warning(kFinalPeriodLeftApartCode) + " " + exit_warning(kDuesLeftApartCode);
  }
  if (model.exit == FinalPeriodModel::Exit::Cancelled) {
    // She stays on: every standing run owes her its whole period.
    owed = 0;
    for (const ModelSlot& slot : model.slots) {
      if (!slot.run.empty() && !slot.without_her) owed += slot.full;
    }
    salary_paid = owed;
  }
  EXPECT_EQ(total.salary, salary_paid) << log << ": salary by day";
  EXPECT_LE(total.advance, model.lent) << log;
  core::Amount balance = 0;
  for (const Json& one : ok("salaryAdvanceBalances", {})) {
    if (one["employeeId"] == "e-1") balance = one["balance"].get<core::Amount>();
  }
  EXPECT_EQ(total.advance + balance, model.lent)
      << log << ": recovered and owed make what was lent";
  // Each overtime claim paid once at most; all of them, with the leave owed,
  // once the final pay settled her, less what the exit says is left apart.
  std::vector<std::string> claims = total.claims;
  std::sort(claims.begin(), claims.end());
  EXPECT_EQ(std::adjacent_find(claims.begin(), claims.end()), claims.end())
      << log << ": an overtime claim paid twice";
  // Her pay cut after the dues were frozen leaves the final pay paying
  // overtime at the pay before the cut: the exit says to recover the
  // difference apart, by itself or among the other dues.
  core::Amount overtime_back = 0;
  for (const std::string said : {"Overtime: recover ", "The other dues: recover "}) {
    const std::size_t at = apart_text.find(said);
    if (at == std::string::npos) continue;
    const std::size_t from = at + said.find("recover");
    const std::size_t end = apart_text.find(" apart", at);
    overtime_back -= said_apart(apart_text.substr(from, end + 6 - from));
  }
  EXPECT_LE(total.overtime, model.overtime_owed() + overtime_back)
      << log << ": overtime; the exit says " << apart_text;
  // The staff request's stock is recovered once at most; once she is settled,
  // all of it, or the exit says what to recover from her apart: what the
  // final pay could not take by itself, the rest among the dues left apart.
  EXPECT_LE(total.request, model.requested) << log << ": the staff request recovered";
  core::Amount request_left = 0;
  core::Amount advance_left = 0;
  if (model.exit == FinalPeriodModel::Exit::Settled) {
    core::Amount apart = 0;
    const std::string said = exit_warning(kFinalPayRecoveredApartCode);
    for (std::size_t at = said.find("staff request: recover "); at != std::string::npos;
         at = said.find("staff request: recover ", at + 1)) {
      std::string digits;
      for (std::size_t i = at + 23; i < said.size() && said[i] != ' '; ++i) {
        if (said[i] >= '0' && said[i] <= '9') digits += said[i];
      }
      if (!digits.empty()) apart += std::stoll(digits);
    }
    request_left = model.requested - total.request - apart;
    EXPECT_GE(request_left, 0) << log << ": the staff request said apart past what is owed";
    // The laptop she keeps as the final pay is made is recovered by it, what
    // it could not take said to recover from her apart by name; one handed
    // back or written off is neither recovered nor sold.
    const core::Amount asset_apart = recovered_from(said, "Laptop");
    EXPECT_EQ(total.asset + asset_apart, model.asset_sold ? model.asset_cost : 0)
        << log << ": the laptop recovered; the final pay says " << said;
    // The advance still owed, less what the final pay's own words say of it,
    // is said among the dues left apart (a run that took some reversed since).
    advance_left = balance - (recovered_from(said) - apart - asset_apart);
  } else {
    EXPECT_EQ(total.asset, 0) << log << ": the laptop recovered by no final pay";
  }
  if (!model.asset.empty()) {
    std::string status = "absent";
    for (const Json& row :
         ok("assetRegister",
            {Json{{"asAt", "2027-12-31"}, {"classId", nullptr}, {"branch", nullptr}}})) {
      if (row["asset"]["id"] == model.asset) status = row["status"];
    }
    EXPECT_EQ(status, model.asset_sold          ? "disposed"
                      : model.asset_written_off ? "written_off"
                                                : "active")
        << log << ": the laptop in the register";
  }
  // Pay arrears are paid once: by the lines the model says pay them, and no
  // copy, fresh run or final pay pays them again.
  EXPECT_EQ(total.arrears, model.arrears_paid()) << log << ": pay arrears";
  if (model.exit == FinalPeriodModel::Exit::Settled) {
    const core::Amount overtime = model.overtime_owed();
    const core::Amount leave = model.leave_owed();
    const core::Amount arrears = model.arrears_owed(model.first.substr(0, 7));
    // A leaver's house allowance is owed by the day to the last day: the
    // earlier periods' as their lines paid it, the final period's now.
    const core::Amount house = model.house_owed();
    EXPECT_EQ((owed - total.salary) + (overtime - total.overtime) + (leave - total.leave) +
                  (arrears - total.arrears) + (house - total.house) - request_left - advance_left,
              said_apart(apart_text))
        << log << ": owed " << owed << " salary, " << overtime << " overtime, " << leave
        << " leave, " << arrears << " arrears, " << house << " house allowance, " << request_left
        << " stock and " << advance_left << " advance to recover; paid " << total.salary << ", "
        << total.overtime << ", " << total.leave << ", " << total.arrears << ", " << total.house
        << "; the exit says " << apart_text;
    if (apart_text.find(" apart") == std::string::npos) {
      EXPECT_EQ(total.overtime, overtime) << log << ": overtime owed and paid";
      EXPECT_EQ(total.leave, leave) << log << ": leave owed and paid";
    }
  }
  EXPECT_EQ(total.lowest_net, 0) << log;
  // A recurring allowance is paid once a pay period at the most, by its run,
  // and the final period's days no standing line pays by the final pay: a
  // change dated inside a period after its run was made moves what the days
  // are owed, and the final pay pays the rest.
  const std::size_t final_pay_lines = model.exit == FinalPeriodModel::Exit::Settled ? 1 : 0;
  EXPECT_LE(total.allowances, model.slots.size() + final_pay_lines)
      << log << ": the house allowance";
  // Each line pays it at the amount in force on its period's last day when it
  // was made (a copy as the run it copies), whole but in a leaver's final
  // period, where it pays the days its basic pays, and the final pay the days
  // to the last day no standing line pays, or takes back what they paid past
  // it: an allowance changed after a run owes no arrears, which are of basic
  // pay alone.
  core::Amount house = model.exit == FinalPeriodModel::Exit::Settled ? model.final_house : 0;
  for (const ModelSlot& slot : model.slots) {
    if (!slot.run.empty()) house += slot.house;
  }
  EXPECT_EQ(total.house, house) << log << ": the house allowance paid";
  // A one-off line typed on a run is paid by the lines that carry it, and by
  // nothing else.
  core::Amount one_off = 0;
  for (const ModelSlot& slot : model.slots) one_off += slot.one_off;
  EXPECT_EQ(total.one_off, one_off) << log << ": one-off lines";
  // A line reckoned month to date takes the month's tax less what the month's
  // other standing lines took, so it refunds, below nil, what they took over
  // once a run they were reckoned on was reversed and paid again for less. A
  // refund is only ever of tax withheld: the month's PAYE is never below nil,
  // and a line below nil was reckoned on earlier lines.
  EXPECT_EQ(rows_text("SELECT count(*) FROM (SELECT r.period FROM payroll_lines l JOIN "
                      "payroll_runs r ON r.id=l.run_id WHERE l.employee_id='e-1' AND "
                      "l.removed_at IS NULL AND r.entry_id IS NOT NULL AND r.reversal_entry_id "
                      "IS NULL GROUP BY r.period HAVING "
                      "sum(json_extract(l.data_json,'$.result.paye'))<0)"),
            "0")
      << log << ": a month's PAYE below nil";
  EXPECT_EQ(rows_text("SELECT count(*) FROM payroll_lines l JOIN payroll_runs r ON "
                      "r.id=l.run_id WHERE l.employee_id='e-1' AND l.removed_at IS NULL AND "
                      "r.entry_id IS NOT NULL AND r.reversal_entry_id IS NULL AND "
                      "json_extract(l.data_json,'$.result.paye')<0 AND "
                      "json_array_length(json_extract(l.data_json,'$.priorLineIds'))=0"),
            "0")
      << log << ": PAYE below nil on a line reckoned on no earlier line";
}

void FinalPeriodTest::over_seeds(const std::vector<std::uint32_t>& kept, const char* range_variable,
                                 std::uint32_t count, const SeedRun& one) {
  // RANGE_VARIABLE=N runs the seeds 1 to N, =FIRST:COUNT a range of them
  // (bench/final_period_seeds.sh shares them out so); the kept seeds run
  // with every range that starts at 1.
  std::uint32_t first = 1;
  if (const char* asked = std::getenv(range_variable)) {
    const std::string text = asked;
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos) {
      count = static_cast<std::uint32_t>(std::stoul(text));
    } else {
      first = static_cast<std::uint32_t>(std::stoul(text.substr(0, colon)));
      count = static_cast<std::uint32_t>(std::stoul(text.substr(colon + 1)));
    }
  }
  std::vector<std::uint32_t> seeds;
  if (first == 1) seeds = kept;
  const bool all = std::getenv("TAVORO_FINAL_PERIOD_ALL") != nullptr;
  for (std::uint32_t seed = first; seed < first + count; ++seed) {
    if (std::find(kept.begin(), kept.end(), seed) == kept.end()) seeds.push_back(seed);
  }
  // A failing seed replayed alone: TAVORO_FINAL_PERIOD_ONLY=102,106.
  if (const char* only = std::getenv("TAVORO_FINAL_PERIOD_ONLY")) {
    seeds.clear();
    for (std::string_view rest = only; !rest.empty();) {
      const std::size_t comma = std::min(rest.find(','), rest.size());
      seeds.push_back(static_cast<std::uint32_t>(std::stoul(std::string(rest.substr(0, comma)))));
      rest.remove_prefix(std::min(comma + 1, rest.size()));
    }
  }
  // Failures so far in this test, so that a run over all seeds names each
  // failing seed once.
  const auto failures = [] {
    const ::testing::TestResult& result =
        *::testing::UnitTest::GetInstance()->current_test_info()->result();
    int failed = 0;
    for (int i = 0; i < result.total_part_count(); ++i) {
      failed += result.GetTestPartResult(i).failed() ? 1 : 0;
    }
    return failed;
  };
  for (const std::uint32_t seed : seeds) {
    TearDown();
    SetUp();
    std::string log;
    const int before = failures();
    FinalPeriodModel model;
    one(seed, model, log);
    if (std::getenv("TAVORO_FINAL_PERIOD_LOG") != nullptr) std::cout << seed << ": " << log << "\n";
    if (failures() != before) {
      ADD_FAILURE() << "seed " << seed << ": " << log;
      if (!all) return;
    }
  }
}

// Random sequences, for a monthly, weekly or daily leaver, of runs made (the
// leaver in them or added by name), reversed, copied, discarded and made
// fresh; of the exit approved, cancelled, settled and its final pay reversed;
// of an advance lent, overtime approved, leave paid out, adjusted, recorded
// and cancelled, holidays and pay raises; each checked against the model,
// item by item. CI runs the first seeds; TAVORO_FINAL_PERIOD_SEEDS runs more.
// Seeds that failed are kept in the list and run every time.
TEST_F(FinalPeriodTest, TheFinalPeriodsAccountHoldsOverRandomSequences) {
  // 40: a copy made while the exit waited paid as the run it copied (the
  // model's rule mended); 76: an advance instalment larger than a short last
  // week's pay left its net below nil. The rest failed on the wider model:
  // leave recorded after the last day was paid out again (106, 162, 176,
  // 194), the salary a settlement over changed dues left apart was said twice
  // (141, 177, 245), an overtime claim a run paid after the freeze was paid
  // again by the final pay (532, 1211), an exit was cancelled after a run
  // paid her to the last day only or left her days to the final pay (164,
  // 389, 1402), a daily leaver's days before a raise were paid at the raised
  // rate (268), her overtime was priced at the last day's pay (509), and the
  // overtime a settlement left apart was not read as runs since paid or gave
  // it back (343, 1296, 1639, 1956). Two weekly leavers' lines refunded PAYE
  // below nil after a week under them was reversed (2166, 2402: the model's
  // check of each line was wrong, a refund month to date is right; a week a
  // later refund was reckoned on is now reversed only after it), and leave
  // overpaid and overtime unpaid of equal amounts went unsaid (511), and the
  // copy of a daily leaver's week paid past the last day, which her final pay
  // had netted, was refused for paying days the final pay pays (5890); and
  // the model kept a day of leave taken that a public holiday saved since
  // covers, which the leave ledger rightly gives back (8214). On the model
  // widened to staff requests, one-off lines, a leaver removed from a draft
  // and pay changed within a period: the model sorted two changes of one day
  // by amount, not by when they were made (402, 1489, 1672, 113), counted a
  // run recorded without her as owing her after a cancelled exit (198, 1287),
  // and read a holiday saved after a run into what that run owed (1421,
  // 3526); a weekly run paid a change within its week for the whole week
  // (4027, 4041, 4079, 4102, 4185, 4267); and a final pay frozen before a run
  // deducted a staff request's stock could not be recorded, or once recorded
  // said the stock as pay apart (4298); the model read the stock a reversed
  // run gave back, which the exit says as "The other dues: recover … apart",
  // as salary or leave left apart (1985, 2445), and took the other dues
  // left apart for that stock alone, where they hold overtime priced again
  // at a raised pay too (468, 711, 1118, 7901); a daily leaver's line that
  // could pay only part of a staff request's stock took that part, and its
  // run could not be recorded, the recovery not being the stock's whole
  // amount (3657, 4562, 6851); and stock a run before the final period
  // deducted, that run reversed after settlement, was taken back by nothing
  // and said by no one (7216). On the model drawing pay changed on days a
  // recorded run pays, and before the final period: a monthly leaver's final
  // pay paid none of the arrears of July that no run paid (79, 283, and the
  // kept 245, 1238, 1296, 1753, 8214), and a holiday saved in July after
  // settlement moved those arrears unsaid (211); the model priced overtime a
  // run had paid at a pay changed since, where overtime owes no arrears (80,
  // 128, and the kept 141, 153), and gave arrears to a run of the final
  // period made after settlement that rightly left her out (2812).
  // With a daily leaver's pay changed on any of
  // her days, a daily run paid every day of its week at the record's rate, the
  // latest change (1, 16, 19, 39, 68, 69, 80, 84, and ten kept above), and a
  // run made again after settlement paid only the days that what the final
  // pay left to it covers at the record's rate, not at each day's (4493); and
  // the model bounded the overtime paid by what it owes now, where a cut
  // after the freeze leaves the final pay's overtime to be recovered apart
  // (711). The check left out the advance such a run gave back, which the
  // settled exit now says to recover apart (105; 343 over changed dues).
  // With the house allowance owed by the day at every frequency: an
  // allowance taken off her record inside the final period, after a run of
  // it had paid it, was paid past what is owed and neither taken back by the
  // final pay nor said (205, 661, 1393). With the allowance owed at each
  // day's amount, kept seeds found a line of a final-period week her spell
  // covers whole copying it whole across a change inside the week (162), a
  // line leaving out an allowance taken off her record inside its period
  // while owing its earlier days (422), and the check counting the final
  // pay's top-up after a change dated inside a paid period as a second
  // payment of the allowance (1296). With days away unpaid drawn for
  // monthly and weekly leavers: the model priced a day away on a line made
  // before she was leaving at the day's own pay, where such a line takes
  // the period's averaged pay (8, 53, 59, 96, 130, 137, 197, 218, 233, 255,
  // 272, and the kept 177, 978, 1341, 1525, 1761, 4027, 4079), a week of the
  // final period added back to its draft by name priced its days away at the
  // averaged pay and a later week squared that again (1161), a cancelled
  // exit's weeks were owed at the averaged pay where they paid each day's
  // (1338, 1561), and a month's line left a day's house allowance under
  // SHIF's floor (304, 659). With sick leave at half pay, refreshed copies,
  // ad hoc lines, a laptop handed back and rehires drawn: the model took a
  // monthly leaver's sick day of July, a month whose holidays the sequence
  // moves after its run, without the squaring a later line makes (3074); a
  // rehired monthly leaver's first run paid the old spell's August raise
  // again as arrears, or took back July's arrears her final pay had paid
  // (3107, and the kept 283), the final pay's line counted as this spell's
  // when she came back in the exit's month (3663, 4271); a rehired weekly
  // leaver was left out of every week starting in the exit's month (645);
  // the model had a refreshed copy add her line, which a run made while the
  // final pay left her nothing never held (1479, and the kept 1402); 951,
  // 1521, 1785 and 1976 failed with these; and a rehire after a run of the
  // last week that paid leave out, reversed, left a day of that leave
  // neither paid nor said (5025): the exit now says it apart.
  const std::vector<std::uint32_t> kept{
      40,   76,   102,  106,  138,  141,  153,  162,  164,  176,  177,  194,  208,  245,
      268,  276,  306,  343,  344,  389,  402,  422,  425,  433,  435,  470,  509,  518,
      531,  532,  564,  603,  645,  683,  687,  690,  701,  730,  754,  769,  780,  788,
      845,  868,  881,  902,  922,  978,  988,  992,  1053, 1058, 1065, 1068, 1072, 1074,
      1163, 1169, 1197, 1211, 1238, 1265, 1273, 1287, 1296, 1341, 1351, 1352, 1374, 1377,
      1391, 1402, 1404, 1441, 1489, 1509, 1525, 1588, 1595, 1639, 1672, 1676, 1686, 1709,
      1728, 1742, 1752, 1753, 1761, 1796, 1810, 1819, 1917, 1938, 1940, 1948, 1956, 1986,
      511,  2166, 2402, 5890, 8214, 1672, 113,  198,  1421, 3526, 4027, 4041, 4079, 4102,
      4185, 4267, 4298, 1985, 2445, 468,  711,  1118, 7901, 79,   283,  211,  80,   128,
      2812, 1,    16,   19,   39,   68,   69,   84,   4493, 105,  205,  661,  1393, 8,
      53,   59,   96,   130,  137,  197,  218,  233,  255,  272,  1161, 1338, 1561, 304,
      659,  3074, 3107, 1521, 645,  951,  1785, 1976, 1479, 5025, 3663, 4271};
  over_seeds(kept, "TAVORO_FINAL_PERIOD_SEEDS", 24,
             [&](std::uint32_t seed, FinalPeriodModel& model, std::string& log) {
               const int fatal_before = fatal_failures();
               model_sequence(seed, model, log);
               if (fatal_failures() == fatal_before) check_account(model, log);
             });
}

// The same sequences over two devices of one space: the writes from some
// step on played on the second device's book, then on the first again, at
// random, the two meeting over the relay before each move; once they have
// met at the end, both books hold the account the model follows. A writer
// of each device's book opens it beside the device's own connection, which
// drains and catches up, as a second window would.
class FinalPeriodTwoDevicesTest : public FinalPeriodTest {
 protected:
  Result<BooksContext> open_book() override {
    char pattern[] = "/tmp/tavoro-devices-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return std::unexpected(core::storage_error());
    folder_ = pattern;
    counters_.clear();
    on_second_ = false;
    moves_ = 0;
    return writer(kFirst);
  }

  void TearDown() override {
    FinalPeriodTest::TearDown();
    devices_.reset();
    ctx.reset();
    if (!folder_.empty()) std::filesystem::remove_all(folder_);
    folder_.clear();
  }

  // The device's book opened for the sequence's writes, its ids its own.
  Result<BooksContext> writer(const std::string& node) {
    std::shared_ptr<int>& counter = counters_[node];
    if (!counter) counter = std::make_shared<int>(0);
    // Ids in the order they are made, as an order of the day's changes reads them.
    HostIdSource ids = [prefix = node + "-w-", n = counter] {
      const std::string number = std::to_string(++*n);
      return prefix + std::string(6 - std::min<std::size_t>(number.size(), 6), '0') + number;
    };
    auto opened = open_books_file((folder_ / (node + ".sqlite3")).string(), fixed_clock(host),
                                  std::move(ids));
    if (opened) set_meta_sealer(*opened, test_support::test_meta_sealer(node));
    return opened;
  }

  // The second device joins what the first holds.
  void share() {
    devices_.emplace(folder_, host);
    ASSERT_TRUE(devices_->first.open() && devices_->second.open());
    test_support::note_space_member(
        test_support::approver("m-1", "Owner", {"approvals.approve", "hr.view"}));
    ASSERT_TRUE(devices_->first.turn_on(true) && devices_->second.turn_on(false))
        << devices_->first.failure() << devices_->second.failure();
    ASSERT_NO_FATAL_FAILURE(meet());
    // A book opened before sync was turned on records no changes to send.
    auto opened = writer(kFirst);
    ASSERT_TRUE(opened) << opened.error().message;
    ctx.emplace(std::move(*opened));
  }

  // Each pushes what it holds, then takes in the rest.
  void meet() {
    for (test_support::SyncDevice* device : {&devices_->first, &devices_->second}) {
      ASSERT_TRUE(device->drain(devices_->relay, devices_->random, devices_->none))
          << device->failure();
    }
    for (test_support::SyncDevice* device : {&devices_->first, &devices_->second}) {
      device->catch_up(devices_->relay, devices_->random, devices_->none);
      ASSERT_TRUE(device->failure().empty()) << device->failure();
    }
  }

  // The writes that follow are played on the other device, a minute later:
  // two changes of one day made on the two devices stand in the order made.
  void move_over() {
    on_second_ = !on_second_;
    ++moves_;
    const std::string minute = std::to_string(moves_ % 60);
    host->now =
        host->now.substr(0, 11) + "09:" + (minute.size() == 1 ? "0" : "") + minute + ":00.000Z";
    auto opened = writer(on_second_ ? kSecond : kFirst);
    ASSERT_TRUE(opened) << opened.error().message;
    ctx.emplace(std::move(*opened));
  }

  static constexpr const char* kFirst = "dev0seed";
  static constexpr const char* kSecond = "dev0join";
  struct Devices {
    Devices(const std::filesystem::path& folder,
            const std::shared_ptr<test_support::FixedHost>& host)
        : first(folder / "dev0seed.sqlite3", kFirst, "", host),
          second(folder / "dev0join.sqlite3", kSecond, "B", host) {}
    test_support::SyncRelay relay{};
    test_support::SeededRandom random{1};
    test_support::NetworkFaults none{};
    test_support::SyncDevice first;
    test_support::SyncDevice second;
  };
  std::optional<Devices> devices_;
  std::filesystem::path folder_;
  std::map<std::string, std::shared_ptr<int>> counters_;
  bool on_second_ = false;
  int moves_ = 0;
};

// TAVORO_FINAL_PERIOD_DEVICES_SEEDS gives the range (bench/final_period_seeds.sh
// runs a few hundred); the other variables are the one-book sequences'.
TEST_F(FinalPeriodTwoDevicesTest, TheFinalPeriodsAccountHoldsOnBothDevices) {
  // Two changes of one day made on the two devices within one second stood
  // in the order of their ids, not the order made (the clock held still, the
  // ids unpadded): the writes now move a minute on.
  const std::vector<std::uint32_t> kept{9, 39, 47, 53, 80, 113, 148, 152, 208, 220, 221, 260, 278};
  over_seeds(kept, "TAVORO_FINAL_PERIOD_DEVICES_SEEDS", 3,
             [&](std::uint32_t seed, FinalPeriodModel& model, std::string& log) {
               // Where the writes move, from a generator of its own.
               std::mt19937 moves(seed ^ 0x5bd1e995U);
               between_steps = [&](std::string& words) {
                 if (!devices_) {
                   ASSERT_NO_FATAL_FAILURE(share());
                 }
                 if (moves() % 3 != 0) return;
                 ASSERT_NO_FATAL_FAILURE(meet());
                 ASSERT_NO_FATAL_FAILURE(move_over());
                 words += on_second_ ? " [B]" : " [A]";
               };
               const int fatal_before = fatal_failures();
               model_sequence(seed, model, log);
               between_steps = nullptr;
               if (fatal_failures() != fatal_before) return;
               if (!devices_) {
                 ASSERT_NO_FATAL_FAILURE(share());
               }
               ASSERT_NO_FATAL_FAILURE(meet());
               check_account(model, log + (on_second_ ? " (on B)" : " (on A)"));
               ASSERT_NO_FATAL_FAILURE(move_over());
               check_account(model, log + (on_second_ ? " (on B)" : " (on A)"));
             });
}

class FinalPeriodTwoWindowsTest : public test_support::OnBookFile<FinalPeriodTest> {};

// Weekly Wanjiru leaves on Wed 15 Jul, her approved exit and the drafts of
// her last two weeks standing (the crossing week filed under June). Her final
// pay is prepared in one window just before another window's write takes the
// book: recording the crossing week finds the final pay holding its July days,
// and a second settling finds the exit on its run. Every day is paid once.
TEST_F(FinalPeriodTwoWindowsTest, AWriteJustAfterTheFinalPayIsPreparedFindsItThere) {
  struct Case {
    const char* what;
    std::string method;
    std::function<std::vector<Json>(const std::string& crossing)> arguments;
    std::string outcome;
  };
  const Case cases[] = {
      {"the crossing week recorded", "approvePayrollRun",
       [](const std::string& crossing) {
         return std::vector<Json>{Json(crossing),
                                  Json{{"note", "Checked against the attendance sheet"}}};
       },
       "INVALID_INPUT: Wanjiru" + std::string(kFinalPeriodPaidElsewhere)},
      {"the exit settled again", "settleExit",
       [](const std::string&) {
         return std::vector<Json>{Json{{"id", "x-1"}, {"note", "Again"}}};
       },
       "answered"},
  };
  for (const Case& one : cases) {
    SCOPED_TRACE(one.what);
    TearDown();
    SetUp();
    hire(PayFrequency::Weekly, 10'000'00);
    start_exit("2026-07-15");
    submit();
    approve();
    const std::string crossing =
        ok("createPayrollRun", {run_of("weekly", "2026-06", "2026-06-29", "2026-07-05")})["id"];
    const std::string next =
        ok("createPayrollRun", {run_of("weekly", "2026-07", "2026-07-06", "2026-07-12")})["id"];
    auto other = another_window();
    ASSERT_TRUE(other) << other.error().message;
    std::string final_run;
    test_support::BeforeWriteLock prepared(other->connection, [&] {
      final_run =
          ok("settleExit", {Json{{"id", "x-1"}, {"note", "Final pay as agreed"}}})["payrollRunId"];
    });
    const auto second = dispatch(*other, one.method, one.arguments(crossing));
    EXPECT_TRUE(prepared.ran());
    EXPECT_EQ(second ? "answered" : second.error().code + ": " + second.error().message,
              one.outcome);
    EXPECT_EQ(final_run, next) << "the final pay is put into the month's draft";
    EXPECT_EQ(rows_text("SELECT COUNT(*) FROM payroll_lines WHERE employee_id='e-1' AND "
                        "instr(data_json,'exit:x-1:')>0"),
              "1");
    if (second) {
      EXPECT_EQ((*second)["payrollRunId"], final_run);
    }
    record_run(next);
    ok("refreshPayrollHr", {Json(crossing)});
    record_run(crossing);
    EXPECT_EQ(paid().salary, 26'000'00) << "every day paid once";
  }
}

}  // namespace
}  // namespace tavoro::db
