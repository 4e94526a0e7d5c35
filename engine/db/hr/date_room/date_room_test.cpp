// The last day HR takes for what it works later dates out from, on a book
// whose today is that day itself: each write takes 9998-12-31 and refuses the
// calendar's last year, where the later steps would have no room.
#include "db/hr_links/date_room.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "db/hr/contracts/testing/contract_fixture.hpp"
#include "db/hr/exits/dues/testing/dues_fixture.hpp"
#include "db/hr/exits/testing/exit_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;

// The code and message as `refusal` reports them. Comparing the whole text means that a write
// turned down for some other reason does not pass as a date refusal.
constexpr std::string_view kNoRoom = "INVALID_INPUT: Choose a date on or before 9998-12-31";

// The start date goes into both the employee and the contract, so the two agree and neither is
// refused for differing from the other.
Json hire_of(std::string_view name, std::string_view start) {
  EmployeeInput record = test_support::person(std::string(name), std::string(start));
  return Json{{"employee", employee_input_to_json(record)},
              {"contract", Json{{"kind", "permanent"},
                                {"startDate", start},
                                {"particulars", test_support::filled_particulars()}}}};
}

// One book holds everything the cases below refer to: the modules switched on, a leave type, a
// permanent employee e-1, a casual employee e-2, and a candidate c-1 in an open job opening. A new
// case can rely on these ids.
class HrDateRoomTest : public test_support::DuesTest {
 public:
  void SetUp() override {
    DuesTest::SetUp();
    // With today on the boundary, 9998-12-31 is not a future date, so a method that turns future
    // dates away has no such reason to refuse it.
    host->now = "9998-12-31T06:00:00.000Z";
    for (const std::string_view id :
         {"hr", "leave", "payroll", "discipline", "recruitment", "attendance"}) {
      set_module(id, true);
    }
    add_type(test_support::TypeRow{.id = "annual", .accrual = "monthly", .pack_key = "ke.annual"});
    put("e-1", test_support::pay_record("Wanjiru", 52'000'00, "2025-01-01"));
    EmployeeInput casual = test_support::person("Juma", "2025-01-01");
    // Set for `convertCasual`, the one case that acts on e-2.
    casual.employment_type = EmploymentType::Casual;
    put("e-2", casual);
    exec(
        "INSERT INTO job_openings(id,title,description,headcount,employment_type,status,"
        "created_by,created_at) VALUES('o-1','Cashier','',1,'permanent','open','device-owner',"
        "'2025-01-01T08:00:00Z')");
    // Goes in after the opening because the row names o-1. The job offer case needs this
    // candidate.
    exec(
        "INSERT INTO candidates(id,opening_id,name,email,phone,stage,stage_on,created_by,"
        "created_at) VALUES('c-1','o-1','Amina','amina@example.com','+254700000001',"
        "'interview','2025-01-02','device-owner','2025-01-02T08:00:00Z')");
  }
};

TEST_F(HrDateRoomTest, EachWriteTakesTheDayBeforeTheCalendarsLastYearAndRefusesThatYear) {
  // The argument is a function because each input is built three times, for two refused days and
  // one accepted day, and each method carries the day in a different place. std::function lets one
  // of the lambdas capture the fixture.
  struct Case {
    std::string_view method;
    std::function<Json(std::string_view)> argument;
  };
  // Order matters: the accepting loop runs all cases on the same book, so each write finds the
  // results of those before it. A new case has to fit into that sequence.
  const Case cases[] = {
      {"startExit",
       [](std::string_view day) {
         Json input = test_support::exit_input("resignation", day);
         // Fixed well before the limit, so that the notice date is not what gets refused.
         input["noticeGivenOn"] = "2025-02-01";
         return input;
       }},
      {"openHrCase",
       [](std::string_view day) {
         return Json{
             {"employeeId", "e-1"}, {"kind", "note"}, {"category", "Lateness"}, {"openedOn", day}};
       }},
      {"recordPayChange",
       [](std::string_view day) {
         return Json{{"employeeId", "e-1"},
                     {"effectiveDate", day},
                     {"basicPay", 60'000'00},
                     {"recurringItems", Json::array()},
                     {"note", "Review"}};
       }},
      {"recordEmployeeEvent",
       [](std::string_view day) {
         return Json{{"employeeId", "e-1"},
                     {"kind", "job"},
                     {"effectiveDate", day},
                     {"data", {{"jobTitle", "Supervisor"}}},
                     {"note", ""}};
       }},
      {"recordEmployeeEvent",
       [](std::string_view day) {
         // The effective date stays inside the limit in each run; the day under test is only in
         // the event's data. This shows that the new probation end is checked as well as the date
         // of the event.
         return Json{{"employeeId", "e-1"},
                     {"kind", "probation_extend"},
                     {"effectiveDate", "9998-06-30"},
                     {"data", {{"probationEnd", day}}},
                     {"note", "Agreed with the employee"}};
       }},
      {"recordSalaryAdvance",
       [this](std::string_view day) {
         // The account is looked up through the fixture, which is why this lambda captures `this`.
         return Json{
             {"employeeId", "e-1"}, {"amount", 10'000'00},      {"moneyAccountId", account("1020")},
             {"date", day},         {"recoverPerRun", nullptr}, {"note", "Rent"}};
       }},
      {"saveContract",
       [](std::string_view day) { return test_support::contract_input("e-1", "permanent", day); }},
      {"saveContract",
       [](std::string_view day) {
         // The start stays at 9998-01-01, before the accepted end of 9998-12-31, so the term is in
         // order and a refusal comes from the end date. The case above covers the start.
         Json input = test_support::contract_input("e-1", "fixed_term", "9998-01-01");
         input["endDate"] = day;
         return input;
       }},
      {"recordEmployeeEvent",
       [](std::string_view day) {
         // As with the probation end, only the date inside the data moves: here it is the
         // contract's end.
         return Json{{"employeeId", "e-1"},
                     {"kind", "contract"},
                     {"effectiveDate", "9998-06-30"},
                     {"data", {{"contractEnd", day}}},
                     {"note", ""}};
       }},
      {"recordAttendance",
       [](std::string_view day) {
         return Json{{"date", day},
                     {"rows", Json::array({Json{{"employeeId", "e-1"},
                                                {"status", "absent"},
                                                {"hoursMilli", nullptr},
                                                {"note", ""}}})}};
       }},
      {"saveJobOffer",
       [](std::string_view day) {
         return Json{{"candidateId", "c-1"},
                     {"startDate", day},
                     {"contractKind", "permanent"},
                     {"salary", 5'000'000}};
       }},
      {"hireEmployee", [](std::string_view day) { return hire_of("Achieng", day); }},
      {"saveEmployee",
       [](std::string_view day) {
         return employee_input_to_json(test_support::person("Otieno", std::string(day)));
       }},
      {"recordLeave",
       [](std::string_view day) {
         // Start and end are the same day, so the accepted run records leave for 9998-12-31 alone.
         return Json{
             {"employeeId", "e-1"},     {"typeId", "annual"},      {"startDate", day},
             {"endDate", day},          {"halfStart", false},      {"halfEnd", false},
             {"reason", "Family"},      {"attachmentId", nullptr}, {"expectedReturnDate", nullptr},
             {"overrideNote", "Agreed"}};
       }},
      {"adjustLeave",
       [](std::string_view day) {
         // The leave year is left empty here, so the effective date is the only date in the input.
         return Json{{"employeeId", "e-1"},  {"typeId", "annual"}, {"daysMilli", 1'000},
                     {"effectiveDate", day}, {"leaveYear", ""},    {"note", "Agreed"}};
       }},
      // The leave year named apart from the date: its first day counts.
      {"adjustLeave",
       [](std::string_view day) {
         // Both refused days shorten to "9999", a year whose first day, 9999-01-01, is past the
         // limit. The accepted day gives "9998", which starts on 9998-01-01. The effective date is
         // within the limit in all three runs.
         return Json{{"employeeId", "e-1"},
                     {"typeId", "annual"},
                     {"daysMilli", 1'000},
                     {"effectiveDate", "9998-06-30"},
                     {"leaveYear", day.substr(0, 4)},
                     {"note", "Agreed"}};
       }},
      {"convertCasual",
       [](std::string_view day) {
         // The contract keeps its 2025 date throughout, so only the effective date of the
         // conversion reaches the limit.
         return Json{{"employeeId", "e-2"},
                     {"effectiveDate", day},
                     {"contract", test_support::contract_input("e-2", "permanent", "2025-01-01")},
                     {"note", "Monthly terms"}};
       }},
      // Last: the holiday it saves leaves the day no leave days to count.
      {"saveHoliday",
       [](std::string_view day) {
         return Json{
             {"date", day}, {"name", "Founders' Day"}, {"source", "company"}, {"archived", false}};
       }},
  };
  // All refusals run before any write is accepted, so the audit count below can be exactly zero.
  // The two days are the ends of the refused year; 9999-01-01 is the first day past the limit and
  // would expose a check that is off by one.
  for (const Case& c : cases) {
    EXPECT_EQ(refusal(c.method, {c.argument("9999-12-31")}), kNoRoom) << c.method;
    EXPECT_EQ(refusal(c.method, {c.argument("9999-01-01")}), kNoRoom) << c.method;
  }
  // Nothing of the refused writes was kept.
  EXPECT_EQ(count("SELECT count(*) FROM audit_log WHERE action LIKE 'hr.%'"), 0);
  // `refusal` gives "answered" when the call succeeds, so this loop proves that the limit day
  // itself is taken.
  for (const Case& c : cases) {
    EXPECT_EQ(refusal(c.method, {c.argument("9998-12-31")}), "answered") << c.method;
  }

  // An opening balance imported for the last year is refused on its row alone.
  const Json imported = ok("importOpeningLeaveCsv", {Json{{"text",
                                                           "Staff No,Leave-Type,Balance,As at\r\n"
                                                           "e-1,annual,2,9999-01-01\r\n"
                                                           "e-1,annual,3,9998-12-31\r\n"},
                                                          {"asAt", "9998-12-31"}}});
  // The heading line is row 1, so the refused 9999-01-01 line is row 2. The line after it is still
  // imported, which makes the count 1. The error's text is the same message without its code in
  // front.
  EXPECT_EQ(imported, Json::parse(R"({"imported":1,"errors":[{"row":2,"code":"refused",
    "text":"Choose a date on or before 9998-12-31"}]})"));
}

}  // namespace
}  // namespace tavoro::db
