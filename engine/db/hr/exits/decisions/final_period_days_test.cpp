// The days of a leaver's final period priced as their own facts stand:
// unpaid leave and absence at the day rate of the whole period, whichever
// road pays the period; a weekly or daily line's days before the final
// period kept at the pay it paid them (back pay is the monthly paid's alone);
// a week reaching back rounded once; and a rehire's days owed as her new
// spell's. Wanjiru ("e-1") leaves, Otieno ("e-2") stays on. Every figure is
// counted by hand.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "db/hr/exits/decisions/testing/final_period_fixture.hpp"
#include "db/hr/exits/decisions/testing/final_period_writes.hpp"
#include "db/hr/exits/exits.hpp"

namespace tavoro::db {
namespace {

using core::Json;
using test_support::run_of;

// Which run pays the days of the period that holds the absence.
enum class Road : std::uint8_t {
  FinalPayAlone,   // none: the final pay pays them
  RunOnceLeaving,  // a run made once the exit is approved, cut to the last day
  RunBeforeExit,   // a run recorded whole before the exit, the final pay taking back
};

class FinalPeriodDaysTest : public test_support::FinalPeriodFixture {
 public:
  void SetUp() override {
    FinalPeriodFixture::SetUp();
    set_module("attendance", true);
  }

  // Her line of the run: its basic amount and its items as "name amount".
  std::string her_line(const std::string& run) {
    return rows_text(
        "SELECT json_extract(l.data_json,'$.basicAmount')||COALESCE((SELECT group_concat(' '||"
        "json_extract(i.value,'$.definition.name')||' '||json_extract(l.data_json,"
        "'$.itemAmounts['||i.key||']'),'') FROM json_each(l.data_json,'$.input.items') i),'') "
        "FROM payroll_lines l WHERE l.run_id=? AND l.employee_id='e-1' AND l.removed_at IS NULL",
        {run});
  }

  // Her items of the run whose ids start so, as "name amount".
  std::string her_items(const std::string& run, const std::string& prefix) {
    return rows_text(
        "SELECT COALESCE(group_concat(json_extract(i.value,'$.definition.name')||' '||"
        "json_extract(l.data_json,'$.itemAmounts['||i.key||']'),'; '),'') FROM payroll_lines l, "
        "json_each(l.data_json,'$.input.items') i WHERE l.run_id=? AND l.employee_id='e-1' AND "
        "l.removed_at IS NULL AND substr(json_extract(i.value,'$.definition.id'),1,length(?))=?",
        {run, prefix, prefix});
  }

  std::string final_pay_salary() {
    return rows_text(
        "SELECT COALESCE(group_concat(json_extract(i.value,'$.definition.name')||' '||"
        "json_extract(l.data_json,'$.itemAmounts['||i.key||']'),'; '),'') FROM exits x JOIN "
        "payroll_lines l ON l.run_id=x.payroll_run_id AND l.employee_id='e-1', "
        "json_each(l.data_json,'$.input.items') i WHERE x.id='x-1' AND "
        "json_extract(i.value,'$.definition.id') LIKE 'exit:x-1:salary%'");
  }

  // A fresh book at `now` with the two hired at `basic`.
  void begin(const char* now, PayFrequency frequency, core::Amount basic) {
    TearDown();
    SetUp();
    host->now = now;
    hire(frequency, basic);
  }

  static Json month_of(const char* period, const char* pay_date) {
    return Json{
        {"period", period}, {"frequency", "monthly"}, {"payDate", pay_date}, {"kind", "regular"}};
  }

  // Monthly 45,500.00 from her hire event, the months recorded before her
  // exit (last day `last_day`), raised to 50,050.00 from `from` once it is
  // approved, and settled: the runs recorded, in order.
  std::vector<std::string> raised_and_settled(const std::vector<std::string>& months,
                                              const char* last_day, const char* from) {
    host->now = "2027-08-05T09:00:00.000Z";
    hire(PayFrequency::Monthly, 45'500'00);
    record_event("e-1", EventKind::Hire, "2025-01-01",
                 "{\"basicPay\":4550000,\"recurringItems\":[]}");
    std::vector<std::string> runs;
    for (const std::string& month : months) runs.push_back(make_run(monthly(month)));
    start_exit(last_day);
    submit();
    approve();
    ok("recordPayChange",
       {test_support::pay_change("e-1", from, 50'050'00, Json::array(), "Back-dated review")});
    host->now = "2027-08-26T09:00:00.000Z";
    settle();
    return runs;
  }

  // A monthly run of the month, paid on its 5th.
  static Json monthly(const std::string& month) {
    return month_of(month.c_str(), (month + "-05").c_str());
  }

  // The pay arrears her final pay pays (below nil when it takes some back).
  std::string final_pay_arrears() {
    return rows_text(
        "SELECT COALESCE(SUM(json_extract(i.value,'$.rate')),0) FROM exits x JOIN payroll_lines l "
        "ON l.run_id=x.payroll_run_id AND l.employee_id='e-1', "
        "json_each(l.data_json,'$.input.items') i WHERE "
        "json_extract(i.value,'$.definition.id') LIKE 'arrears:%'");
  }

  // A day off she did not work: unpaid leave, or a mark of the day sheet.
  void away(const std::string& how, const std::string& day) {
    if (how == "leave") {
      ok("recordLeave", {test_support::annual_leave_day("e-1", "unpaid", day)});
      return;
    }
    ok("recordAttendance", {Json{{"date", day},
                                 {"rows", Json::array({Json{{"employeeId", "e-1"},
                                                            {"status", how},
                                                            {"hoursMilli", nullptr},
                                                            {"note", ""}}})}}});
  }
};

// 45,500.00 a month, last day Mon 16 Aug 2027 (11 of August's 22 working
// days, a day 2,068.18), away Tue 10 Aug: owed 10/22, 20,681.82. Weekly
// 7,700.00, last day Wed 11 Aug, the week of 2 Aug paid, away Tue 10 Aug:
// the week of 9 Aug owes 3 of its 5 days less one, 3,080.00, so 10,780.00 in
// all. The day costs the period's day rate on every road, the line's too
// (not the cut basic's: 1,034.09 and 924.00 before).
TEST_F(FinalPeriodDaysTest, AnUnpaidDayOfTheFinalPeriodIsDeductedAtThePeriodsDayRate) {
  struct Case {
    const char* name;
    bool weekly;
    const char* how;  // unpaid leave, or the mark of the day
    Road road;
    const char* line;          // her line of the last day's period, if a run pays it
    const char* final_salary;  // what the final pay pays of the salary, or takes back
  };
  const Case cases[] = {
      {"monthly, unpaid leave, no run", false, "leave", Road::FinalPayAlone, "",
       "Final pay: salary 2068182"},
      {"monthly, absent, run once leaving", false, "absent", Road::RunOnceLeaving,
       "2275000 Unauthorised absence (1 day) 206818", ""},
      {"monthly, absent authorised, run before", false, "absent_authorised", Road::RunBeforeExit,
       "4550000 Unpaid leave (1 day) 206818",
       "Salary already paid above final entitlement 2275000"},
      {"weekly, unpaid leave, no run", true, "leave", Road::FinalPayAlone, "",
       "Final pay: salary 308000"},
      {"weekly, unpaid leave, run once leaving", true, "leave", Road::RunOnceLeaving,
       "462000 Unpaid leave (1 day) 154000", ""},
      {"weekly, absent, run before", true, "absent", Road::RunBeforeExit,
       "770000 Unauthorised absence (1 day) 154000",
       "Salary already paid above final entitlement 308000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    begin("2027-08-11T09:00:00.000Z", c.weekly ? PayFrequency::Weekly : PayFrequency::Monthly,
          c.weekly ? 7'700'00 : 45'500'00);
    const Json last_period = c.weekly ? run_of("weekly", "2027-08", "2027-08-09", "2027-08-15")
                                      : month_of("2027-08", "2027-08-11");
    if (c.weekly) make_run(run_of("weekly", "2027-08", "2027-08-02", "2027-08-08"));
    away(c.how, "2027-08-10");
    std::string last;
    if (c.road == Road::RunBeforeExit) last = make_run(last_period);
    start_exit(c.weekly ? "2027-08-11" : "2027-08-16");
    submit();
    approve();
    if (c.road == Road::RunOnceLeaving) last = make_run(last_period);
    if (!last.empty()) {
      EXPECT_EQ(her_line(last), c.line);
    }
    host->now = "2027-08-17T09:00:00.000Z";
    settle();
    EXPECT_EQ(final_pay_salary(), c.final_salary);
    EXPECT_EQ(paid().salary, c.weekly ? 10'780'00 : 20'681'82);
    EXPECT_EQ(exit_warning(kFinalPeriodLeftApartCode), "") << "nothing apart";
  }
}

// A daily or weekly line's days before the final period keep the pay it paid
// them: back pay is owed to the monthly paid alone. Daily 1,480.00, the week
// of Mon 26 Jul 2027 paid on 28 Jul (6 days, 8,880.00), cut to 1,332.00 from
// 27 Jul after, last day Mon 2 Aug: the final pay owes 2 Aug alone, 1,332.00
// (592.00 before, 740.00 of July's week taken back). Weekly 7,700.00, the
// same week paid, cut to 6,930.00 from 26 Jul, last day Mon 2 Aug: 1,386.00
// for 2 Aug (616.00 before), its week reversed and the copy recorded the
// same (seed 874 of the outside model). Weekly 6,789.01, the week of Mon 28 Feb 2028
// made once she leaves on Wed 1 Mar: three days, 4,073.41 rounded once, and
// the final pay takes back no cent of it.
TEST_F(FinalPeriodDaysTest, DaysBeforeTheFinalPeriodKeepThePayTheirLinePaid) {
  struct Case {
    const char* name;
    PayFrequency frequency;
    core::Amount basic;
    std::optional<core::Amount> cut;  // from 27 Jul 2027 (daily) or 26 Jul (weekly)
    core::Amount salary;              // paid in all
    const char* final_salary;
  };
  const Case cases[] = {
      {"daily cut into the week paid", PayFrequency::Daily, 1'480'00, 1'332'00, 10'212'00,
       "Final pay: salary 133200"},
      {"weekly cut into the week paid", PayFrequency::Weekly, 7'700'00, 6'930'00, 9'086'00,
       "Final pay: salary 138600"},
      {"weekly week reaching back", PayFrequency::Weekly, 6'789'01, std::nullopt,
       6'789'01 + 4'073'41, ""},
      {"weekly cut into the week paid, its copy recorded", PayFrequency::Weekly, 7'700'00, 6'930'00,
       9'086'00, "Final pay: salary 138600"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    hire(c.frequency, c.basic);
    const char* word = test_support::frequency_word(c.frequency);
    if (c.cut) {
      host->now = "2027-07-28T09:00:00.000Z";
      const std::string week = make_run(run_of(word, "2027-07", "2027-07-26", "2027-08-01"));
      const char* from = c.frequency == PayFrequency::Daily ? "2027-07-27" : "2027-07-26";
      ok("recordPayChange",
         {test_support::pay_change("e-1", from, *c.cut, Json::array(), "Short time")});
      // A copy pays as the run it copies did, whatever its line's record says now.
      if (std::string(c.name).ends_with("copy recorded")) reverse_and_make_again(week);
      start_exit("2027-08-02");
      submit();
      approve();
      host->now = "2027-08-03T09:00:00.000Z";
    } else {
      host->now = "2028-02-28T09:00:00.000Z";
      make_run(run_of(word, "2028-02", "2028-02-21", "2028-02-27"));
      start_exit("2028-03-01");
      submit();
      approve();
      const std::string week = make_run(run_of(word, "2028-02", "2028-02-28", "2028-03-05"));
      EXPECT_EQ(her_line(week), "407341");
      host->now = "2028-03-02T09:00:00.000Z";
    }
    settle();
    EXPECT_EQ(final_pay_salary(), c.final_salary);
    EXPECT_EQ(paid().salary, c.salary);
    EXPECT_EQ(exit_warning(kDuesLeftApartCode), "") << "nothing moved since the freeze";
  }
}

// An unpaid day recorded after its period was paid is squared by the next
// line; the period reversed since and paid again keeps that squaring, so the
// day is taken once. Monthly 45,500.00, July 2027 paid (22 working days, a
// day 2,068.18), unpaid Fri 30 Jul, August's line takes the day back, last
// day Tue 31 Aug, both months recorded before the exit: owed 91,000.00 less
// the day, 88,931.82. July's copy holds July as it was, so nothing squares
// it again (the final pay took the day a second time before); July made
// fresh deducts the day itself, so the final pay gives August's squaring
// back. Weekly 7,700.00 (1,540.00 a day), the week of Mon 26 Jul paid,
// unpaid Tue 27 Jul, squared by the week of 2 Aug, the week of 26 Jul made
// fresh, last day Wed 11 Aug: owed 6,160.00 + 7,700.00 + 3 days 4,620.00 =
// 18,480.00; that week's line reaches back into July, so the final pay pays
// the 3 days and gives the squaring back, 6,160.00 (seeds 2412, 6661 and
// 8430 of the outside model).
TEST_F(FinalPeriodDaysTest, ADaySquaredOnceStaysSquaredWhenItsPeriodIsPaidAgain) {
  struct Case {
    const char* name;
    bool weekly;
    bool fresh;  // the reversed run's copy discarded and the period made anew
    const char* final_salary;
    core::Amount salary;
  };
  const Case cases[] = {
      {"monthly, July copied", false, false, "", 88'931'82},
      {"monthly, July made fresh", false, true,
       "HR adjustment Jul 2027 (leave and attendance) 206818", 88'931'82},
      {"weekly, the week reaching back made fresh", true, true, "Final pay: salary 616000",
       18'480'00},
  };
  const auto months = [](bool weekly) {
    if (weekly) {
      return std::pair{run_of("weekly", "2027-07", "2027-07-26", "2027-08-01"),
                       run_of("weekly", "2027-08", "2027-08-02", "2027-08-08")};
    }
    return std::pair{month_of("2027-07", "2027-07-28"), month_of("2027-08", "2027-08-02")};
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    begin("2027-07-28T09:00:00.000Z", c.weekly ? PayFrequency::Weekly : PayFrequency::Monthly,
          c.weekly ? 7'700'00 : 45'500'00);
    const auto [first, second] = months(c.weekly);
    const std::string paid_first = make_run(first);
    away("leave", c.weekly ? "2027-07-27" : "2027-07-30");
    host->now = "2027-08-02T09:00:00.000Z";
    const std::string squaring = make_run(second);
    EXPECT_EQ(her_items(squaring, "hr_adjustment:"),
              c.weekly ? "HR adjustment Jul 2027 (leave and attendance) 154000"
                       : "HR adjustment Jul 2027 (leave and attendance) 206818");
    host->now = "2027-08-03T09:00:00.000Z";
    const std::string copy =
        ok("reversePayrollRun", {Json(paid_first), Json(posted_on(paid_first))})["id"];
    if (c.fresh) {
      ok("discardPayrollRun", {Json(copy)});
      make_run(first);
    } else {
      record_run(copy);
    }
    start_exit(c.weekly ? "2027-08-11" : "2027-08-31");
    submit();
    approve();
    host->now = "2027-09-01T09:00:00.000Z";
    settle();
    EXPECT_EQ(her_items(rows_text("SELECT payroll_run_id FROM exits WHERE id='x-1'"),
                        c.fresh && !c.weekly ? "hr_adjustment:" : "exit:x-1:salary"),
              c.final_salary);
    EXPECT_EQ(paid().salary, c.salary);
    EXPECT_EQ(exit_warning(kFinalPeriodLeftApartCode), "") << "nothing apart";
  }
}

// A run that squared an earlier month and is reversed after settlement, not
// made again, leaves that squaring to no one: the exit says it apart beside
// the days the run paid. Monthly 39,000.00, August 2027 paid (22 working
// days, a day 1,772.73), unpaid Tue 31 Aug, last day Mon 13 Sep (9 of 22
// days, 15,954.55): September's line takes August's day back; reversed once
// settled, the exit says 15,954.55 to pay and the day 1,772.73 to recover
// (seed 10500 of the outside model: 15,954.55 alone before).
TEST_F(FinalPeriodDaysTest, ASquaringLeftByAReversedRunIsSaidApart) {
  host->now = "2027-08-20T09:00:00.000Z";
  hire(PayFrequency::Monthly, 39'000'00);
  make_run(month_of("2027-08", "2027-08-25"));
  host->now = "2027-09-01T09:00:00.000Z";
  away("leave", "2027-08-31");
  start_exit("2027-09-13");
  submit();
  approve();
  const std::string september = make_run(month_of("2027-09", "2027-09-13"));
  EXPECT_EQ(her_items(september, "hr_adjustment:"),
            "HR adjustment Aug 2027 (leave and attendance) 177273");
  host->now = "2027-09-15T09:00:00.000Z";
  settle();
  EXPECT_EQ(exit_warning(kFinalPeriodLeftApartCode), "") << "nothing apart while it stands";
  const std::string copy =
      ok("reversePayrollRun", {Json(september), Json(posted_on(september))})["id"];
  ok("discardPayrollRun", {Json(copy)});
  EXPECT_EQ(exit_warning(kFinalPeriodLeftApartCode),
            "HR adjustment Aug 2027 (leave and attendance) is carried by no standing run: recover "
            "1,772.73 apart.The final period's salary comes to 15,954.55 and the standing runs "
            "and final pay pay 0.00: make the reversed run again, or pay 15,954.55 apart.");
}

// A week paid at two pays keeps each day's when a change dated back into it
// is recorded since. Weekly 10,500.00, the week of Mon 30 Aug 2027 paid,
// raised to 11,025.00 from Tue 31 Aug, the week made fresh: 2,100.00 + 4 x
// 2,205.00 = 10,920.00; then a change to 12,600.00 dated Mon 30 Aug, last day
// Wed 1 Sep: owed 2,100.00 + 2,205.00 for the days before September as the
// line paid them, and 1 Sep at the pay in force, 2,205.00 (the later-dated
// change): 6,510.00, so the final pay takes back 4,410.00 (4,347.00 before,
// the line's days read at its averaged pay; seed 2000135 of the outside model).
TEST_F(FinalPeriodDaysTest, AWeekPaidAtTwoPaysKeepsEachDaysPayWhenAChangeIsDatedIntoIt) {
  host->now = "2027-09-03T09:00:00.000Z";
  hire(PayFrequency::Weekly, 10'500'00);
  const auto change = [&](const char* from, core::Amount basic) {
    ok("recordPayChange", {test_support::pay_change("e-1", from, basic, Json::array(), "Change")});
  };
  // Her pay history from her hire, which the fixture's record alone lacks.
  change("2025-01-01", 10'500'00);
  const Json week = run_of("weekly", "2027-08", "2027-08-30", "2027-09-05");
  const std::string first = make_run(week);
  change("2027-08-31", 11'025'00);
  host->now = "2027-09-09T09:00:00.000Z";
  const std::string copy = ok("reversePayrollRun", {Json(first), Json(posted_on(first))})["id"];
  ok("discardPayrollRun", {Json(copy)});
  EXPECT_EQ(her_line(make_run(week)), "1092000");
  change("2027-08-30", 12'600'00);
  start_exit("2027-09-01");
  submit();
  approve();
  settle();
  EXPECT_EQ(final_pay_salary(), "Salary already paid above final entitlement 441000");
  EXPECT_EQ(paid().salary, 6'510'00);
  EXPECT_EQ(exit_warning(kFinalPeriodLeftApartCode), "");
}

// A week paid whole before any change keeps that pay though the changes
// recorded since happen to average to it. Weekly 6,789.01, the week of Mon
// 28 Feb 2028 paid; then cut to 6,110.11 from Thu 2 Mar and raised to
// 7,467.91 from Tue 29 Feb, last day Thu 9 Mar. Owed: 28 and 29 Feb as paid,
// 1,357.80 each, 1 Mar 1,493.58 and 2-3 Mar 1,222.02 each, the week rounded
// once, (2 x 6,789.01 + 7,467.91 + 2 x 6,110.11) / 5 = 6,653.23; 6-9 Mar
// 4,888.09: 11,541.32, so the final pay pays 4,752.31 (4,888.09 before, the
// week read as paid at today's pay; seed 6001231 of the outside model).
TEST_F(FinalPeriodDaysTest, APayNowAveragingToTheLinesBasicIsNoSignTheLinePaidIt) {
  begin("2028-01-03T09:00:00.000Z", PayFrequency::Weekly, 6'789'01);
  const auto change = [&](const char* from, core::Amount basic) {
    ok("recordPayChange", {test_support::pay_change("e-1", from, basic, Json::array(), "Change")});
  };
  // Her pay history from her hire, which the fixture's record alone lacks.
  change("2025-01-01", 6'789'01);
  host->now = "2028-03-02T09:00:00.000Z";
  make_run(run_of("weekly", "2028-02", "2028-02-28", "2028-03-05"));
  change("2028-03-02", 6'110'11);
  host->now = "2028-03-04T09:00:00.000Z";
  change("2028-02-29", 7'467'91);
  start_exit("2028-03-09");
  submit();
  approve();
  host->now = "2028-03-10T09:00:00.000Z";
  settle();
  EXPECT_EQ(final_pay_salary(), "Final pay: salary 475231");
  EXPECT_EQ(paid().salary, 11'541'32);
  EXPECT_EQ(exit_warning(kFinalPeriodLeftApartCode), "");
}

// A weekly leaver's dues frozen before any weekly run was made are laid in
// weeks from the final period's first day: weekly 6,789.01, last day Wed 23
// Feb 2028, 23,082.63 from Tue 1 Feb. The first weekly run, of Mon 21 Feb,
// lays them from a Monday: the week of 31 Jan holds 4 of its days in February,
// 6,789.01 - 1,357.80 = 5,431.21, two whole weeks 13,578.02, 21-23 Feb 4,073.41:
// 23,082.64. The cent that moves is not lost: settled on the frozen figures,
// the exit says it apart, whether the run comes before settlement or after.
TEST_F(FinalPeriodDaysTest, ACentAFirstWeeklyRunMovesInFrozenDuesIsSaidApart) {
  for (const bool before_settling : {true, false}) {
    SCOPED_TRACE(before_settling ? "the week run before settlement" : "after settlement");
    begin("2028-02-20T09:00:00.000Z", PayFrequency::Weekly, 6'789'01);
    start_exit("2028-02-23");
    submit();
    approve();
    const Json week = run_of("weekly", "2028-02", "2028-02-21", "2028-02-27");
    if (before_settling) {
      EXPECT_EQ(her_line(make_run(week)), "407341");
    }
    host->now = "2028-02-28T09:00:00.000Z";
    settle();
    if (!before_settling) make_run(week);
    EXPECT_EQ(paid().salary, 23'082'63);
    if (before_settling) {
      EXPECT_EQ(final_pay_salary(), "Final pay: salary 1900922");
      EXPECT_EQ(exit_warning(kDuesLeftApartCode),
                "The final dues came to 111,000.32 gross at settlement, not the 111,000.31 frozen "
                "at submission. Settled on the approved figures. Salary: pay 0.01 apart.");
    } else {
      EXPECT_EQ(final_pay_salary(), "Final pay: salary 2308263");
      EXPECT_EQ(exit_warning(kFinalPeriodLeftApartCode),
                "The final period's salary comes to 23,082.64 and the standing runs and final pay "
                "pay 23,082.63: pay 0.01 apart.");
    }
  }
}

// Rehired on Mon 23 Aug 2027 after a last day of Mon 16 Aug, settled: the
// month's run pays her new spell's 7 of 22 days, 14,477.27, and the exit
// says nothing apart. With August recorded whole before the exit (the final
// pay took 22,750.00 back), reversed after the rehire and its copy refreshed:
// the copy pays her new spell alone, which is no pay of the old final period,
// and the exit says the old period's 45,500.00 is short.
TEST_F(FinalPeriodDaysTest, ARehireInTheSettledMonthIsPaidAsANewSpell) {
  const Json august = month_of("2027-08", "2027-08-31");
  const auto back_on_the_23rd = [&] {
    host->now = "2027-08-20T09:00:00.000Z";
    rehire("2027-08-23", 45'500'00);
    host->now = "2027-08-30T09:00:00.000Z";
  };
  for (const bool recorded_before : {false, true}) {
    SCOPED_TRACE(recorded_before ? "August recorded before the exit" : "no August run");
    TearDown();
    SetUp();
    host->now = "2027-08-05T09:00:00.000Z";
    hire(PayFrequency::Monthly, 45'500'00);
    std::string before;
    if (recorded_before) before = make_run(august);
    start_exit("2027-08-16");
    submit();
    approve();
    host->now = "2027-08-17T09:00:00.000Z";
    settle();
    back_on_the_23rd();
    if (!recorded_before) {
      EXPECT_EQ(her_line(make_run(august)), "1447727");
      EXPECT_EQ(exit_warning(kFinalPeriodLeftApartCode), "");
      continue;
    }
    const std::string copy =
        ok("reversePayrollRun", {Json(before), Json(posted_on(before))})["id"].get<std::string>();
    ok("refreshPayrollHr", {Json(copy)});
    record_run(copy);
    EXPECT_EQ(her_line(copy), "1447727");
    EXPECT_EQ(exit_warning(kFinalPeriodLeftApartCode),
              "The final period's salary comes to 22,750.00 and the standing runs and final pay "
              "pay -22,750.00: make the reversed run again, or pay 45,500.00 apart.");
  }
}

// Monthly 45,500.00, rehired on Fri 24 Sep 2027 at 50,050.00 after her exit
// is settled: September's run pays her new spell's 5 of 22 days, 11,375.00,
// and no arrears either way, since her earlier months belong to the old
// spell, which its final pay squared. Before, the line paid the raise's days
// of August again, or took back July's arrears the final pay had paid.
TEST_F(FinalPeriodDaysTest, ARehiresFirstRunPaysNoArrearsOfTheOldSpell) {
  struct Case {
    const char* what;
    const char* recorded;  // the month recorded before the exit
    const char* last_day;
    const char* raised_from;  // to 50,050.00, once the exit is approved
    const char* final_pay_arrears;
  };
  const Case cases[] = {
      // August recorded whole, the final pay squaring it to the last day;
      // the line paid "Pay arrears Aug 2027" 3,102.27 (15 of 22 days).
      {"a raise inside the final month", "2027-08", "2027-08-25", "2027-08-11", "0"},
      // 9 of July's 22 days at 4,550.00 more: 1,861.36, which the line took back.
      {"a raise back into July", "2027-07", "2027-08-13", "2027-07-20", "186136"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    raised_and_settled({c.recorded}, c.last_day, c.raised_from);
    EXPECT_EQ(final_pay_arrears(), c.final_pay_arrears);
    host->now = "2027-10-04T09:00:00.000Z";
    rehire("2027-09-24", 50'050'00);
    EXPECT_EQ(her_line(make_run(monthly("2027-09"))), "1137500");
  }
}

// Monthly 45,500.00 with July and August recorded before the exit, her last
// day Mon 9 Aug 2027, her pay raised to 50,050.00 from 20 Jul once the exit
// is approved: the final pay pays July's arrears, 1,861.36, and takes August
// back past the last day. Rehired on Tue 24 Aug at 50,050.00, August's run
// reversed and its copy refreshed pays her new spell's 6 of 22 days,
// 13,650.00, and no arrears of the old spell's months (it paid 1,861.36 as
// "Pay arrears Aug 2027": the final pay's line stands in a run ending after
// the new spell began).
TEST_F(FinalPeriodDaysTest, ARehireInTheExitsMonthTakesBackNoArrearsTheFinalPayPaid) {
  const std::string august =
      raised_and_settled({"2027-07", "2027-08"}, "2027-08-09", "2027-07-20").back();
  EXPECT_EQ(final_pay_arrears(), "186136");
  host->now = "2027-08-30T09:00:00.000Z";
  rehire("2027-08-24", 50'050'00);
  const std::string copy =
      ok("reversePayrollRun", {Json(august), Json(posted_on(august))})["id"].get<std::string>();
  ok("refreshPayrollHr", {Json(copy)});
  record_run(copy);
  EXPECT_EQ(her_line(copy), "1365000");
}

// Weekly 10,500.00, her last day Tue 16 Nov 2027, settled, then rehired: the
// weeks of her new spell are paid as its own by the runs of their weeks,
// those filed under the exit's month too. Before, every week starting in
// November was closed to her by the old spell's final pay, so 22 Nov - 5 Dec
// went unpaid and nothing said.
TEST_F(FinalPeriodDaysTest, ARehiredWeeklyLeaversNewWeeksArePaidByTheirRuns) {
  struct Week {
    const char* period;
    const char* start;
    const char* end;
    const char* line;  // her basic, or "" for no line of hers
  };
  struct Case {
    const char* back;
    std::vector<Week> weeks;
  };
  const Case cases[] = {
      // The last week's days are the old spell's, which its final pay paid.
      {"2027-11-22",
       {{"2027-11", "2027-11-15", "2027-11-21", ""},
        {"2027-11", "2027-11-22", "2027-11-28", "1050000"},
        {"2027-12", "2027-11-29", "2027-12-05", "1050000"}}},
      // Back on Fri 19 Nov: one of the last week's five days, 2,100.00.
      {"2027-11-19",
       {{"2027-11", "2027-11-15", "2027-11-21", "210000"},
        {"2027-11", "2027-11-22", "2027-11-28", "1050000"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.back);
    begin("2027-11-05T09:00:00.000Z", PayFrequency::Weekly, 10'500'00);
    start_exit("2027-11-16");
    submit();
    approve();
    host->now = "2027-11-17T09:00:00.000Z";
    settle();
    host->now = "2027-12-20T09:00:00.000Z";
    rehire(c.back, 10'500'00);
    for (const Week& week : c.weeks) {
      SCOPED_TRACE(week.start);
      EXPECT_EQ(her_line(make_run(run_of("weekly", week.period, week.start, week.end))), week.line);
    }
  }
}

}  // namespace
}  // namespace tavoro::db
