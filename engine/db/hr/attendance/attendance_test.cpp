// The attendance register on a Kenyan book whose today is Friday 1 March 2024:
// the day sheet's size and suggestions, the CSV import's row errors, the ids
// every device works out alike, and whose people a caller may mark.
#include "db/hr/attendance/attendance_days.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "db/hr/attendance/attendance_reports.hpp"
#include "db/hr/attendance/attendance_sheet.hpp"
#include "db/hr/attendance/branch_scope.hpp"
#include "db/hr/attendance/testing/attendance_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;

// Three people cover the branch cases: e-1 in b-1, e-2 in b-2 and e-3 with no branch. Their names
// sort in the opposite order to their ids, so a list in name order reads e-3, e-2, e-1.
class AttendanceDaysTest : public test_support::AttendanceTest {
 public:
  void SetUp() override {
    AttendanceTest::SetUp();
    put("e-1", test_support::worker("Wanjiku", "b-1"));
    put("e-2", test_support::worker("Otieno", "b-2"));
    put("e-3", test_support::worker("Achieng"));
    // Only e-1 has a staff number; the other two show what happens when the id stands in for it.
    exec("UPDATE employees SET staff_number='S-1' WHERE id='e-1'");
  }

  Json sheet(std::string_view date, Json rows) {
    return Json{{"date", date}, {"rows", std::move(rows)}};
  }

  Json row(std::string_view employee, std::string_view status) {
    // All four keys are sent, with null hours and an empty note standing for a mark without
    // details.
    return Json{
        {"employeeId", employee}, {"status", status}, {"hoursMilli", nullptr}, {"note", ""}};
  }
};

TEST_F(AttendanceDaysTest, ASheetHoldsOneToFiveThousandPeople) {
  const std::string refused = "INVALID_INPUT: Mark between 1 and 5,000 people at once";
  EXPECT_EQ(refusal("recordAttendance", {sheet("2024-03-01", Json::array())}), refused);
  Json many = Json::array();
  // The same person 5,001 times is enough, because the limit counts rows.
  for (int i = 0; i < 5001; ++i) many.push_back(row("e-1", "present"));
  EXPECT_EQ(refusal("recordAttendance", {sheet("2024-03-01", many)}), refused);
  EXPECT_EQ(count("SELECT COUNT(*) FROM attendance_days"), 0);

  // With one row fewer the sheet is exactly at the limit and is accepted. All 5,000 rows come back
  // although they share a single stored day.
  many.erase(many.begin());
  const Json saved = ok("recordAttendance", {sheet("2024-03-01", many)});
  ASSERT_EQ(saved.size(), 5000U);
  EXPECT_EQ(day("e-1", "2024-03-01"), "present - sheet");
}

TEST_F(AttendanceDaysTest, TheSheetSuggestsLeaveHolidaysAndRestDays) {
  // 3 March is a Sunday after the book's today. Absent can be stored there, while present on a
  // future date is refused.
  mark("e-1", "2024-03-03", AttendanceStatus::Absent);
  const Json sunday = ok("attendanceSheet", {"2024-03-03", nullptr});
  // Two suggested rest days and one stored mark.
  ASSERT_EQ(sunday.size(), 3U);
  // Name order: Achieng, Otieno, Wanjiku; only the stored day has a recorder.
  EXPECT_EQ(sunday[0]["status"], "rest");
  EXPECT_EQ(sunday[0]["recordedBy"], "");
  EXPECT_EQ(sunday[2]["status"], "absent");
  EXPECT_EQ(sunday[2]["source"], "sheet");
  EXPECT_EQ(sunday[2]["id"], attendance_day_id("e-1", "2024-03-03"));
  // A working day nobody marked lists nobody.
  EXPECT_EQ(ok("attendanceSheet", {"2024-03-04", nullptr}), Json::array());
}

TEST_F(AttendanceDaysTest, ApprovedLeaveShowsOnTheSheetAndInTheEmployeesMonth) {
  for (const std::string_view id : {"approvals", "leave"}) set_module(id, true);
  ok("seedLeaveTypes", {});
  // The leave type goes in by SQL with an entitlement of 0, while the request below takes three
  // days and carries an override note.
  exec(
      "INSERT INTO leave_types(id,name,unit,entitlement_milli,accrual,pay_tiers_json,"
      "requires_document,archived) VALUES('study','Study leave','working_days',0,'none','[]',0,0)");
  record_event("e-1", EventKind::Hire, "2024-01-01");
  ok("recordLeave", {Json{{"employeeId", "e-1"},
                          {"typeId", "study"},
                          {"startDate", "2024-02-26"},
                          {"endDate", "2024-02-28"},
                          {"halfStart", false},
                          {"halfEnd", false},
                          {"reason", "Exams"},
                          {"attachmentId", nullptr},
                          {"expectedReturnDate", nullptr},
                          {"overrideNote", "Agreed"}}});
  // Marks a day inside the approved leave, so the month below shows which of the two wins.
  mark("e-1", "2024-02-28", AttendanceStatus::Absent);
  const Json monday = ok("attendanceSheet", {"2024-02-26", nullptr});
  // A Monday: the two people without leave or a mark are not listed.
  ASSERT_EQ(monday.size(), 1U);
  EXPECT_EQ(monday[0]["status"], "leave");
  EXPECT_EQ(monday[0]["recordedBy"], "");

  // From here on the caller is e-1, whose own month is read.
  act_as("e-1");
  std::string month;
  for (const Json& entry : ok("myAttendance", {Json{{"startDate", "2024-02-01"}}})) {
    month += entry["date"].get<std::string>() + " " + entry["status"].get<std::string>() + "; ";
  }
  // The mark replaces the leave on the 28th. February's Sundays do not appear, so this list leaves
  // out the rest days a day sheet would suggest.
  EXPECT_EQ(month, "2024-02-26 leave; 2024-02-27 leave; 2024-02-28 absent; ");
}

TEST_F(AttendanceDaysTest, AnImportReportsEachBadRowAndWritesTheRest) {
  // The headings use the alternative names and capitals. The header is row 1, so the blank line is
  // row 3 and the last line is row 10. The first row finds its person by staff number, the "e-2"
  // row by id.
  const std::string csv =
      "Staff No,Date,Mark,Hours,Notes\n"
      "S-1,2024-02-26,Present,7.5,\n"
      "\n"
      "e-2,2024-02-26,absent authorised,,Sick child\n"
      "S-1,2024-02-27,present,7.5000,\n"
      "S-1,2024-02-28,late,,\n"
      "S-1,2024-02-29,present,-1,\n"
      "S-1,2024-03-02,present,,\n"
      "S-9,2024-02-26,present,,\n"
      "S-1,29/02/2024,present,,\n";
  const Json result = ok("importAttendanceCsv", {Json{{"text", csv}}});
  EXPECT_EQ(result["imported"], 2);
  std::vector<std::string> errors;
  for (const Json& error : result["errors"]) {
    errors.push_back(std::to_string(error["row"].get<int>()) + " " +
                     error["code"].get<std::string>());
  }
  // Rows 2 and 4 are written and the blank row 3 is not reported. "7.5000" fails for its fourth
  // decimal although its value is plain, and row 8 parses but is turned down when stored, which is
  // why its code differs.
  EXPECT_EQ(errors, (std::vector<std::string>{"5 bad_hours", "6 bad_status", "7 bad_hours",
                                              "8 refused", "9 unknown_employee", "10 bad_date"}));
  EXPECT_EQ(result["errors"][3]["text"], "You can't mark someone present on a future date");
  EXPECT_EQ(day("e-1", "2024-02-26"), "present 7500 import");
  EXPECT_EQ(day("e-2", "2024-02-26"), "absent_authorised - import");
}

TEST_F(AttendanceDaysTest, HoursTextsReadAsThousandths) {
  // The last two cases sit on either side of the largest 32-bit count of thousandths. A decimal
  // comma and a plus sign are refused, not read as something near.
  const std::vector<std::pair<std::string, std::optional<std::uint32_t>>> cases{
      {"8", 8000},
      {"8.5", 8500},
      {".25", 250},
      {"8.", 8000},
      {"-0", 0},
      {"1,5", std::nullopt},
      {"8.1234", std::nullopt},
      {"+8", std::nullopt},
      {".", std::nullopt},
      {"-1", std::nullopt},
      {"4294967.295", 4'294'967'295U},
      {"4294967.296", std::nullopt}};
  for (const auto& [text, milli] : cases) EXPECT_EQ(parse_hours_milli(text), milli) << text;
}

TEST_F(AttendanceDaysTest, ADaysIdIsTheSameOnEveryDeviceAndRun) {
  // The digest of "attendance|e-1|2024-03-01" as the browser host works it out.
  EXPECT_EQ(attendance_day_id("e-1", "2024-03-01"), "232b889530378ced7dcc26256227a689");
  EXPECT_NE(attendance_day_id("e-1", "2024-03-01"), attendance_day_id("e-1", "2024-03-02"));
  mark("e-1", "2024-03-01", AttendanceStatus::Present, 8000);
  // The second mark has the same id, so it replaces the first: one row remains, and the earlier
  // 8,000 thousandths of an hour are gone with it.
  mark("e-1", "2024-03-01", AttendanceStatus::Half);
  EXPECT_EQ(rows_text("SELECT id FROM attendance_days"), attendance_day_id("e-1", "2024-03-01"));
  EXPECT_EQ(day("e-1", "2024-03-01"), "half - sheet");
}

// Holders of hr.view choose; everyone else works in the branch of their own
// record, and a record without a branch reaches only the people without one.
TEST_F(AttendanceDaysTest, ACallerMarksOnlyThePeopleOfTheirBranch) {
  struct Case {
    std::string name;
    std::optional<std::string> linked;
    std::vector<std::string> grants;
    Json branch;
    std::string people;  // the ids on Sunday's sheet, or the refusal
  };
  const std::vector<Case> cases{
      {"HR sees every branch",
       std::nullopt,
       {"hr.view", "attendance.record"},
       nullptr,
       "e-3 e-2 e-1"},
      {"HR chooses one", std::nullopt, {"hr.view", "attendance.record"}, "b-2", "e-2"},
      {"a supervisor sees their branch", "e-1", {"attendance.record"}, nullptr, "e-1"},
      {"no branch sees only no branch", "e-3", {"attendance.record"}, nullptr, "e-3"},
      {"another branch is refused",
       "e-1",
       {"attendance.record"},
       "b-2",
       "BRANCH_FORBIDDEN: This is outside the branches you work in."},
      {"an unlinked supervisor is refused",
       std::nullopt,
       {"attendance.record"},
       nullptr,
       "NOT_LINKED"},
  };
  for (const Case& c : cases) {
    // The cases share one book, so the link left by the previous case has to be cleared first.
    exec("UPDATE employees SET user_id=NULL");
    if (c.linked) {
      act_as(*c.linked, c.grants);
    } else {
      // Grants without an employee record behind them, which is how HR and the unlinked supervisor
      // are set up.
      ctx->session_actor = test_support::member_actor(c.grants);
    }
    // On a Sunday everyone gets a suggested rest day, so the sheet shows exactly who is in scope
    // without any marks. On a working day it would be empty for all cases.
    const auto reply = run("attendanceSheet", {"2024-03-03", c.branch});
    std::string people;
    if (!reply) {
      people = reply.error().code;
      // The message is compared for this refusal only; for the others the code is enough.
      if (reply.error().code == "BRANCH_FORBIDDEN") people += ": " + reply.error().message;
    } else {
      for (const Json& entry : *reply) {
        people += (people.empty() ? "" : " ") + entry["employee"]["id"].get<std::string>();
      }
    }
    EXPECT_EQ(people, c.people) << c.name;
  }
}

TEST_F(AttendanceDaysTest, ASheetRowOutsideTheScopeRefusesTheWholeSheet) {
  act_as("e-1", {"attendance.record"});
  // The first row is within the scope and would be accepted alone, so the count of 0 below shows
  // that it was not kept either.
  EXPECT_EQ(
      refusal("recordAttendance",
              {sheet("2024-03-01", Json::array({row("e-1", "present"), row("e-2", "absent")}))}),
      "BRANCH_FORBIDDEN: This is outside the branches you work in.");
  EXPECT_EQ(count("SELECT COUNT(*) FROM attendance_days"), 0);
}

TEST_F(AttendanceDaysTest, TheCsvListsTheMarkedDaysOfTheMonth) {
  mark("e-1", "2024-03-01", AttendanceStatus::Present, 7500);
  mark("e-2", "2024-03-01", AttendanceStatus::Absent);
  // A note that starts like a formula; the export has to put an apostrophe before it.
  exec("UPDATE attendance_days SET note='=SUM(A1)' WHERE employee_id='e-2'");
  // A February mark, outside the current month and so missing from the text below.
  mark("e-1", "2024-02-29", AttendanceStatus::Present);
  // No dates: the current month; the rest days suggested on Sundays are left out.
  EXPECT_EQ(ok("attendanceCsv", {Json::object()}),
            "staff number,date,status,hours,note\r\n"
            "e-2,2024-03-01,absent,,'=SUM(A1)\r\n"
            "S-1,2024-03-01,present,7.500,\r\n");
  // 1 January 2024 to 2 January 2025 is 368 days counting both, over the 366 allowed.
  EXPECT_EQ(
      refusal("attendanceCsv", {Json{{"startDate", "2024-01-01"}, {"endDate", "2025-01-02"}}}),
      "INVALID_INPUT: Choose up to a year, ending after the start");
}

// A year of two people with long notes passes one page: the pages, joined, are
// the whole text, each stays under its budget, and the last says there is no more.
TEST_F(AttendanceDaysTest, TheCsvComesInPagesThatJoinToTheWholeText) {
  // 366 dates for two people with notes of 3,000 characters come to about 2.2 million bytes: past
  // one page's 2,097,152 but below the 4,194,304 at which the whole text is refused, so both forms
  // can be compared.
  exec(R"(WITH RECURSIVE d(x) AS (SELECT '2024-01-01' UNION ALL
            SELECT date(x,'+1 day') FROM d WHERE x<'2024-12-31')
          INSERT INTO attendance_days(id,employee_id,date,status,source,note,recorded_by,
                                      updated_at)
          SELECT p.id||x,p.id,x,'present','sheet',printf('%.3000c','n'),'device-owner',
                 '2024-12-31T00:00:00Z' FROM d, (SELECT 'e-1' AS id UNION SELECT 'e-2') p)");
  const Json year{{"startDate", "2024-01-01"}, {"endDate", "2024-12-31"}};
  const std::string whole = ok("attendanceCsv", {year}).get<std::string>();
  std::string joined;
  std::vector<std::uint64_t> starts;
  Json next = 0;
  // Follows nextRow until it is null. Row 0 brings the header on the first page alone, so plain
  // joining gives the whole text.
  while (!next.is_null()) {
    starts.push_back(next.get<std::uint64_t>());
    const Json page = ok("attendanceCsv", {year, Json{{"fromRow", next}}});
    const std::string text = page["text"].get<std::string>();
    EXPECT_LE(text.size(), kAttendanceCsvPageBytes);
    joined += text;
    next = page["nextRow"];
  }
  EXPECT_EQ(starts.size(), 2U) << "732 rows of some 3 kB each";
  EXPECT_EQ(joined, whole);
  EXPECT_TRUE(whole.starts_with("staff number,date,status,hours,note\r\n"));
  // Compares the first 13 characters, which is the error code without its message.
  EXPECT_EQ(refusal("attendanceCsv", {year, Json{{"fromRow", -1}}}).substr(0, 13), "INVALID_INPUT");
}

TEST_F(AttendanceDaysTest, TheSummaryWarnsOnceOfSixDaysInARow) {
  // Monday to Sunday, seven days of 7 hours.
  for (const std::string_view date : {"2024-02-19", "2024-02-20", "2024-02-21", "2024-02-22",
                                      "2024-02-23", "2024-02-24", "2024-02-25"}) {
    mark("e-1", date, AttendanceStatus::Present, 7000);
  }
  mark("e-1", "2024-02-26", AttendanceStatus::Absent);
  mark("e-1", "2024-02-27", AttendanceStatus::AbsentAuthorised);
  const Json summary =
      ok("attendanceSummary", {Json{{"startDate", "2024-02-01"}, {"endDate", "2024-02-29"}}});
  ASSERT_EQ(summary.size(), 1U);
  // Seven full days at 1,000 each. The absence total is 1,000 because the authorised absence on
  // the 27th is not counted.
  EXPECT_EQ(summary[0]["daysWorkedMilli"], 7000);
  EXPECT_EQ(summary[0]["absenceDaysMilli"], 1000);
  EXPECT_EQ(summary[0]["hoursMilli"], 49'000);
  // The run reaches six on the 24th and seven on the 25th, yet warns once. The week's 49 hours
  // bring no second warning, so they do not pass this book's weekly limit.
  ASSERT_EQ(summary[0]["warnings"].size(), 1U);
  EXPECT_EQ(summary[0]["warnings"][0]["text"],
            "Worked 6 days in a row up to 2024-02-24; one rest day in seven is due.");
  // 401 days counting both ends, one more than a summary accepts.
  EXPECT_EQ(
      refusal("attendanceSummary", {Json{{"startDate", "2024-01-01"}, {"endDate", "2025-02-04"}}}),
      "INVALID_INPUT: Choose up to a year, ending after the start");
}

}  // namespace
}  // namespace tavoro::db
