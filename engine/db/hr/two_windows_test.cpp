// Two windows on one book, each a connection of its own to the file: the
// first commits a write just before the second's write takes the book's lock,
// the moment a check made before the second's transaction would have passed on
// what it read before the first's rows. Every check of the second write runs
// inside it, so it is refused as it would be had it come after: a day dated
// after a last day someone else just recorded, a balance another pay-out just
// took, a spell another rehire just opened.
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "db/base/testing/before_write_lock.hpp"
#include "db/entry/entry.hpp"
#include "db/entry/testing/shared_file_fixture.hpp"
#include "db/hr/attendance/testing/attendance_fixture.hpp"
#include "db/hr/leave_ledger/testing/leave_fixture.hpp"
#include "db/payroll/testing/role_accounts.hpp"

namespace tavoro::db {
namespace {

using core::Json;

// Wanjiku ("e-1"), hired 1 January 2024 and linked to the member m-1, on a
// book whose today is 1 March 2024, with 21 days of annual leave a year.
class HrTwoWindowsTest : public test_support::OnBookFile<test_support::LeaveTest> {
 public:
  void SetUp() override {
    OnBookFile::SetUp();
    for (const std::string_view id : {"hr", "leave", "attendance", "payroll"}) {
      set_module(id, true);
    }
    for (const std::string& insert : test_support::payroll_role_account_inserts(true)) {
      exec(insert);
    }
    add_type(test_support::TypeRow{.id = "annual", .pack_key = "ke.annual"});
    EmployeeInput input = test_support::worker("Wanjiku");
    input.overtime_eligible = true;
    put("e-1", input);
    record_event("e-1", EventKind::Hire, "2024-01-01");
    exec("UPDATE employees SET user_id='m-1' WHERE id='e-1'");
  }

  struct Write {
    std::string method;
    Json argument;
  };

  static Json change(std::string_view kind, std::string_view date, Json data) {
    return Json{{"employeeId", "e-1"},
                {"kind", kind},
                {"effectiveDate", date},
                {"data", std::move(data)},
                {"note", "Agreed"}};
  }

  static Json leave(std::string_view start) {
    return Json{
        {"employeeId", "e-1"},     {"typeId", "annual"},      {"startDate", start},
        {"endDate", start},        {"halfStart", false},      {"halfEnd", false},
        {"reason", "Family"},      {"attachmentId", nullptr}, {"expectedReturnDate", nullptr},
        {"overrideNote", "Agreed"}};
  }

  static Json pay_out(std::int64_t days_milli) {
    return Json{{"employeeId", "e-1"},           {"typeId", "annual"}, {"daysMilli", days_milli},
                {"effectiveDate", "2024-02-01"}, {"leaveYear", ""},    {"note", "Agreed"}};
  }
};

TEST_F(HrTwoWindowsTest, AWriteChecksWhatTheOtherWindowCommittedJustBeforeIt) {
  const Write last_day{"recordEmployeeEvent",
                       change("exit", "2024-02-15", Json{{"reason", "resignation"}})};
  const std::string not_employed = "INVALID_INPUT: The employee is not employed on that date";
  struct Case {
    const char* what;
    std::function<void()> before;  // on the first window, before the second opens
    Write first;
    Write second;
    bool as_employee;  // the second window signed in as Wanjiku
    std::string refusal;
  };
  const Case cases[] = {
      {"two pay-outs of 15 of her 21 days",
       nullptr,
       {"encashLeave", pay_out(15'000)},
       {"encashLeave", pay_out(15'000)},
       false,
       "INVALID_INPUT: Only 6.000 days are available to pay out"},
      {"two rehires after one exit, each alone in the gap",
       [&] { record_event("e-1", EventKind::Exit, "2024-01-31", R"({"reason":"resignation"})"); },
       {"recordEmployeeEvent", change("rehire", "2024-02-10", Json::object())},
       {"recordEmployeeEvent", change("rehire", "2024-02-20", Json::object())},
       false,
       "INVALID_INPUT: Rehire is only for someone who has left. To correct a wrong exit, reverse "
       "the exit event."},
      {"leave recorded after the last day",
       nullptr,
       last_day,
       {"recordLeave", leave("2024-02-20")},
       false,
       "INVALID_INPUT: The employee is not employed on the first day of this leave"},
      {"leave she asks for after her last day",
       nullptr,
       last_day,
       {"requestLeave",
        [] {
          Json own = leave("2024-02-20");
          own.erase("employeeId");
          return own;
        }()},
       true,
       "INVALID_INPUT: The employee is not employed on the first day of this leave"},
      {"a pay-out dated after the last day",
       nullptr,
       last_day,
       {"adjustLeave",
        [] {
          Json movement = pay_out(1'000);
          movement["effectiveDate"] = "2024-02-20";
          return movement;
        }()},
       false,
       not_employed},
      {"an attendance sheet's mark after the last day",
       nullptr,
       last_day,
       {"recordAttendance", Json{{"date", "2024-02-20"},
                                 {"rows",
                                  {{{"employeeId", "e-1"},
                                    {"status", "present"},
                                    {"hoursMilli", nullptr},
                                    {"note", ""}}}}}},
       false,
       "INVALID_INPUT: Wanjiku is not employed on 2024-02-20"},
      {"overtime HR records after the last day",
       nullptr,
       last_day,
       {"submitOvertime", Json{{"employeeId", "e-1"},
                               {"date", "2024-02-20"},
                               {"hoursMilli", 2000},
                               {"class", "weekday"},
                               {"rateBps", nullptr},
                               {"note", ""}}},
       false,
       not_employed},
      {"overtime she claims after her last day",
       nullptr,
       last_day,
       {"submitMyOvertime", Json::array({"2024-02-20", 2000, "weekday", ""})},
       true,
       "LEAVER_READ_ONLY: Your employment has ended, so self-service is read-only."},
      {"her clocking in after her last day",
       nullptr,
       last_day,
       {"clockIn", Json{{"deviceId", nullptr}}},
       true,
       "INVALID_INPUT: Wanjiku is not employed on 2024-03-01"},
  };
  for (const Case& one : cases) {
    SCOPED_TRACE(one.what);
    TearDown();
    SetUp();
    if (one.before) one.before();
    auto other = another_window();
    ASSERT_TRUE(other) << other.error().message;
    if (one.as_employee) other->session_actor = test_support::member_actor({});
    test_support::BeforeWriteLock first(other->connection,
                                        [&] { ok(one.first.method, {one.first.argument}); });
    const std::vector<Json> args = {one.second.argument};
    const auto second = dispatch(*other, one.second.method, args);
    EXPECT_TRUE(first.ran()) << "the second write took the lock after the first committed";
    const std::string said =
        second ? "answered" : second.error().code + ": " + second.error().message;
    EXPECT_EQ(said, one.refusal);
  }
}

}  // namespace
}  // namespace tavoro::db
