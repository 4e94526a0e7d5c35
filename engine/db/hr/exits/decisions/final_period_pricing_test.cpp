// How a leaver's final period prices days no run holds and leave and
// overtime the final pay paid out, as the facts stand: a weekly leaver's
// uncovered days shared over the pay weeks her runs keep, her leave repriced
// when a pay change since moves the pay in force on her last day, and the
// overtime her final pay paid when one moves the pay of its day.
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

class FinalPeriodPricingTest : public test_support::FinalPeriodFixture {};

// Weekly Wanjiru (10,500.00, Monday to Friday) leaves on Fri 9 Jan 2026; her
// weeks run Monday to Sunday, as the week of 22 December recorded shows. Her
// final period, from Thu 1 Jan, holds Fri 2 Jan of the week of 29 December
// (four working days, New Year's Day a holiday): 10,500.00 ÷ 4 = 2,625.00;
// and the whole week of 5 January, 10,500.00: 13,125.00, which the final pay
// pays with no run of either week made. Shared over seven-day periods from
// the 1st, as before, the four working days of 1–7 January took the whole
// week's pay and 8–9 January two fifths: 14,700.00.
TEST_F(FinalPeriodPricingTest, AWeeklyLeaversDaysNoRunHoldsAreSharedOverHerPayWeeks) {
  host->now = "2026-01-12T09:00:00.000Z";
  hire(PayFrequency::Weekly, 10'500'00);
  make_run(run_of("weekly", "2025-12", "2025-12-22", "2025-12-28"));
  start_exit("2026-01-09");
  submit();
  approve();
  settle();
  EXPECT_EQ(paid().salary, 10'500'00 + 13'125'00);
  EXPECT_EQ(exit_warning(kFinalPeriodLeftApartCode), "");
}

// Monthly Wanjiru (45,500.00) leaves on Mon 16 Aug 2027, settled with no run
// of August: the final pay pays her leave at 45,500.00 × 12 ÷ 260 = 2,100.00
// a day. A raise to 50,600.00 from Mon 26 Jul, recorded on a device that did
// not yet hold the settlement and received since (here refused, so written
// as the sync writes it), moves the pay in force on her last day, and the
// same days are worth 50,600.00 × 12 ÷ 260 each: the exit says the leave pay
// it moved, as it says the salary.
TEST_F(FinalPeriodPricingTest, ASettledExitSaysTheLeavePayAPayChangeSinceMoved) {
  host->now = "2027-08-17T09:00:00.000Z";
  hire(PayFrequency::Monthly, 45'500'00);
  start_exit("2027-08-16");
  submit();
  approve();
  settle();
  const std::int64_t days_milli =
      ok("getExit", {Json("x-1")})["dues"]["leaveDaysMilli"].get<std::int64_t>();
  ASSERT_GT(days_milli, 0);
  EXPECT_EQ(exit_warning(kDuesLeftApartCode), "");
  record_event("e-1", EventKind::Pay, "2027-07-26", R"({"basicPay":5060000,"recurringItems":[]})");
  // Each figure rounded half up once over the days, as the dues price leave.
  const auto priced = [&](core::Amount basic) {
    const core::Wide whole = core::Wide{basic} * 12 * days_milli;
    return static_cast<core::Amount>((whole * 2 + 260'000) / 520'000);
  };
  EXPECT_EQ(exit_warning(kDuesLeftApartCode),
            "Leave to the last day has moved since the final pay paid it out: pay " +
                core::format_amount_text(priced(50'600'00) - priced(45'500'00)) + " apart.");
  hidden_without_pay_view(kDuesLeftApartCode);
}

// Monthly Wanjiru (45,500.00) has 3 days paid out on 1 Oct 2027 before her
// exit (last day Fri 29 Oct); settled on 1 Nov with no October run, her final
// pay pays them, 6,300.00. The pay-out undone since, as a lost claim undoes
// it (a reversal row of the ledger), gives the 3 days back to her balance:
// the exit prices them again, less the 6,300.00 already paid for them, and
// says nothing is left apart, where it said to pay them again.
TEST_F(FinalPeriodPricingTest, LeavePaidOutAndUndoneSinceIsNotSaidToBePaidAgain) {
  host->now = "2027-10-01T09:00:00.000Z";
  hire(PayFrequency::Monthly, 45'500'00);
  const std::string encashed =
      ok("encashLeave",
         {test_support::leave_encashment("e-1", "annual", 3'000, "2027-10-01", "2027")})["id"];
  start_exit("2027-10-29");
  host->now = "2027-10-04T09:00:00.000Z";
  submit();
  approve();
  host->now = "2027-11-01T09:00:00.000Z";
  settle();
  EXPECT_EQ(exit_warning(kDuesLeftApartCode), "");
  exec(
      "INSERT INTO leave_ledger(id,employee_id,type_id,kind,days_milli,effective_date,"
      "leave_year,reverses_id,actor_id,created_at) SELECT 'undo-1',employee_id,type_id,"
      "'reversal',-days_milli,effective_date,leave_year,id,'m-5',created_at FROM leave_ledger "
      "WHERE id='" +
      encashed + "'");
  EXPECT_EQ(exit_warning(kDuesLeftApartCode), "");
}

// Monthly Wanjiru (45,500.00) worked 3 hours' overtime on Thu 12 Aug 2027
// at time and a half, 45,500.00 × 12 ÷ 52 ÷ 45 × 1.5 = 350.00 an hour: her
// final pay (last day Mon 16 Aug) pays 1,050.00. A raise dated 26 Jul, made
// since (as one arrives from a device that did not yet hold the settlement),
// prices the hours again: at 54,600.00, 420.00 an hour, 1,260.00. Settled on
// unchanged dues, the exit says the 210.00 apart by itself, where it said
// nothing of the overtime. Settled after a raise to 54,600.00, it said the
// 210.00 among the other dues; a second raise since, to 60,060.00 (462.00 an
// hour, 1,386.00), makes them 336.00, where they stayed at 210.00.
TEST_F(FinalPeriodPricingTest, OvertimeTheFinalPayPaidIsPricedAgainByAPayChangeSince) {
  struct Case {
    const char* raised_before_settling;  // basic pay, or none
    const char* raised_since;
    std::string said;
  };
  const Case cases[] = {
      {nullptr, R"({"basicPay":5460000,"recurringItems":[]})",
       "The overtime the final pay paid, 1,050.00, comes to 1,260.00 at the pay as it now "
       "stands: pay 210.00 apart."},
      {R"({"basicPay":5460000,"recurringItems":[]})", R"({"basicPay":6006000,"recurringItems":[]})",
       "The other dues: pay 336.00 apart."},
  };
  for (const Case& one : cases) {
    SCOPED_TRACE(one.said);
    TearDown();
    SetUp();
    host->now = "2027-08-17T09:00:00.000Z";
    set_module("attendance", true);
    hire(PayFrequency::Monthly, 45'500'00);
    ok("submitOvertime", {overtime_at_time_and_a_half("2027-08-12", 3'000)});
    start_exit("2027-08-16");
    submit();
    approve();
    if (one.raised_before_settling != nullptr) {
      record_event("e-1", EventKind::Pay, "2027-07-26", one.raised_before_settling);
    }
    settle();
    EXPECT_EQ(paid().overtime, 1'050'00);
    record_event("e-1", EventKind::Pay, "2027-07-27", one.raised_since);
    const std::string said = exit_warning(kDuesLeftApartCode);
    EXPECT_NE(said.find(one.said), std::string::npos) << said;
  }
  hidden_without_pay_view(kDuesLeftApartCode);
}

}  // namespace
}  // namespace tavoro::db
