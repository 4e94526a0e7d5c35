// Whatever an event makes true from a date is read for the date asked, by every
// reader: changes recorded on 20 May 2026 to take effect on 1 June (a rehire of
// someone who left in March, a rise, a branch move, and a leaver's last day in
// mid-June) show in each reader for June, read in late June with nothing else
// recorded. The rows the writes leave are derived as of the day they were
// written, which is what a reader of them would get wrong.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "db/approvals/testing/approval_fixture.hpp"
#include "db/hr/exits/testing/exit_fixture.hpp"
#include "db/hr/testing/hr_fixture.hpp"
#include "db/hr_links/hr_people.hpp"

namespace tavoro::db {
namespace {

using core::Json;

// Four people hired on 1 January 2025 in branch b-1 at 30,000.00 a month, each with one later
// change: e-1 leaves on 13 March 2026 and is rehired from 1 June, e-2 gets a rise, e-3 moves to
// b-2, e-4 leaves on 15 June. The helpers build the arguments the tests send. The clock,
// `host->now`, is shared state: a test sets it before each step, since what is written or read
// depends on the day it is done.
class DatedReadersTest : public test_support::HrTest {
 public:
  // The order matters: modules, branches and leave types come before the people who use them, and
  // the clock moves from the hire day to 20 May before the June changes are recorded.
  void SetUp() override {
    HrTest::SetUp();
    for (const std::string_view id : {"hr", "approvals", "leave", "attendance", "payroll"}) {
      set_module(id, true);
    }
    // Annual leave of 21000 thousandths of a day accrues monthly, so one month gives 21000 / 12 =
    // 1750, the figure the balance checks below build on. Study leave accrues nothing, and
    // leave_on uses it so that absences leave the annual balance alone.
    exec(
        "INSERT INTO dimensions(id,kind,code,name) VALUES('b-1','branch','B1','Westlands'),"
        "('b-2','branch','B2','Thika');"
        "INSERT INTO leave_types(id,name,unit,entitlement_milli,accrual,pay_tiers_json,"
        "requires_document,archived) VALUES('study','Study leave','working_days',0,'none','[]',"
        "0,0),('annual','Annual leave','working_days',21000,'monthly','[]',0,0)");
    host->now = "2025-01-01T06:00:00.000Z";
    hire("e-1", "Wanjiru", R"({"basicPay":3000000,"dims":{"branch":"b-1"}})");
    hire("e-2", "Baraka", R"({"basicPay":3000000,"dims":{"branch":"b-1"}})");
    hire("e-3", "Chege", R"({"basicPay":3000000,"dims":{"branch":"b-1"}})");
    hire("e-4", "Dalia", R"({"basicPay":3000000,"dims":{"branch":"b-1"}})");
    // No refresh follows this exit. The clock still stands at January 2025, so a row derived now
    // would show her employed anyway.
    record_event("e-1", EventKind::Exit, "2026-03-13", R"({"reason":"resignation"})");

    // Recorded on 20 May, a month ahead.
    host->now = "2026-05-20T06:00:00.000Z";
    // The rehire names a job and a pay but no branch, so she stays in b-1, which the attendance
    // sheet check relies on. Her pay goes from 30,000.00 to 40,000.00.
    change("e-1", "rehire", R"({"jobTitle":"Driver","basicPay":4000000})");
    ok("recordPayChange", {Json{{"employeeId", "e-2"},
                                {"effectiveDate", "2026-06-01"},
                                {"basicPay", 5'000'000},
                                {"recurringItems", Json::array()},
                                {"note", "Review"}}});
    change("e-3", "transfer", R"({"dims":{"branch":"b-2"}})");
    // Written as an event directly, not through the recording method, hence the refresh after it.
    // As of 20 May the last day is still ahead.
    record_event("e-4", EventKind::Exit, "2026-06-15", R"({"reason":"resignation"})");
    refresh("e-4");
  }

  // The record put first and the hire event must tell the same story: each caller's `data` repeats
  // the pay of 3'000'000 and the branch b-1 set here. The refresh comes last because it derives
  // the row from the events.
  void hire(std::string_view id, std::string name, std::string_view data) {
    EmployeeInput input = test_support::pay_record(std::move(name), 3'000'000, "2025-01-01");
    input.dims.branch = "b-1";
    put(id, std::move(input));
    record_event(id, EventKind::Hire, "2025-01-01", data);
    refresh(id);
  }

  // Goes through the public method, unlike record_event, so the change is recorded the way a
  // user's would be. The effective date is fixed at 1 June; only the person, the kind and its data
  // vary.
  void change(std::string_view id, std::string_view kind, std::string_view data) {
    ok("recordEmployeeEvent", {Json{{"employeeId", id},
                                    {"kind", kind},
                                    {"effectiveDate", "2026-06-01"},
                                    {"data", core::parse_json(data)},
                                    {"note", "Agreed"}}});
  }

  // The row brought up to its events as a write leaves it: as of its day.
  void refresh(std::string_view id) {
    // The assertion below ends only this helper when it fails; the calling test goes on, with the
    // failure recorded.
    const auto done = write_transaction(
        *ctx, [&](BooksContext& books) { return refresh_employee_record(books, id); });
    ASSERT_TRUE(done) << done.error().message;
  }

  // A movement of Wanjiru's annual leave dated on the day.
  static Json movement(std::string_view day, std::int64_t days_milli, std::string_view note) {
    // Static, so that the captureless lambdas in the gap test can call it. Quantities are
    // thousandths of a day: 5'000 is five days.
    return Json{{"employeeId", "e-1"},  {"typeId", "annual"}, {"daysMilli", days_milli},
                {"effectiveDate", day}, {"leaveYear", ""},    {"note", note}};
  }

  // The digit marks in 10'000'00 set off the cents: the advance is 10,000.00. It looks up the
  // money account through the fixture, so a lambda calling it has to capture `this`.
  Json advance(std::string_view employee, std::string_view day) {
    return Json{{"employeeId", employee},
                {"amount", 10'000'00},
                {"moneyAccountId", account("1020")},
                {"date", day},
                {"recoverPerRun", nullptr},
                {"note", "Rent"}};
  }

  // One whole day: start and end are the same date and neither end is a half. A caller changes
  // only who and when, so two answers that differ do so because of the person or the day.
  Json leave_on(std::string_view employee, std::string_view date) {
    return Json{
        {"employeeId", employee},  {"typeId", "study"},       {"startDate", date},
        {"endDate", date},         {"halfStart", false},      {"halfEnd", false},
        {"reason", "Exam"},        {"attachmentId", nullptr}, {"expectedReturnDate", nullptr},
        {"overrideNote", "Agreed"}};
  }
};

// Runs in three stages on one database: it proves the stored rows are behind, plans shifts in May,
// then moves to late June, creates the payroll run and walks a table of readers. What one stage
// writes is still there for the next.
TEST_F(DatedReadersTest, EachReaderReadsTheFactsOfTheDateAskedNotTheStoredRow) {
  // These three checks are the premise of the test. If the rows already held the June facts, a
  // reader that simply copied the row would pass everything below.
  EXPECT_EQ(stored("e-1")["active"], false) << "the row as of the day of the rehire's recording";
  EXPECT_EQ(stored("e-2")["basicPay"], 3'000'000);
  EXPECT_EQ(stored("e-3")["dims"]["branch"], "b-1");

  // Planned in May for June: the rota reads the day planned, not the day of planning.
  host->now = "2026-05-25T06:00:00.000Z";
  // `refusal` gives "answered" when the call goes through and "CODE: message" when it is turned
  // down, so one comparison covers both outcomes.
  EXPECT_EQ(refusal("saveShift", {Json{{"employeeId", "e-1"},
                                       {"date", "2026-06-03"},
                                       {"start", "08:00"},
                                       {"end", "16:00"}}}),
            "answered")
      << "the rehire works from 1 June";
  // 16 June is the first day after Dalia's last day. On 25 May she is still employed, so a check
  // against the day of asking would let this shift through.
  EXPECT_EQ(refusal("saveShift", {Json{{"employeeId", "e-4"},
                                       {"date", "2026-06-16"},
                                       {"start", "08:00"},
                                       {"end", "16:00"}}}),
            "INVALID_INPUT: Dalia is not employed on 2026-06-16");

  // The clock jumps to late June without any refresh between, so the facts of June can reach the
  // readers only through the dated events.
  host->now = "2026-06-26T06:00:00.000Z";
  // Created once, before the table, and shared by the payroll readers through `line`. Dalia's
  // share comes to 3,000,000 x 10 / 21 = 1,428,571.
  const Json june = ok("createPayrollRun", {Json{{"period", "2026-06"},
                                                 {"frequency", "monthly"},
                                                 {"payDate", "2026-06-29"},
                                                 {"kind", "regular"}}});
  // A person without a line gives a null value, and keys read from it are null too, so the check
  // fails on the text "null" and the rest of the table still runs.
  const auto line = [&](std::string_view id) {
    for (const Json& one : june["lines"]) {
      if (one["employee"]["id"] == id) return one;
    }
    return Json();
  };
  // Asks for every status, so that leavers are listed too and a wrong `active` shows up as a wrong
  // value, not as a missing row.
  const auto directory_row = [&](std::string_view id) {
    for (const Json& one : ok("employeeDirectory", {Json{{"status", "all"}}})) {
      if (one["id"] == id) return one;
    }
    return Json();
  };
  // Gives the two fields as JSON text with a space between: a job title keeps its quotes and a
  // missing one reads null, as in `true "Driver"` or `true null`.
  const auto rota_row = [&](std::string_view monday, std::string_view id) {
    // The answer is kept under a name because the loop runs over a member of it. A temporary
    // reached through operator[] would not be kept alive for the loop under the rules before
    // C++23.
    const Json week = ok("shiftRota", {Json{{"weekStart", monday}}});
    for (const Json& one : week["employees"]) {
      if (one["id"] == id) return one["active"].dump() + " " + one["jobTitle"].dump();
    }
    return std::string("not on the rota");
  };
  // Like rota_row with the branch added, since the sheet of a day has to show both the rehire's
  // new job and the moved person's new branch.
  const auto sheet_row = [&](std::string_view date, std::string_view id) {
    for (const Json& one : ok("attendanceSheet", {date, nullptr})) {
      const Json& person = one["employee"];
      if (person["id"] == id) {
        return person["active"].dump() + " " + person["jobTitle"].dump() + " " +
               person["dims"]["branch"].dump();
      }
    }
    return std::string("not on the sheet");
  };
  // Reads only the annual type, in thousandths of a day. `as_at` is the day asked about and is
  // separate from the clock, so a balance can be read ahead of or behind today.
  const auto accrued = [&](std::string_view id, std::string_view as_at) {
    for (const Json& one : ok("leaveBalances", {Json{{"employeeId", id}, {"asAt", as_at}}})) {
      if (one["typeId"] == "annual") return one["accruedMilli"].dump();
    }
    return std::string("no annual leave");
  };
  // Keeps the order of the answer, and each id is followed by a space. The expected "e-2 e-3 e-1 "
  // is Baraka, Chege, Wanjiru, in order of name; Dalia left the week before the one starting on 22
  // June.
  const auto rota_people = [&] {
    std::string people;
    const Json week = ok("shiftRota", {Json{{"weekStart", "2026-06-22"}}});
    for (const Json& one : week["employees"]) {
      people += one["id"].get<std::string>() + " ";
    }
    return people;
  };
  // The notice day is fixed in early 2025, ahead of each last day tried, so the last day is the
  // only thing that varies. The table tries the two refused days before the one that is taken,
  // which starts an exit.
  const auto exit_on = [&](std::string_view last_day) {
    Json input = test_support::exit_input("resignation", last_day);
    input["noticeGivenOn"] = "2025-02-03";
    return refusal("startExit", {input});
  };
  // The same hours each time, so the shifts differ only in person and day.
  const auto shift = [](std::string_view id, std::string_view date) {
    return Json{{"employeeId", id}, {"date", date}, {"start", "08:00"}, {"end", "16:00"}};
  };
  // Chege's shifts of a week, as "<date> " each.
  const auto chege_shifts = [&](std::string_view monday) {
    // No branch is given to the rota here, so a shift is found whichever branch it was kept in.
    // The clearing check needs that to see the one that stays.
    std::string dates;
    const Json week = ok("shiftRota", {Json{{"weekStart", monday}}});
    for (const Json& one : week["shifts"]) {
      if (one["employeeId"] == "e-3") dates += one["date"].get<std::string>() + " ";
    }
    return dates;
  };
  // The range of 25 May to 7 June is the last week before the move and the first after it. With
  // the person fixed as Chege, the branch alone decides which of his two shifts comes back.
  const auto attendance_dates = [&](std::string_view branch) {
    std::string dates;
    for (const Json& row : ok("shiftAttendance", {Json{{"startDate", "2026-05-25"},
                                                       {"endDate", "2026-06-07"},
                                                       {"branchId", branch},
                                                       {"employeeId", "e-3"}}})) {
      dates += row["date"].get<std::string>() + " ";
    }
    return dates;
  };
  // One row of the table: `read` holds the call back until the loop has set the clock to `today`.
  // Building the table therefore asks nothing and writes nothing.
  struct Reader {
    const char* what;
    std::function<std::string()> read;
    std::string expected;
    const char* today = "2026-06-26";  // the day the reader is asked on
  };
  // The order of the rows counts, because they share one database and some of them write. The row
  // that plans Chege's shifts of 29 May and 3 June feeds the four after it (copy, two attendance
  // reads, clear). The approval policy is saved only near the end, after the other rows that
  // record changes for May and June.
  const Reader readers[] = {
      {"the run pays the rehire at the new pay",
       [&] { return line("e-1")["input"]["basicPay"].dump(); }, "4000000"},
      {"the run pays the rise", [&] { return line("e-2")["input"]["basicPay"].dump(); }, "5000000"},
      {"the run books the moved person to the new branch",
       [&] { return line("e-3")["employee"]["data"]["dims"]["branch"].dump(); }, "\"b-2\""},
      // 10 of June's 21 working days (1 June, Madaraka Day, is a holiday).
      {"the run pays the leaver to the last day",
       [&] { return line("e-4")["input"]["basicPay"].dump(); }, "1428571"},
      {"the headcount of the day counts the rehire, not the leaver",
       [&] {
         // On 26 June that is Wanjiru, Baraka and Chege: Dalia has been gone since the 15th.
         return ok("payrollNext", {Json{{"today", "2026-06-26"}}})["headcount"].dump();
       },
       "3"},
      {"the close counts everyone employed in the month",
       [&] {
         // Counts over a span, not on one day, so Dalia's 15 days in June bring her in and the
         // answer is 4 where the headcount of the 26th is 3. An error comes back as its message,
         // which then shows in the failed comparison.
         const auto count = active_employee_count(books(), "2026-06-01", "2026-06-30");
         return count ? std::to_string(*count) : count.error().message;
       },
       "4"},
      {"the directory shows the rehire active in the new job",
       [&] {
         // A const value must hold the keys read from it, so this reader relies on the directory
         // listing her.
         const Json row = directory_row("e-1");
         return row["active"].dump() + " " + row["jobTitle"].dump();
       },
       "true \"Driver\""},
      {"the directory shows the new branch",
       [&] { return directory_row("e-3")["dims"]["branch"].dump(); }, "\"b-2\""},
      {"the rota lists those employed in the week", rota_people, "e-2 e-3 e-1 "},
      {"leave is taken on a day of the new spell",
       [&] { return refusal("recordLeave", {leave_on("e-1", "2026-06-24")}); }, "answered"},
      // Asked in May of the weeks and days of June.
      {"the rota planned in May shows the leaver employed in the week before the last day",
       [&] { return rota_row("2026-06-08", "e-4"); }, "true null", "2026-05-25"},
      {"the rota planned in May shows the leaver leaving in the week of the last day",
       [&] { return rota_row("2026-06-15", "e-4"); }, "false null", "2026-05-25"},
      {"the rota planned in May shows the rehire employed in the new job",
       [&] { return rota_row("2026-06-15", "e-1"); }, "true \"Driver\"", "2026-05-25"},
      {"the sheet of a June day read in May shows the rehire employed in the new job",
       [&] { return sheet_row("2026-06-01", "e-1"); }, "true \"Driver\" \"b-1\"", "2026-05-25"},
      {"the sheet of a June day read in May shows the moved person in the new branch",
       [&] { return sheet_row("2026-06-01", "e-3"); }, "true null \"b-2\"", "2026-05-25"},
      // 21 days a year accrue a twelfth a month completed in the spell.
      {"leave read in May as at July accrues from the rehire's first day",
       [&] { return accrued("e-1", "2026-07-01"); }, "1750", "2026-05-25"},
      // 11 months of 2025 (a whole year's share, rounded) and 3 of 2026.
      {"leave read in June as at May, between the spells, stopped at the last day",
       [&] { return accrued("e-1", "2026-05-01"); }, "24500"},
      {"a mark made in June of a May day keeps the branch of that day",
       [&] {
         // Asked on 26 June, when Chege is in b-2, about 29 May, when he was still in b-1. A mark
         // that took the branch of today would answer b-2.
         const Json saved =
             ok("recordAttendance", {Json{{"date", "2026-05-29"},
                                          {"rows", Json::array({Json{{"employeeId", "e-3"},
                                                                     {"status", "present"},
                                                                     {"hoursMilli", nullptr},
                                                                     {"note", ""}}})}}});
         // Reading element 0 of an empty const array is undefined, so an empty answer is turned
         // into a text that fails the comparison.
         return saved.empty() ? std::string("not saved") : saved[0]["dims"]["branch"].dump();
       },
       "\"b-1\""},
      {"the rehire's onboarding started in May counts from the new spell's first day",
       [&] {
         // Comes first because startChecklist names a default template by its id.
         ok("seedHrDefaults", {});
         const Json tasks =
             ok("startChecklist",
                {Json{{"employeeId", "e-1"}, {"templateId", "hrt:onboarding-default"}}});
         // The checklist is started on 25 May, yet the first task falls due on 1 June: the count
         // begins at the spell about to start, not at today or at the hire of 2025.
         return tasks.empty() ? std::string("no tasks") : tasks[0]["dueOn"].dump();
       },
       "\"2026-06-01\"", "2026-05-25"},
      // An exit's last day is held to the spell it falls in, never an ended one.
      {"an exit's last day inside the spell that ended in March is refused",
       [&] { return exit_on("2026-02-27"); },
       "INVALID_INPUT: This employment spell ended on 13 Mar 2026. Choose a last day in the "
       "spell under way"},
      {"an exit's last day between the spells is refused", [&] { return exit_on("2026-05-29"); },
       "INVALID_INPUT: This employment spell ended on 13 Mar 2026. Choose a last day in the "
       "spell under way"},
      {"an exit's last day in the rehire's spell is taken", [&] { return exit_on("2026-07-31"); },
       "answered"},
      // Chege works in Westlands (b-1) until 31 May and in Thika (b-2) from 1 June.
      {"a shift planned in May for June is kept in the branch of its day",
       [&] {
         // A Friday in the old branch and, in the next line, a Wednesday in the new one. Only the
         // second answer is read here, but both shifts are left for the rows that follow.
         ok("saveShift", {shift("e-3", "2026-05-29")});
         return ok("saveShift", {shift("e-3", "2026-06-03")})["shift"]["branchId"].dump();
       },
       "\"b-2\"", "2026-05-25"},
      {"a week copied in Westlands skips the day the person works in Thika",
       [&] {
         // The source week holds one shift, Chege's on Friday 29 May, kept in b-1. Seven days on
         // is Friday 5 June, when he works in b-2, so nothing is created and that day is listed as
         // skipped with its reason.
         const Json copied = ok("copyShiftWeek", {Json{{"fromWeek", "2026-05-25"},
                                                       {"toWeek", "2026-06-01"},
                                                       {"branchId", "b-1"},
                                                       {"replace", false}}});
         return copied["created"].dump() + " " + copied["skipped"].dump();
       },
       R"(0 [{"employeeId":"e-3","date":"2026-06-05","reason":"In another branch that day"}])",
       "2026-05-25"},
      {"the shifts read against the clock for Westlands are those of the days there",
       [&] { return attendance_dates("b-1"); }, "2026-05-29 ", "2026-05-25"},
      {"the shifts read against the clock for Thika are those of the days there",
       [&] { return attendance_dates("b-2"); }, "2026-06-03 ", "2026-05-25"},
      {"a week cleared in Westlands keeps the shift the person works in Thika",
       [&] {
         // Chege's only shift of that week, 3 June, is kept in b-2, so clearing b-1 must leave it.
         // A clearing that went by his branch on 25 May would remove it.
         ok("clearShiftWeek", {Json{{"weekStart", "2026-06-01"}, {"branchId", "b-1"}}});
         return chege_shifts("2026-06-01");
       },
       "2026-06-03 ", "2026-05-25"},
      {"a pay change recorded in May for June is held and decided under the branch of June",
       [&] {
         // The policy covers b-2 only, with no minimum amount and a single step for the HR role.
         // On 25 May Chege is in b-1, so his change is held only if the branch is taken as of the
         // effective date, 15 June.
         ok("saveApprovalPolicy", {Json{{"docKind", "employee_change"},
                                        {"minAmount", 0},
                                        {"branchId", "b-2"},
                                        {"steps", Json::array({test_support::role_step("HR")})}}});
         const Json held = ok("recordPayChange", {Json{{"employeeId", "e-3"},
                                                       {"effectiveDate", "2026-06-15"},
                                                       {"basicPay", 3'500'000},
                                                       {"recurringItems", Json::array()},
                                                       {"note", "Review"}}});
         // This approver is limited to b-2. The decision is answered only if the held document
         // also counts as b-2, so holding and deciding are checked against the same branch.
         books().session_actor = test_support::approver(
             "m-7", "HR", {"approvals.approve", "hr.view"}, std::vector<std::string>{"b-2"});
         const std::string decided = refusal(
             "decideApproval", {Json("employee_change"), held["id"], Json(true), Json(nullptr)});
         // The actor belongs to the shared books, so it is cleared before the later rows run;
         // otherwise they would act as an approver limited to one branch. `refusal` hands a
         // refusal back as text, so a refused decision still reaches this line.
         books().session_actor.reset();
         return held["pendingApproval"].dump() + " " + decided;
       },
       "true answered", "2026-05-25"},
      {"the leave calendar of Thika read in May lists the June leave of the moved person",
       [&] {
         // Recorded and read on 25 May for 10 June, with the calendar filtered by b-2.
         ok("recordLeave", {leave_on("e-3", "2026-06-10")});
         std::string names;
         const Json calendar = ok("leaveCalendar", {Json{{"startDate", "2026-06-01"},
                                                         {"endDate", "2026-06-30"},
                                                         {"dims", Json{{"branch", "b-2"}}}}});
         // The names are run together, so an extra entry would lengthen the text and fail the
         // check. Wanjiru's leave of 24 June, recorded by an earlier row, belongs to b-1 and must
         // stay out.
         for (const Json& entry : calendar) names += entry["employee"]["name"].get<std::string>();
         return names;
       },
       "Chege", "2026-05-25"},
      {"overtime claimed in June for a May day goes to the branch of that day",
       [&] {
         // Two hours at 15'000 basis points, one and a half times the rate. The claim is made on
         // 26 June for 29 May, before the move, so it belongs to b-1.
         const Json claim = ok("submitOvertime", {Json{{"employeeId", "e-3"},
                                                       {"date", "2026-05-29"},
                                                       {"hoursMilli", 2000},
                                                       {"class", "weekday"},
                                                       {"rateBps", 15'000},
                                                       {"note", "Stocktake"}}});
         return claim["dims"]["branch"].dump();
       },
       "\"b-1\""},
  };
  // Sets the clock anew for each row, because the table goes back and forth between 25 May and 26
  // June. A failed expectation does not stop the loop; `what` names the reader it came from.
  for (const Reader& reader : readers) {
    host->now = std::string(reader.today) + "T06:00:00.000Z";
    EXPECT_EQ(reader.read(), reader.expected) << reader.what;
  }
}

// A leaver of March rehired on Wednesday 10 June, recorded in May: June's
// regular run of every frequency pays from the rehire day, not the whole
// period at the old pay before it. Monthly: 15 of June's 21 working days of
// 42,000.00; weekly (8 to 14 June): 3 of 5 working days of 10,000.00; daily:
// the 4 days but Sunday from the 10th, at 1,500.00.
TEST_F(DatedReadersTest, ARegularRunOfEveryFrequencyPaysARehireFromTheRehireDay) {
  // One person for each pay frequency: `pay` is the new rate from the rehire, `run` the arguments
  // of the run and `paid` the basic amount expected on the line.
  struct Frequency {
    const char* id;
    PayFrequency frequency;
    const char* name;
    core::Amount pay;
    Json run;
    core::Amount paid;
  };
  // Weekly and daily runs share these dates, Monday 8 to Sunday 14 June, so the rehire on
  // Wednesday the 10th falls inside the period in both.
  const auto week = [](const char* frequency) {
    return Json{{"period", "2026-06"},         {"frequency", frequency},
                {"periodStart", "2026-06-08"}, {"periodEnd", "2026-06-14"},
                {"payDate", "2026-06-14"},     {"kind", "regular"}};
  };
  // The expected amounts are 4,200,000 x 15 / 21 = 3,000,000, then 1,000,000 x 3 / 5 = 600,000,
  // then 150,000 x 4 = 600,000. The last two are equal by chance of the rates, not because one is
  // worked out from the other.
  const Frequency frequencies[] = {
      {"e-m", PayFrequency::Monthly, "Mwangi", 4'200'000,
       Json{{"period", "2026-06"},
            {"frequency", "monthly"},
            {"payDate", "2026-06-29"},
            {"kind", "regular"}},
       3'000'000},
      {"e-w", PayFrequency::Weekly, "Wairimu", 1'000'000, week("weekly"), 600'000},
      {"e-d", PayFrequency::Daily, "Dede", 150'000, week("daily"), 600'000},
  };
  for (const Frequency& pay : frequencies) {
    SCOPED_TRACE(pay.id);
    host->now = "2025-01-01T06:00:00.000Z";
    // The first spell is paid at half the new rate, so paying the whole period at the old pay
    // gives another figure: for the monthly person 2,100,000 where 3,000,000 is due.
    EmployeeInput input = test_support::pay_record(pay.name, pay.pay / 2, "2025-01-01");
    // Set on the record alone: neither the hire nor the rehire event below names a frequency.
    input.frequency = pay.frequency;
    put(pay.id, std::move(input));
    record_event(pay.id, EventKind::Hire, "2025-01-01",
                 R"({"basicPay":)" + std::to_string(pay.pay / 2) + "}");
    record_event(pay.id, EventKind::Exit, "2026-03-13", R"({"reason":"resignation"})");
    // The clock is still at 1 January 2025, so the row is derived as of the hire day, before the
    // exit of 2026.
    refresh(pay.id);
    host->now = "2026-05-20T06:00:00.000Z";
    ok("recordEmployeeEvent", {Json{{"employeeId", pay.id},
                                    {"kind", "rehire"},
                                    {"effectiveDate", "2026-06-10"},
                                    {"data", Json{{"basicPay", pay.pay}}},
                                    {"note", "Back"}}});
    host->now = "2026-06-26T06:00:00.000Z";
    const Json run = ok("createPayrollRun", {pay.run});
    // Starts as a text no amount can equal, so a person left out of the run fails with "no line"
    // and not with an empty value.
    std::string paid = "no line";
    Json warnings;
    for (const Json& line : run["lines"]) {
      // The fixture's own four people are in the same books, so a run can hold other lines; only
      // this person's is read.
      if (line["employee"]["id"] != pay.id) continue;
      paid = line["basicAmount"].dump();
      warnings = line["warnings"];
    }
    EXPECT_EQ(paid, std::to_string(pay.paid));
    // If no line was found, `warnings` is still null, which iterates as empty, so the search ends
    // without a match and the expectation fails cleanly.
    EXPECT_NE(std::ranges::find(warnings, Json("Rehired 10 Jun 2026: basic pay covers the period "
                                               "from that day.")),
              warnings.end())
        << "the line says its share, never that the whole period is paid: " << warnings;
  }
}

// Between Wanjiru's last day, 13 March, and her rehire on 1 June she is not
// employed: every write dating a fact of her service or her pay or leave on a
// day of the gap (a case about her, an incident she was hurt in, a committee
// term, a training she is asked to, a movement of her leave balance, an
// advance) is refused with its own sentence, and takes the same day of the new
// spell.
TEST_F(DatedReadersTest, EveryWriteDatedInTheGapBetweenTwoSpellsIsRefused) {
  // SetUp turns on only the modules its own changes need; cases, incidents, committee terms and
  // training sit behind these three.
  for (const std::string_view id : {"discipline", "safety", "training"}) set_module(id, true);
  for (const std::string& insert : test_support::payroll_role_account_inserts(false)) exec(insert);
  // Saved once and used by both rounds of the training case, which needs a course before it can
  // make a session.
  const std::string course =
      ok("saveTrainingCourse", {Json{{"title", "First aid"}, {"validityMonths", nullptr}}})
          .value("id", "");
  // `argument` builds the whole request from a day, so the two rounds of a case send the same
  // thing but for the date, and a different answer can be put down to the date.
  struct Case {
    std::string_view method;
    std::function<Json(std::string_view)> argument;
    std::string_view refused;
  };
  // The cases run in order on one database, and what each writes on 8 June stays for those after
  // it. A `refused` text ending in a space stands for a sentence that closes with the day; the
  // loop adds it.
  const Case cases[] = {
      {"recordPayChange",
       [](std::string_view day) {
         return Json{{"employeeId", "e-1"},
                     {"effectiveDate", day},
                     {"basicPay", 4'500'000},
                     {"recurringItems", Json::array()},
                     {"note", "Review"}};
       },
       "The employee is not employed on that date"},
      {"recordEmployeeEvent",
       [](std::string_view day) {
         return Json{{"employeeId", "e-1"},
                     {"kind", "transfer"},
                     {"effectiveDate", day},
                     {"data", {{"dims", {{"branch", "b-2"}}}}},
                     {"note", ""}};
       },
       "The employee is not employed on that date"},
      {"saveShift",
       [](std::string_view day) {
         return Json{{"employeeId", "e-1"}, {"date", day}, {"start", "08:00"}, {"end", "16:00"}};
       },
       "Wanjiru is not employed on "},
      {"recordAttendance",
       [](std::string_view day) {
         return Json{{"date", day},
                     {"rows", Json::array({Json{{"employeeId", "e-1"},
                                                {"status", "absent"},
                                                {"hoursMilli", nullptr},
                                                {"note", ""}}})}};
       },
       "Wanjiru is not employed on "},
      {"submitOvertime",
       [](std::string_view day) {
         return Json{{"employeeId", "e-1"}, {"date", day},       {"hoursMilli", 2'000},
                     {"class", "weekday"},  {"rateBps", 15'000}, {"note", "Stocktake"}};
       },
       "The employee is not employed on that date"},
      {"recordLeave", [&](std::string_view day) { return leave_on("e-1", day); },
       "The employee is not employed on the first day of this leave"},
      {"openHrCase",
       [](std::string_view day) {
         return Json{
             {"employeeId", "e-1"}, {"kind", "note"}, {"category", "Lateness"}, {"openedOn", day}};
       },
       "The employee is not employed on that date"},
      {"saveSafetyIncident",
       [](std::string_view day) {
         return Json{{"occurredOn", day},       {"location", "Store room"}, {"kind", "injury"},
                     {"severity", "first_aid"}, {"description", "Slipped"}, {"employeeId", "e-1"}};
       },
       "The employee is not employed on that date"},
      {"saveSafetyMember",
       [](std::string_view day) {
         return Json{
             {"employeeId", "e-1"}, {"role", "member"}, {"represents", "workers"}, {"fromOn", day}};
       },
       "The employee is not employed on that date"},
      // The opening comes first: the days it gives the new spell are those
      // the forfeit and pay-out below take.
      {"setOpeningLeave", [](std::string_view day) { return movement(day, 5'000, ""); },
       "The employee is not employed on that date"},
      {"adjustLeave", [](std::string_view day) { return movement(day, 2'000, "Agreed"); },
       "The employee is not employed on that date"},
      {"forfeitLeave", [](std::string_view day) { return movement(day, 1'000, "Lapsed"); },
       "The employee is not employed on that date"},
      {"encashLeave", [](std::string_view day) { return movement(day, 1'000, "Paid out"); },
       "The employee is not employed on that date"},
      {"recordSalaryAdvance", [this](std::string_view day) { return advance("e-1", day); },
       "The employee is not employed on that date"},
      {"setTrainingAttendance",
       [&](std::string_view day) {
         // Makes a session on the given day first, in both rounds. `ok` expects that to succeed
         // even on 15 April: a session has no employee yet, so the refusal comes from inviting her
         // to it.
         const std::string session =
             ok("saveTrainingSession",
                {Json{{"courseId", course}, {"startsOn", day}, {"endsOn", day}, {"cost", 0}}})
                 .value("id", "");
         return Json{{"sessionId", session}, {"employeeIds", {"e-1"}}, {"status", "invited"}};
       },
       "Wanjiru is not employed during this session"},
  };
  // Later than both days tried, 15 April in the gap and 8 June in the new spell, so neither is a
  // date in the future.
  host->now = "2026-06-10T06:00:00.000Z";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    std::string refused = "INVALID_INPUT: " + std::string(c.refused);
    // The trailing space works as a mark: "Wanjiru is not employed on " becomes "Wanjiru is not
    // employed on 2026-04-15".
    if (refused.ends_with(' ')) refused += "2026-04-15";
    EXPECT_EQ(refusal(c.method, {c.argument("2026-04-15")}), refused);
    // The counterpart that gives the refusal its meaning: with the same request accepted a week
    // into the new spell, it was the day that was turned down and no other field.
    EXPECT_EQ(refusal(c.method, {c.argument("2026-06-08")}), "answered");
  }
  // Nor is anything dated after a leaver's last day: Dalia left on 15 June.
  EXPECT_EQ(refusal("recordSalaryAdvance", {advance("e-4", "2026-06-16")}),
            "INVALID_INPUT: The employee is not employed on that date");
  // The last day itself still counts as employed. The pair of 15 and 16 June pins the edge of the
  // spell, and both days lie ahead of the clock, which stands at 10 June.
  EXPECT_EQ(refusal("recordSalaryAdvance", {advance("e-4", "2026-06-15")}), "answered");
}

// Wanjiru's first spell ended with 22.5 days paid out at her exit and 2 days
// encashed before it; rehired on 1 June, her balance is the new spell's alone:
// nothing on her first day back, a month's share a month on, and no run of the
// new spell pays the old spell's encashment.
TEST_F(DatedReadersTest, ARehiresLeaveReadsOnlyTheRowsOfItsOwnSpell) {
  // The two rows take 2000 + 22500 = 24500 thousandths, just what the first spell accrued: 14
  // completed months x 1750. They are put straight into the ledger, so no exit or payroll run has
  // to be played through to get there.
  exec(
      "INSERT INTO leave_ledger(id,employee_id,type_id,kind,days_milli,effective_date,leave_year,"
      "source_id,actor_id,created_at) VALUES"
      "('l-1','e-1','annual','encashment',-2000,'2026-03-10','2026','x-0','m-1','2026-03-10'),"
      "('l-2','e-1','annual','exit_settlement',-22500,'2026-03-13','2026','x-1','m-1',"
      "'2026-03-13')");
  // Far enough on that one month of the new spell is complete and the second is not.
  host->now = "2026-07-20T06:00:00.000Z";
  // Gives accrued, adjusted and available in that order, so "24500 -24500 0" shows how the balance
  // reaches zero as well as that it does.
  const auto annual = [&](std::string_view as_at) {
    for (const Json& one : ok("leaveBalances", {Json{{"employeeId", "e-1"}, {"asAt", as_at}}})) {
      if (one["typeId"] == "annual") {
        return one["accruedMilli"].dump() + " " + one["adjustedMilli"].dump() + " " +
               one["availableMilli"].dump();
      }
    }
    return std::string("no annual leave");
  };
  EXPECT_EQ(annual("2026-05-01"), "24500 -24500 0") << "the first spell, settled";
  // Had the old rows been counted here, the adjusted figure would be -24500 and not 0.
  EXPECT_EQ(annual("2026-06-26"), "0 0 0") << "back on 1 June, nothing of the old spell";
  // 1 June to 1 July is one completed month, 1750; the next share is not due until 1 August.
  EXPECT_EQ(annual("2026-07-20"), "1750 0 1750");

  // This test makes no payroll run before this one, so no earlier run has taken up the encashment
  // of 10 March. Only the limit to the current spell keeps it out of June.
  const Json june = ok("createPayrollRun", {Json{{"period", "2026-06"},
                                                 {"frequency", "monthly"},
                                                 {"payDate", "2026-06-29"},
                                                 {"kind", "regular"}}});
  for (const Json& line : june["lines"]) {
    if (line["employee"]["id"] != "e-1") continue;
    for (const Json& item : line["input"]["items"]) {
      // Leave pay items are told apart by the "leave:" prefix of their definition id, so this
      // rules out any leave item on her line, whatever its amount.
      EXPECT_FALSE(item["definition"]["id"].get<std::string>().starts_with("leave:"))
          << "the first spell's encashment is not paid again: " << item;
    }
  }
}

}  // namespace
}  // namespace tavoro::db
