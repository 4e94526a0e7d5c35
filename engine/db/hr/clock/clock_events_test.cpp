// The time clock on a Kenyan book (Africa/Nairobi, three hours ahead of UTC):
// punches are UTC instants, and the day they mark and its hours are read in
// the book's zone.
#include "db/hr/clock/clock_events.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/dates.hpp"
#include "db/hr/attendance/testing/attendance_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;

// Each test starts signed in as the employee e-1. A punch sets the host clock first and then calls
// the bound method, so the time under test comes from the clock and not from an argument.
class ClockTest : public test_support::AttendanceTest {
 public:
  void SetUp() override {
    AttendanceTest::SetUp();
    put("e-1", test_support::worker("Wanjiku"));
    act_as("e-1");
  }

  // The punch at the UTC instant; its refusal's message, or "ok".
  std::string punch(std::string_view method, std::string_view at) {
    host->now = std::string(at);
    const auto reply = run(method, {Json{{"deviceId", nullptr}}});
    return reply ? "ok" : reply.error().message;
  }
};

TEST_F(ClockTest, PairsOfPunchesGiveTheLocalDaysHours) {
  // The marked and next_day texts read as status, hours in thousandths and source, with "-" for no
  // hours and "none" for a day without a mark.
  struct Case {
    std::string name;
    std::vector<std::string> punches;  // UTC instants, in then out alternately
    std::string date;
    std::string marked;
    std::string next_day;
  };
  // Nairobi is three hours ahead, so 05:00Z is 08:00 local. The night shift from 19:00Z to 03:00Z
  // runs 22:00 to 06:00 and its 8 hours stay on the 26th, while an in at 21:30Z on the 26th is
  // already 00:30 on the 27th.
  const std::vector<Case> cases{
      {"08:00-12:30 and 13:30-17:00",
       {"2024-02-26T05:00:00.000Z", "2024-02-26T09:30:00.000Z", "2024-02-26T10:30:00.000Z",
        "2024-02-26T14:00:00.000Z"},
       "2024-02-26",
       "present 8000 phone",
       "none"},
      {"a second in alone clears the hours",
       {"2024-02-26T05:00:00.000Z", "2024-02-26T09:30:00.000Z", "2024-02-26T10:30:00.000Z"},
       "2024-02-26",
       "present - phone",
       "none"},
      {"22:00 to 06:00 counts on the first day",
       {"2024-02-26T19:00:00.000Z", "2024-02-27T03:00:00.000Z"},
       "2024-02-26",
       "present 8000 phone",
       "none"},
      {"00:30 local is the next UTC day's evening",
       {"2024-02-26T21:30:00.000Z", "2024-02-27T05:30:00.000Z"},
       "2024-02-27",
       "present 8000 phone",
       "none"},
      {"25 hours are capped at 24",
       {"2024-02-26T05:00:00.000Z", "2024-02-27T06:00:00.000Z"},
       "2024-02-26",
       "present 24000 phone",
       "none"},
  };
  for (std::size_t n = 0; n < cases.size(); ++n) {
    const Case& c = cases[n];
    const std::string id = "c-" + std::to_string(n);
    put(id, test_support::worker("Worker " + std::to_string(n)));
    // Clears the user link of every employee, so no worker from an earlier case is still linked
    // when the new one signs in.
    exec("UPDATE employees SET user_id=NULL");
    act_as(id);
    for (std::size_t i = 0; i < c.punches.size(); ++i) {
      EXPECT_EQ(punch(i % 2 == 0 ? "clockIn" : "clockOut", c.punches[i]), "ok") << c.name;
    }
    EXPECT_EQ(day(id, c.date), c.marked) << c.name;
    // The day after has to stay unmarked, which shows that an out past midnight marks only the day
    // of its in.
    EXPECT_EQ(day(id, *core::add_days(c.date, 1)), c.next_day) << c.name;
  }
}

// Each refusal has its own message, so the test also shows which check stopped the punch.
TEST_F(ClockTest, PunchesAlternateAndTheClockMustAdvance) {
  EXPECT_EQ(punch("clockOut", "2024-02-26T05:00:00.000Z"), "Clock in first");
  EXPECT_EQ(punch("clockIn", "2024-02-26T05:00:00.000Z"), "ok");
  EXPECT_EQ(punch("clockIn", "2024-02-26T06:00:00.000Z"), "You're already clocked in");
  // The same instant in the book's own offset has not moved on.
  EXPECT_EQ(punch("clockOut", "2024-02-26T08:00:00.000+03:00"),
            "The clock has not advanced since your last event. Try again shortly.");
  // An hour after the in, an out is due and the clock has advanced, so the blank device is the one
  // thing left to refuse.
  host->now = "2024-02-26T06:00:00.000Z";
  EXPECT_EQ(refusal("clockOut", {Json{{"deviceId", "  "}}}), "INVALID_INPUT: Invalid device");
  // Of all the attempts above only the accepted in left a row.
  EXPECT_EQ(count("SELECT COUNT(*) FROM clock_events"), 1);

  const Json last = ok("myClock", {});
  EXPECT_EQ(last["kind"], "in");
  EXPECT_EQ(last["deviceId"], nullptr);
  EXPECT_EQ(refusal("myClock", {1}), "INVALID_INPUT: myClock takes no arguments");
}

// The punches are stored, yet the day keeps its status and source from the sheet and gains no
// hours.
TEST_F(ClockTest, AHandMarkedDayKeepsItsMark) {
  mark("e-1", "2024-02-26", AttendanceStatus::Absent);
  EXPECT_EQ(punch("clockIn", "2024-02-26T05:00:00.000Z"), "ok");
  EXPECT_EQ(punch("clockOut", "2024-02-26T14:00:00.000Z"), "ok");
  EXPECT_EQ(count("SELECT COUNT(*) FROM clock_events"), 2);
  EXPECT_EQ(day("e-1", "2024-02-26"), "absent - sheet");
}

// The first range ends at 08:00+03:00, exactly the 05:00Z in, and finds nothing because the end is
// excluded. The second starts at that same instant and finds both punches, because the start is
// included.
TEST_F(ClockTest, ThePunchesOfAPeriodAreComparedAsInstants) {
  EXPECT_EQ(punch("clockIn", "2024-02-26T05:00:00.000Z"), "ok");
  EXPECT_EQ(punch("clockOut", "2024-02-26T14:00:00.000Z"), "ok");
  // Local midnight to midnight of the 26th, given in the book's offset.
  const auto events = clock_events_between(books(), "e-1", "2024-02-26T00:00:00+03:00",
                                           "2024-02-26T08:00:00+03:00");
  ASSERT_TRUE(events);
  ASSERT_EQ(events->size(), 0U);
  const auto day_events = clock_events_between(books(), "e-1", "2024-02-26T08:00:00+03:00",
                                               "2024-02-27T00:00:00+03:00");
  ASSERT_TRUE(day_events);
  EXPECT_EQ(day_events->size(), 2U);
  EXPECT_EQ(*book_local_time(books(), "2024-02-26T21:30:00.000Z"), "2024-02-27T00:30:00");
}

}  // namespace
}  // namespace tavoro::db
