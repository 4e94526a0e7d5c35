/*
 * Checks attendance pay against amounts worked out by hand. The fixture tests load leave,
 * attendance and holidays into a fake HR source, call the pricing with a plain employee view and
 * compare the generated items as short text. Rounding, the divisor and the order of the items all
 * show in that text. Refusals are compared by their message. The remaining tests need no book and
 * cover the deduction total and the count formatting.
 */
#include "db/payroll/attendance/attendance_pay.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/payroll/testing/fake_hr_sources.hpp"
#include "db/payroll/testing/payroll_fixture.hpp"

namespace tavoro::db {
namespace {

// Rest days 6 and 7 are Saturday and Sunday. The pay that gets priced is the argument given to
// attendance_pay; the basic_pay set here does not enter the deductions.
HrEmployeeView employee(PayFrequency frequency) {
  return HrEmployeeView{.id = "e-1",
                        .basic_pay = 3'000'000,
                        .frequency = frequency,
                        .rest_days = {6, 7},
                        .weekly_hours_milli = 45'000,
                        .settings = {}};
}

// days is in thousandths of a day, and rate is the share still paid, in basis points: 0 is unpaid
// leave, 5000 is half pay.
HrLeaveDay leave_on(std::string date, std::uint32_t days, std::uint32_t rate) {
  return HrLeaveDay{
      .date = std::move(date), .days_milli = days, .rate_bps = rate, .source = "leave:lr-1"};
}

// One generated deduction as "id|name|amount".
std::vector<std::string> described(const AttendancePay& pay) {
  // What the generated deductions have in common is asserted in the loop, so the strings hold only
  // what varies.
  std::vector<std::string> out;
  for (const PayrollItem& item : pay.items) {
    EXPECT_EQ(item.units_milli, 1000U);
    EXPECT_EQ(item.definition.kind, PayItemKind::Deduction);
    EXPECT_TRUE(item.definition.taxable && item.definition.pensionable);
    EXPECT_FALSE(item.definition.account_id);
    out.push_back(item.definition.id + "|" + item.definition.name + "|" +
                  std::to_string(item.rate));
  }
  return out;
}

// A success comes back as "answered", so a refusal that fails to happen shows up as a text
// mismatch and no error is read from a good result.
template <class T>
std::string refusal_of(const core::Result<T>& result) {
  return result ? "answered" : result.error().message;
}

// One source serves a whole test, so a test with several cases has to overwrite or clear the lists
// between calls.
class AttendancePayTest : public test_support::PayrollTest {
 public:
  test_support::FakeHrSources hr;
};

// March 2026 has 22 working days (Monday to Friday), February 2024 has 29 days.
struct MonthCase {
  // The name is printed on failure. An unset basis leaves the default, the working days of the
  // month, and the divisor matters only for fixed_divisor.
  const char* name;
  std::vector<HrLeaveDay> leave;
  std::vector<HrAttendanceDay> attendance;
  std::vector<std::string> holidays;
  std::optional<std::string> basis;
  std::uint32_t divisor;
  std::string start;
  std::string end;
  std::vector<std::string> expected;
};

TEST_F(AttendancePayTest, MonthlyDeductionsWorkedByHand) {
  // At 3'000'000 a month, 22 working days give 136'363.6 a day, 29 calendar days 103'448.3, and a
  // weekday holiday leaves 21 days at 142'857.1. Two and a half days over 26 give 288'461.5, which
  // rounds up. Two days at half pay cost 2 * 0.5 days, the same as one unpaid day. The three
  // half-day entries add up to 1500 but are held at 1000. The absence on 2026-03-08 falls on a
  // Sunday and costs nothing.
  const std::vector<MonthCase> cases = {
      {"one unpaid day in 22 working days",
       {leave_on("2026-03-03", 1000, 0)},
       {},
       {},
       std::nullopt,
       0,
       "2026-03-01",
       "2026-03-31",
       {"unpaid_leave|Unpaid leave (1 day)|136364"}},
      {"two sick days at half pay cost one day",
       {leave_on("2026-03-03", 1000, 5000), leave_on("2026-03-04", 1000, 5000)},
       {},
       {},
       std::nullopt,
       0,
       "2026-03-01",
       "2026-03-31",
       {"sick_half_pay|Sick leave at half pay (2 days)|136364"}},
      {"leave on a rest day or a holiday deducts nothing",
       {leave_on("2026-03-07", 1000, 0), leave_on("2026-03-10", 1000, 0)},
       {},
       {"2026-03-10"},
       std::nullopt,
       0,
       "2026-03-01",
       "2026-03-31",
       {}},
      {"an absent mark on a leave day deducts only through the leave",
       {leave_on("2026-03-03", 1000, 0)},
       {{"2026-03-03", "absent"}},
       {},
       std::nullopt,
       0,
       "2026-03-01",
       "2026-03-31",
       {"unpaid_leave|Unpaid leave (1 day)|136364"}},
      {"three half-day entries on one day make one day",
       {leave_on("2026-03-03", 500, 0), leave_on("2026-03-03", 500, 0),
        leave_on("2026-03-03", 500, 0)},
       {},
       {},
       std::nullopt,
       0,
       "2026-03-01",
       "2026-03-31",
       {"unpaid_leave|Unpaid leave (1 day)|136364"}},
      {"absences in table order after authorised ones",
       {},
       {{"2026-03-02", "absent"},
        {"2026-03-03", "absent_authorised"},
        {"2026-03-04", "present"},
        {"2026-03-08", "absent"}},
       {},
       std::nullopt,
       0,
       "2026-03-01",
       "2026-03-31",
       {"unpaid_leave|Unpaid leave (1 day)|136364", "absence|Unauthorised absence (1 day)|136364"}},
      {"calendar days of a leap February",
       {leave_on("2024-02-05", 1000, 0)},
       {},
       {},
       "calendar_days_in_month",
       0,
       "2024-02-01",
       "2024-02-29",
       {"unpaid_leave|Unpaid leave (1 day)|103448"}},
      {"a fixed divisor of 26",
       {leave_on("2026-03-03", 1000, 0), leave_on("2026-03-04", 1000, 0),
        leave_on("2026-03-05", 500, 0)},
       {},
       {},
       "fixed_divisor",
       26,
       "2026-03-01",
       "2026-03-31",
       {"unpaid_leave|Unpaid leave (2.5 days)|288462"}},
      {"a holiday leaves the month one working day fewer",
       {leave_on("2026-03-03", 1000, 0)},
       {},
       {"2026-03-20"},
       std::nullopt,
       0,
       "2026-03-01",
       "2026-03-31",
       {"unpaid_leave|Unpaid leave (1 day)|142857"}},
      {"no leave and no absence",
       {},
       {{"2026-03-02", "present"}},
       {},
       std::nullopt,
       0,
       "2026-03-01",
       "2026-03-31",
       {}},
  };
  for (const MonthCase& row : cases) {
    // All three lists are replaced on each pass, so nothing carries over from the row before.
    hr.leave = row.leave;
    hr.attendance = row.attendance;
    hr.holidays = row.holidays;
    HrEmployeeView monthly = employee(PayFrequency::Monthly);
    monthly.settings.deduction_day_basis = row.basis;
    monthly.settings.day_rate_divisor = row.divisor;
    const auto pay = attendance_pay(books(), monthly, row.start, row.end, 3'000'000);
    // ASSERT, because the lines after it dereference the result.
    ASSERT_TRUE(pay) << row.name << ": " << pay.error().message;
    EXPECT_EQ(described(*pay), row.expected) << row.name;
    // A count of days worked is for the daily paid only, even when present marks exist.
    EXPECT_FALSE(pay->days_worked_milli) << row.name;
  }
}

TEST_F(AttendancePayTest, DailyStaffAreCountedAndWeeklyStaffLoseADayOfTheirWeek) {
  // Present gives 1000 and half gives 500, so the daily count is 1500; the absence adds nothing.
  // The same rows stay loaded for the weekly call.
  hr.attendance = {{"2026-03-02", "present"}, {"2026-03-03", "half"}, {"2026-03-04", "absent"}};
  const auto daily =
      attendance_pay(books(), employee(PayFrequency::Daily), "2026-03-02", "2026-03-08", 300'000);
  ASSERT_TRUE(daily) << daily.error().message;
  EXPECT_EQ(daily->days_worked_milli, 1500U);
  EXPECT_TRUE(daily->items.empty());

  // One absent day of a five-day week costs a fifth of the week's pay.
  const auto weekly = attendance_pay(books(), employee(PayFrequency::Weekly), "2026-03-02",
                                     "2026-03-08", 1'000'000);
  ASSERT_TRUE(weekly) << weekly.error().message;
  // Five working days make a divisor of 5000, and 1'000'000 * 1000 / 5000 is 200000. The half mark
  // brings no deduction.
  EXPECT_EQ(described(*weekly),
            std::vector<std::string>{"absence|Unauthorised absence (1 day)|200000"});
  EXPECT_FALSE(weekly->days_worked_milli);

  // With no rows the count is unset, which differs from a count of zero.
  hr.attendance.clear();
  const auto idle =
      attendance_pay(books(), employee(PayFrequency::Daily), "2026-03-02", "2026-03-08", 300'000);
  ASSERT_TRUE(idle);
  EXPECT_FALSE(idle->days_worked_milli) << "no rows, no days worked";
}

TEST_F(AttendancePayTest, RefusesABadDayBasisAndABadAttendanceDate) {
  HrEmployeeView monthly = employee(PayFrequency::Monthly);
  // The first basis is unknown and the second is known but has divisor 0; both end in the same
  // refusal. No leave or attendance is loaded, which shows that the basis is checked even with
  // nothing to deduct.
  for (const auto& [basis, divisor] :
       std::vector<std::pair<std::string, std::uint32_t>>{{"weekly", 0}, {"fixed_divisor", 0}}) {
    monthly.settings.deduction_day_basis = basis;
    monthly.settings.day_rate_divisor = divisor;
    EXPECT_EQ(refusal_of(attendance_pay(books(), monthly, "2026-03-01", "2026-03-31", 3'000'000)),
              "Choose working_days_in_month, calendar_days_in_month or fixed_divisor for "
              "deductions")
        << basis;
  }
  // As text this date sorts inside the period, so only parsing it can refuse it.
  hr.attendance = {{"2026-03-1x", "absent"}};
  EXPECT_EQ(refusal_of(attendance_pay(books(), employee(PayFrequency::Weekly), "2026-03-01",
                                      "2026-03-31", 1'000'000)),
            "Enter a valid date in YYYY-MM-DD format");
}

TEST(AttendanceDeductionTotal, CountsOnlyTheAttendanceDeductions) {
  const auto item = [](std::string id, core::Amount rate, std::uint32_t units) {
    PayrollItem one =
        test_support::one_of(test_support::pay_item(std::move(id), PayItemKind::Deduction,
                                                    PayItemTreatment::Ordinary, true, true),
                             rate);
    one.units_milli = units;
    return one;
  };
  // Half of 1001 rounds to 501, and 501 + 200 + 300 makes 1001; the sacco item is passed over
  // because of its id.
  const std::vector<PayrollItem> items = {item("unpaid_leave", 1001, 500),
                                          item("sick_half_pay", 200, 1000),
                                          item("absence", 300, 1000), item("sacco", 9999, 1000)};
  EXPECT_EQ(attendance_deduction_total(items), 1001);  // 500.5 rounds up to 501
  EXPECT_EQ(refusal_of(attendance_deduction_total(std::vector{item("absence", -1, 1000)})),
            "Enter a non-negative amount");
  // In thousandths this is 1,000,000.001 units, just above the limit.
  EXPECT_EQ(refusal_of(attendance_deduction_total(std::vector{item("absence", 1, 1'000'000'001)})),
            "Enter at most 1,000,000 units");
}

}  // namespace
// 10000 checks that the zero of the whole number stays, 1 that zeros before the last digit stay,
// and 0 that the point goes when the whole fraction does.
TEST(FormatMilliShort, WritesACountWithoutItsTrailingZeros) {
  const std::pair<std::int64_t, std::string> cases[] = {{4000, "4"}, {1500, "1.5"}, {250, "0.25"},
                                                        {0, "0"},    {10000, "10"}, {-1500, "-1.5"},
                                                        {1, "0.001"}};
  for (const auto& [milli, text] : cases) EXPECT_EQ(format_milli_short(milli), text) << milli;
}

}  // namespace tavoro::db
