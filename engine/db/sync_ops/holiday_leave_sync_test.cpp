// Two devices of one business over the relay, apart: one changes the holiday
// calendar on Wednesday 25 March 2026, the other records Amina's annual leave
// for that week, Monday 23 to Friday 27 March. Each device recounts leave over
// a holiday only as it saves or archives it, and only the leave it holds then,
// so it is the arrival of the other's write that must recount. Whichever write
// reaches the space first, both devices end with the same ledger, the week
// taking the days the calendar as it stands leaves, and no conflict: the
// holiday saved gives the day back (4 of 5 working days), the holiday archived
// charges it (5).
#include <gtest/gtest.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <tuple>

#include "db/hr/exits/decisions/testing/final_period_writes.hpp"
#include "db/payroll/employees/employee_input.hpp"
#include "db/payroll/testing/payroll_fixture.hpp"
#include "db/sync/testing/convergence_checks.hpp"
#include "db/sync/testing/two_devices.hpp"

namespace tavoro::db::test_support {
namespace {

using core::Json;

constexpr const char* kHolidayDay = "2026-03-25";

struct CalendarCase {
  const char* name;
  bool archive;             // the holiday is on both calendars, and archived
  std::int64_t days_milli;  // what the week takes once both have met
};

void PrintTo(const CalendarCase& calendar, std::ostream* out) {
  *out << calendar.name;
}

constexpr CalendarCase kCalendarCases[] = {
    {"HolidaySaved", false, 4'000},
    {"HolidayArchived", true, 5'000},
};

class HolidayLeaveSyncTest : public TwoDeviceSyncTest,
                             public ::testing::WithParamInterface<std::tuple<CalendarCase, bool>> {
 protected:
  void share() {
    host_->now = "2026-03-16T09:00:00.000Z";
    ASSERT_TRUE(first_.open() && second_.open());
    ASSERT_TRUE(first_.must("setupCompany", {core::parse_json(kPayrollSetup)[0]}))
        << first_.failure();
    for (const char* module : {"hr", "leave", "payroll"}) {
      ASSERT_TRUE(first_.must("setModuleEnabled", {module, true})) << first_.failure();
    }
    const auto hired = first_.must(
        "saveEmployee", {employee_input_to_json(pay_record("Amina", 50'000'00, "2025-01-01"))});
    ASSERT_TRUE(hired) << first_.failure();
    amina_ = (*hired)["id"].get<std::string>();
    ASSERT_TRUE(first_.turn_on(true) && second_.turn_on(false));
    ASSERT_NO_FATAL_FAILURE(exchange());
  }

  // Her annual leave left at the end of March, in thousandths of a day.
  std::int64_t leave_left(SyncDevice& device) {
    const auto balances =
        device.must("leaveBalances", {Json{{"employeeId", amina_}, {"asAt", "2026-03-31"}}});
    EXPECT_TRUE(balances) << device.failure();
    if (!balances) return -1;
    for (const Json& balance : *balances) {
      if (balance["typeId"] == "lt:ke.annual") return balance["availableMilli"].get<std::int64_t>();
    }
    return -1;
  }

  std::string amina_;
};

TEST_P(HolidayLeaveSyncTest, TheWeeksLeaveFollowsTheCalendarOnBothDevicesInEitherOrder) {
  const auto& [calendar, holiday_first] = GetParam();
  ASSERT_NO_FATAL_FAILURE(share());
  const Json holiday = company_holiday(kHolidayDay);
  if (calendar.archive) {
    ASSERT_TRUE(first_.must("saveHoliday", {holiday})) << first_.failure();
    ASSERT_NO_FATAL_FAILURE(exchange());
  }
  const std::int64_t before = leave_left(first_);
  ASSERT_EQ(leave_left(second_), before);

  ASSERT_TRUE(first_.must(calendar.archive ? "archiveHoliday" : "saveHoliday", {holiday}))
      << first_.failure();
  Json week = annual_leave_day(amina_, "lt:ke.annual", "2026-03-23");
  week["endDate"] = "2026-03-27";
  const auto recorded = second_.must("recordLeave", {week});
  ASSERT_TRUE(recorded) << second_.failure();
  // Counted apart, the week takes what each device's own calendar leaves.
  EXPECT_EQ(before - leave_left(second_), calendar.archive ? 4'000 : 5'000);

  SyncDevice& early = holiday_first ? first_ : second_;
  SyncDevice& late = holiday_first ? second_ : first_;
  ASSERT_TRUE(early.drain(relay_, random_, none_)) << early.failure();
  ASSERT_TRUE(late.drain(relay_, random_, none_)) << late.failure();
  // The recount each arrival makes is sent on at the next meeting.
  ASSERT_NO_FATAL_FAILURE(exchange());
  ASSERT_NO_FATAL_FAILURE(exchange());

  expect_same_books();
  const std::string request =
      cells_text(second_.books().connection, "SELECT id FROM leave_requests");
  for (SyncDevice* device : {&first_, &second_}) {
    SCOPED_TRACE(device->node());
    EXPECT_EQ(cells_text(device->books().connection,
                         "SELECT -sum(days_milli) FROM leave_ledger WHERE source_id=" +
                             sql_text_literal(request)),
              std::to_string(calendar.days_milli));
    EXPECT_EQ(before - leave_left(*device), calendar.days_milli);
  }
}

INSTANTIATE_TEST_SUITE_P(BothOrders, HolidayLeaveSyncTest,
                         ::testing::Combine(::testing::ValuesIn(kCalendarCases), ::testing::Bool()),
                         [](const auto& param) {
                           return std::string(std::get<0>(param.param).name) +
                                  (std::get<1>(param.param) ? "TheHolidayReachesTheSpaceFirst"
                                                            : "TheLeaveReachesTheSpaceFirst");
                         });

}  // namespace
}  // namespace tavoro::db::test_support
