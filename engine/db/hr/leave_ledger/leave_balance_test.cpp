/*
 * Checks the leave balance for one type and for all of an employee's types, and the pay of leave
 * days and overtime hours, against figures worked by hand. The balance tests store an employee,
 * leave types and ledger rows or requests through the fixture, then ask for the balance on a date.
 * Nothing is kept between two asks, so a row or request added in between shows in the next answer.
 * The pay tests need no book: they build their settings and pay records in memory. Days are in
 * thousandths, so 21'000 is 21 days, and days taken go in as negative rows.
 */
#include "db/hr/leave_ledger/leave_balance.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/hr/leave_ledger/testing/leave_fixture.hpp"
#include "db/payroll/hr_feed/hr_sources.hpp"

namespace tavoro::db {
namespace {

using test_support::person;
using test_support::TypeRow;

class LeaveBalanceTest : public test_support::LeaveTest {};

TEST_F(LeaveBalanceTest, UseComesOutOfTheOldestLeaveYearAndUnusedDaysExpire) {
  put("e-1", person("Wanjiru", "2024-01-01"));
  add_type(TypeRow{.id = "annual", .expiry_months = 6});
  row("e-1", "annual", LeaveLedgerKind::Opening, 5'000, "2024-01-01", "2023");
  // The year label on a taken row does not choose the days it uses. Both rows say 2025, yet the
  // first empties the 5,000 of 2023 and the second takes 3,000 of 2024, leaving 21,000 - 3,000 =
  // 18,000 there.
  row("e-1", "annual", LeaveLedgerKind::Taken, -5'000, "2025-03-03", "2025");
  row("e-1", "annual", LeaveLedgerKind::Taken, -3'000, "2025-05-05", "2025");
  row("e-1", "annual", LeaveLedgerKind::Taken, -1'000, "2025-08-02", "2025");

  const LeaveBalance got = balance("e-1", "annual", "2025-08-01");
  EXPECT_EQ(got.accrued_milli, 42'000);
  EXPECT_EQ(got.adjusted_milli, 5'000);
  EXPECT_EQ(got.taken_milli, 8'000) << "a row after the as-at date is ignored";
  // 42,000 + 5,000 - 8,000. The 18,000 days of 2024 are still counted although their expiry, 30
  // June 2025, is past: a reader has to take expired days off by way of `expiring`.
  EXPECT_EQ(got.available_milli, 39'000);
  EXPECT_EQ(got.expiring,
            (std::vector<LeaveExpiring>{{"2025-06-30", 18'000}, {"2026-06-30", 21'000}}))
      << "2023 is used up; 2024's past expiry stays listed";
}

TEST_F(LeaveBalanceTest, LeaveYearsFromAMonthAndDayAreLabelledByTheirFirstDay) {
  settings(R"({"leaveYear":"07-01"})");
  put("e-1", person("Wanjiru", "2024-07-01"));
  add_type(TypeRow{.id = "annual", .expiry_months = 6});
  add_type(TypeRow{.id = "monthly", .accrual = "monthly", .entitlement_milli = 12'000});
  // With a leave year that starts on 1 July the label is the full first day, not a year number.
  row("e-1", "annual", LeaveLedgerKind::Taken, -1'000, "2025-07-01", "2025-07-01");
  // One day before the taken row and before the second leave year, so just the first grant counts.
  const LeaveBalance upfront = balance("e-1", "annual", "2025-06-30");
  EXPECT_EQ(upfront.accrued_milli, 21'000);
  // The leave year ends on 30 June 2025 and six months later is 31 December; expiry runs from the
  // end of the leave year, not from the grant.
  EXPECT_EQ(upfront.expiring, (std::vector<LeaveExpiring>{{"2025-12-31", 21'000}}));
  // Eleven months complete by 30 June, the year's last day: the year is over.
  EXPECT_EQ(balance("e-1", "monthly", "2025-06-30").accrued_milli, 11'000);
  // A day later the second grant is in. The 1,000 taken that day are labelled with the new year
  // but come out of the older one: 21,000 - 1,000 = 20,000.
  EXPECT_EQ(balance("e-1", "annual", "2025-07-01").expiring,
            (std::vector<LeaveExpiring>{{"2025-12-31", 20'000}, {"2026-12-31", 21'000}}));
}

TEST_F(LeaveBalanceTest, AtTheCalendarsEndDaysThatWouldExpireBeyondItAreNotListed) {
  struct Case {
    const char* name;
    const char* leave_year;  // the settings' start, or "" for calendar years
    std::uint32_t expiry_months;
    const char* as_at;
    std::vector<LeaveExpiring> expiring;
  };
  // Hired on 1 July 9997, the employee gets half a grant, 10,500, for calendar 9997, but a full
  // 21,000 where the leave year starts on 1 July. In the second case the grant of 9999 would
  // expire in June 10000, a date past the calendar, so two entries come back and not three.
  const std::vector<Case> cases = {
      {"a year's expiry on the calendar's last day",
       "",
       12,
       "9998-06-30",
       {{"9998-12-31", 10'500}, {"9999-12-31", 21'000}}},
      {"the last year's days expire past it",
       "",
       6,
       "9999-12-31",
       {{"9998-06-30", 10'500}, {"9999-06-30", 21'000}}},
      {"a leave year that starts in the last year ends with it",
       "07-01",
       3,
       "9999-12-31",
       {{"9998-09-30", 21'000}, {"9999-09-30", 21'000}}},
  };
  put("e-1", person("Wanjiru", "9997-07-01"));
  for (const Case& c : cases) {
    // An empty start stands for calendar years, which the settings spell as the word "calendar"; a
    // month and day goes in as a quoted string.
    settings(std::string(R"({"leaveYear":)") +
             (*c.leave_year ? "\"" + std::string(c.leave_year) + "\"" : "\"calendar\"") + "}");
    // Each case adds "annual" again with its own expiry, so the type of the case before has to go
    // first; the employee is kept.
    exec("DELETE FROM leave_types");
    add_type(TypeRow{.id = "annual", .expiry_months = c.expiry_months});
    const LeaveBalance got = balance("e-1", "annual", c.as_at);
    EXPECT_EQ(got.expiring, c.expiring) << c.name;
  }
}

TEST_F(LeaveBalanceTest, AccrualByMonthOrUpFront) {
  struct Case {
    const char* hired;
    const char* accrual;
    std::int64_t entitlement;
    const char* as_at;
    std::int64_t accrued;
  };
  // Monthly accrual counts completed months: from 1 December 2022 the first completes on 1 January
  // 2023, so 2023 holds all twelve. An up-front grant in the year of hiring counts the hiring
  // month whole: from 10 April, 30,000 x 9 / 12 = 22,500, and 1 January 2024 adds the next 30,000.
  const Case cases[] = {
      // 15 April and 15 May complete, in the running year: 2 x 1,750.
      {"2023-03-15", "monthly", 21'000, "2023-05-20", 3'500},
      // Twelve months of a complete year give the entitlement exactly...
      {"2022-12-01", "monthly", 14'000, "2023-12-31", 14'000},
      // ...the running year the monthly share rounded down: 11 x 1,166.
      {"2022-12-01", "monthly", 14'000, "2023-11-30", 12'826},
      // From 31 January the first month is complete on 28 February.
      {"2023-01-31", "monthly", 12'000, "2023-03-30", 1'000},
      {"2023-04-10", "upfront", 30'000, "2023-05-01", 22'500},
      {"2023-01-01", "upfront", 30'000, "2023-05-01", 30'000},
      {"2023-04-10", "upfront", 30'000, "2024-01-01", 52'500},
      {"2023-04-10", "none", 30'000, "2024-01-01", 0},
  };
  int n = 0;
  for (const Case& c : cases) {
    // A fresh employee and type for each case keep the cases from affecting one another.
    const std::string id = "e-" + std::to_string(++n);
    put(id, person("P" + id, c.hired));
    add_type(TypeRow{.id = "t" + id, .accrual = c.accrual, .entitlement_milli = c.entitlement});
    EXPECT_EQ(balance(id, "t" + id, c.as_at).accrued_milli, c.accrued)
        << c.accrual << " from " << c.hired << " to " << c.as_at;
  }
}

TEST_F(LeaveBalanceTest, LongLeaveOfAPausingTypeHoldsBackMonthlyAccrual) {
  put("e-1", person("Wanjiru", "2023-01-01"));
  settings(R"({"accrualPauseAfterDays":30})");
  add_type(TypeRow{.id = "annual", .accrual = "monthly", .entitlement_milli = 12'000});
  add_type(TypeRow{.id = "unpaid", .accrual = "none", .pauses_accrual = true});
  add_type(TypeRow{.id = "study", .accrual = "none"});
  // Writes an approved request straight into the table, with no ledger row. Its days are 0, so the
  // length of the pause can come only from the start and end dates.
  const auto leave = [&](std::string_view id, std::string_view type, std::string_view start,
                         std::string_view end) {
    exec(
        "INSERT INTO leave_requests(id,employee_id,type_id,start_date,end_date,days_milli,"
        "split_json,status,requester_id,created_at,updated_at) VALUES('" +
        std::string(id) + "','e-1','" + std::string(type) + "','" + std::string(start) + "','" +
        std::string(end) + "',0,'[]','approved','u','t','t')");
  };
  // Without leave, six months complete by 15 July: 1 February to 1 July.
  EXPECT_EQ(balance("e-1", "annual", "2023-07-15").accrued_milli, 6'000);
  leave("r-other", "study", "2023-03-01", "2023-04-14");
  EXPECT_EQ(balance("e-1", "annual", "2023-07-15").accrued_milli, 6'000)
      << "45 days of a type that does not pause";
  leave("r-short", "unpaid", "2023-03-01", "2023-03-30");
  EXPECT_EQ(balance("e-1", "annual", "2023-07-15").accrued_milli, 6'000) << "30 days pause none";
  // The short leave stays in place and is not added to this one: 75 days together would be 45
  // beyond the limit, ending the count on 31 May with 4,000.
  leave("r-long", "unpaid", "2023-05-01", "2023-06-14");
  // 45 days, 15 beyond the 30: the count ends on 30 June, before 1 July completes.
  EXPECT_EQ(balance("e-1", "annual", "2023-07-15").accrued_milli, 5'000);
}

// The cap stops unused days passing into the next leave year once the year is
// over; days used while the year ran are not capped. What lapsed is given with
// the day it lapsed, so that the balance adds up.
TEST_F(LeaveBalanceTest, UnusedDaysBeyondTheCarryOverCapDoNotReachTheNextYear) {
  add_type(TypeRow{.id = "annual", .carry_over_max_milli = 5'000});
  struct Case {
    // Signed as ledger rows are, so use is negative; 0 writes no row.
    std::int64_t taken_2023;
    std::int64_t taken_2024;
    const char* as_at;
    std::int64_t available;
    std::vector<LeaveLapse> lapses;
  };
  const std::vector<LeaveLapse> lapsed_2023{{.date = "2023-12-31", .days_milli = 16'000}};
  // In the third case the cap applies at the end of 2023, before the use of February 2024: 16,000
  // lapse all the same, and 5,000 + 21,000 - 10,000 leaves 16,000.
  const Case cases[] = {
      {0, 0, "2023-12-31", 21'000, {}},                         // the year still runs
      {0, 0, "2024-01-01", 5'000 + 21'000, lapsed_2023},        // 16,000 of 2023 lapse
      {0, -10'000, "2024-06-01", 5'000 + 11'000, lapsed_2023},  // 2024's use takes the 5,000 first
      {-18'000, 0, "2024-06-01", 3'000 + 21'000, {}},           // under the cap: all carried
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string id = "e-" + std::to_string(++n);
    put(id, person("P" + id, "2023-01-01"));
    if (c.taken_2023 != 0) {
      row(id, "annual", LeaveLedgerKind::Taken, c.taken_2023, "2023-06-01", "2023");
    }
    if (c.taken_2024 != 0) {
      row(id, "annual", LeaveLedgerKind::Taken, c.taken_2024, "2024-02-01", "2024");
    }
    const LeaveBalance got = balance(id, "annual", c.as_at);
    EXPECT_EQ(got.available_milli, c.available)
        << c.taken_2023 << " " << c.taken_2024 << " " << c.as_at;
    EXPECT_EQ(got.lapses, c.lapses) << c.as_at;
    EXPECT_EQ(got.accrued_milli + got.adjusted_milli - got.taken_milli - got.lapsed_milli,
              got.available_milli)
        << "the balance adds up on " << c.as_at;
    EXPECT_EQ(leave_balance_json(got)["lapsedMilli"], got.lapsed_milli);
  }
}

// Sick, maternity, paternity and pre-adoptive leave are granted afresh each
// leave year: three years on, the balance is the running year's grant, never
// the years before added up; annual leave still carries its days.
TEST_F(LeaveBalanceTest, TheKenyanEventLeaveCarriesNothingIntoTheNextYear) {
  set_module("hr", true);
  set_module("leave", true);
  ok("seedLeaveTypes", {});
  put("e-1", person("Wanjiru", "2023-06-05"));
  // By March 2025 the days of 2024 have lapsed, so this use comes out of the 2025 grant and leaves
  // 12,000 to lapse at its end.
  row("e-1", "lt:ke.sick", LeaveLedgerKind::Taken, -2'000, "2025-03-03", "2025");
  struct Case {
    const char* type;
    std::int64_t available;
  };
  for (const Case& c : {Case{"lt:ke.sick", 14'000}, Case{"lt:ke.paternity", 14'000},
                        Case{"lt:ke.maternity", 3'000}, Case{"lt:ke.pre_adoptive", 1'000}}) {
    const LeaveBalance got = balance("e-1", c.type, "2026-05-20");
    EXPECT_EQ(got.available_milli, c.available) << c.type;
    // For sick leave: 8,167 + 3 x 14,000 accrued, less 2,000 taken and 34,167 lapsed, gives
    // 14,000.
    EXPECT_EQ(got.accrued_milli + got.adjusted_milli - got.taken_milli - got.lapsed_milli,
              got.available_milli)
        << c.type << ": the unused years lapse at their end, and the row adds up";
  }
  // Hired on 5 June, the first year grants seven months of twelve: 14,000 x 7 / 12 = 8,166.7,
  // rounded to 8,167.
  const LeaveBalance sick = balance("e-1", "lt:ke.sick", "2026-05-20");
  EXPECT_EQ(sick.lapses, (std::vector<LeaveLapse>{{.date = "2023-12-31", .days_milli = 8'167},
                                                  {.date = "2024-12-31", .days_milli = 14'000},
                                                  {.date = "2025-12-31", .days_milli = 12'000}}));
  EXPECT_GT(balance("e-1", "lt:ke.annual", "2026-05-20").available_milli, 21'000)
      << "annual leave keeps what it carries until it expires";
}

TEST_F(LeaveBalanceTest, ListsTypesWithRowsOrAccrual) {
  put("e-1", person("Wanjiru", "2023-01-01"));
  add_type(TypeRow{.id = "annual"});
  add_type(TypeRow{.id = "compassion", .accrual = "none"});
  add_type(TypeRow{.id = "old", .archived = true});
  add_type(TypeRow{.id = "study", .accrual = "none"});
  row("e-1", "study", LeaveLedgerKind::Opening, 2'000, "2023-01-01", "2023");
  // From here on this local hides the `person` helper used above.
  const auto person = load_leave_employee(books(), "e-1");
  ASSERT_TRUE(person);
  const auto got = employee_leave_balances(books(), *person, "2023-06-01");
  ASSERT_TRUE(got) << got.error().message;
  std::vector<std::string> types;
  for (const LeaveBalance& one : *got) types.push_back(one.type_id);
  // "study" accrues nothing but has a ledger row; "compassion" has neither, and "old" is archived
  // without rows.
  EXPECT_EQ(types, (std::vector<std::string>{"annual", "study"}));
}

TEST(LeavePay, ByTheBasisOfTheSettings) {
  struct Case {
    const char* basis;
    std::uint32_t divisor;
    PayFrequency frequency;
    std::vector<std::uint8_t> rest_days;
    core::Amount basic;
    // Thousandths of a day, negative for pay taken back.
    std::int64_t days;
    core::Amount amount;
    const char* text;
  };
  // Working days in a year are 52 times the weekdays that are not rest days: 5 x 52 = 260.
  // Rounding comes once, after the days are multiplied in: two days give 276,923, where twice the
  // rounded 138,462 would give 276,924. The fixed divisor ignores the pay frequency. With all
  // seven days at rest one working day a week is still counted, so the divisor is 52 and not zero.
  const Case cases[] = {
      {"",
       0,
       PayFrequency::Monthly,
       {6, 7},
       3'000'000,
       1'000,
       138'462,
       "Leave pay: basic × 12 / 260 working days"},
      {"working_days_per_year",
       0,
       PayFrequency::Monthly,
       {6, 7},
       3'000'000,
       -2'000,
       -276'923,
       "Leave pay: basic × 12 / 260 working days"},
      {"fixed_divisor",
       26,
       PayFrequency::Monthly,
       {6, 7},
       3'000'000,
       1'000,
       115'385,
       "Leave pay: basic / 26 days"},
      // What the settings screen saves for the fixed divisor.
      {"divisor",
       26,
       PayFrequency::Weekly,
       {6, 7},
       3'000'000,
       1'000,
       115'385,
       "Leave pay: basic / 26 days"},
      {"working_days_per_year",
       0,
       PayFrequency::Weekly,
       {7},
       600'000,
       1'000,
       100'000,
       "Leave pay: weekly basic × 52 / 312 working days"},
      {"working_days_per_year",
       0,
       PayFrequency::Daily,
       {7},
       100'000,
       2'500,
       250'000,
       "Leave pay: daily rate × days"},
      {"working_days_per_year",
       0,
       PayFrequency::AdHoc,
       {1, 2, 3, 4, 5, 6, 7},
       520'000,
       1'000,
       120'000,
       "Leave pay: basic × 12 / 52 working days"},
  };
  for (const Case& c : cases) {
    LeaveSettings settings;
    settings.leave_pay_basis = c.basis;
    settings.day_rate_divisor = c.divisor;
    const auto got = leave_pay_day_rate(
        settings,
        LeavePayRecord{.basic_pay = c.basic, .frequency = c.frequency, .rest_days = c.rest_days},
        c.days);
    ASSERT_TRUE(got) << c.basis << ": " << got.error().message;
    EXPECT_EQ(*got, (LeavePay{.amount = c.amount, .basis = c.text})) << c.basis;
  }
  // A fixed divisor of 0 is refused with the same message as an unknown basis, and a usable
  // divisor does not rescue an unknown basis.
  for (const auto& [basis, divisor] :
       {std::pair{"fixed_divisor", 0U}, std::pair{"calendar_days", 26U}}) {
    LeaveSettings settings;
    settings.leave_pay_basis = basis;
    settings.day_rate_divisor = divisor;
    const auto refused = leave_pay_day_rate(settings, LeavePayRecord{.basic_pay = 1}, 1'000);
    ASSERT_FALSE(refused) << basis;
    EXPECT_EQ(refused.error().message,
              "Choose working_days_per_year or fixed_divisor for leave pay");
  }
}

TEST(OvertimePay, HoursAtARateOfTheWeeklyHours) {
  const HrPaySources sources;
  const HrEmployeeView monthly{.basic_pay = 4'500'000, .weekly_hours_milli = 45'000};
  // Two hours at 1.5 times the hourly rate: 4,500,000 x 12 / (52 x 45) = 23,076.92 an hour, times
  // 3 is 69,230.77, rounded to 69,231.
  EXPECT_EQ(sources.overtime_pay(monthly, 4'500'000, 2'000, 15'000), core::Amount{69'231});
  const HrEmployeeView no_hours{.basic_pay = 100, .weekly_hours_milli = 0};
  EXPECT_TRUE(sources.overtime_pay(no_hours, 100, 1, 10'000)) << "0 hours count as 0.001";
}

}  // namespace
}  // namespace tavoro::db
