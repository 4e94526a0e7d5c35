// The rota on a Kenyan book (Africa/Nairobi, three hours ahead of UTC) whose
// host clock reads 09:30 UTC on Friday 1 March 2024, 12:30 on the book's wall
// clock: shift types, planning with its notices and warnings, the week view,
// copying, publishing and the employee's own shifts.
#include "db/hr/shifts/shifts.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "core/compact_json.hpp"
#include "db/entry/bound_methods.hpp"
#include "db/entry/entry.hpp"
#include "db/hr/testing/hr_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;

// Builds a saveShiftTemplate argument. The name carries a blank on each side so that a test can
// check it comes back trimmed, and no id is given, so each save makes a new shift type even though
// the name repeats.
Json shift_type(std::string_view start, std::string_view end, bool overnight,
                std::uint32_t break_minutes = 0) {
  return Json{{"name", " Night "},
              {"start", start},
              {"end", end},
              {"breakMinutes", break_minutes},
              {"overnight", overnight},
              {"colour", "violet"},
              {"label", "N"}};
}

// The smallest saveShift argument without a shift type: no templateId, overnight flag, label or
// id. Tests add those members to the returned object, and an added id turns the call into an edit
// of that shift.
Json shift(std::string_view employee, std::string_view date, std::string_view start,
           std::string_view end) {
  return Json{{"employeeId", employee}, {"date", date}, {"start", start}, {"end", end}};
}

class ShiftsTest : public test_support::HrTest {
 public:
  // Gives each test two people without a branch, e-1 Wanjiru and e-2 Baraka, both hired well
  // before the weeks used here. The byte for byte test below expects generated ids such as
  // id-0114, so a step added here that draws an id would shift them.
  void SetUp() override {
    HrTest::SetUp();
    for (const std::string_view id : {"hr", "approvals", "leave", "attendance"}) {
      set_module(id, true);
    }
    // Branch b-1 is the one that hires name in their event data, and the leave type "study" is the
    // one approve_leave asks for; renaming either row here breaks those tests.
    exec(
        "INSERT INTO dimensions(id,kind,code,name) VALUES('b-1','branch','B1','Westlands');"
        "INSERT INTO leave_types(id,name,unit,entitlement_milli,accrual,pay_tiers_json,"
        "requires_document,archived) VALUES('study','Study leave','working_days',0,'none','[]',"
        "0,0)");
    hire("e-1", "Wanjiru", "2023-01-01", "wanjiru@example.com");
    hire("e-2", "Baraka", "2023-01-01", "baraka@example.com");
  }

  // Writes the employee record first and then the Hire event on the start date. The branch comes
  // from event_data, as in {"dims":{"branch":"b-1"}}; the default "{}" leaves the person in no
  // branch.
  void hire(std::string_view id, std::string name, std::string start, std::string email,
            std::string event_data = "{}") {
    EmployeeInput input = test_support::pay_record(std::move(name), 3'000'000, start);
    input.personal_email = std::move(email);
    put(id, std::move(input));
    record_event(id, EventKind::Hire, start, event_data);
  }

  // Saves a shift and returns its id for later edits and removals. The warnings of the reply are
  // dropped, so a test can plan an overlap or a shift on a leave day on purpose: a conflict does
  // not stop the save.
  std::string plan(const Json& input) { return ok("saveShift", {input})["shift"].value("id", ""); }

  // Records one whole day of leave, as the start and end are the same date and neither half flag
  // is set. The type must be the "study" row inserted in SetUp.
  void approve_leave(std::string_view employee, std::string_view date) {
    ok("recordLeave", {Json{{"employeeId", employee},
                            {"typeId", "study"},
                            {"startDate", date},
                            {"endDate", date},
                            {"halfStart", false},
                            {"halfEnd", false},
                            {"reason", "Exam"},
                            {"attachmentId", nullptr},
                            {"expectedReturnDate", nullptr},
                            {"overrideNote", "Agreed"}}});
  }

  // The rowid order is the order in which the notices were written, so a test can check their
  // sequence as well as their text.
  std::string notices() {
    return rows_text("SELECT recipient||': '||text FROM hr_notices ORDER BY rowid");
  }

  // "<code> <date> <shifts>" of each conflict, joined by "; ".
  static std::string conflicts_of(const Json& list) {
    std::string out;
    for (const Json& conflict : list) {
      if (!out.empty()) out += "; ";
      // Counts the shift ids instead of printing them, as they are generated. The count may be 0:
      // a conflict over weekly hours belongs to the week and names no shift.
      out += conflict["code"].get<std::string>() + " " + conflict["date"].get<std::string>() + " " +
             std::to_string(conflict["shiftIds"].size());
    }
    return out;
  }
};

TEST_F(ShiftsTest, AShiftTypeMayCrossMidnightAndItsTimesAreChecked) {
  // 22:00 to 06:00 over midnight is 480 minutes, less the break of 30 gives the 450 paid minutes
  // checked below. The blanks around 06:00 must be ignored.
  const Json night = ok("saveShiftTemplate", {shift_type("22:00", " 06:00 ", true, 30)});
  EXPECT_EQ(night.value("name", ""), "Night");
  EXPECT_EQ(night.value("end", ""), "06:00");
  EXPECT_EQ(night.value("paidMinutes", 0), 450);
  // With the overnight flag, an end equal to the start means a whole day, 1440 minutes, and not a
  // length of zero.
  EXPECT_EQ(ok("saveShiftTemplate", {shift_type("07:00", "07:00", true)}).value("paidMinutes", 0),
            1440);
  struct Case {
    Json input;
    std::string refusal;
  };
  // The refusals sit on the edges: the overnight flag missing and set wrongly, an hour of one
  // digit, 24:00, seconds, and a break of 480 minutes that equals the whole length of the shift.
  const std::vector<Case> cases = {
      {shift_type("22:00", "06:00", false),
       "The shift ends at or before it starts. Mark it as overnight if it ends the next day."},
      {shift_type("08:00", "17:00", true),
       "An overnight shift ends the next day, so its end time is at or before its start."},
      {shift_type("7:30", "16:00", false), "Enter times as HH:MM, such as 07:30"},
      {shift_type("24:00", "06:00", true), "Enter times as HH:MM, such as 07:30"},
      {shift_type("07:30:00", "16:00", false), "Enter times as HH:MM, such as 07:30"},
      {shift_type("22:00", "06:00", true, 480), "The break must be shorter than the shift"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(refusal("saveShiftTemplate", {c.input}), "INVALID_INPUT: " + c.refusal)
        << c.input.dump();
  }
  // The two good saves left a row each and the refused inputs left none.
  EXPECT_EQ(rows_text("SELECT COUNT(*) FROM shift_templates"), "2");
}

TEST_F(ShiftsTest, AShiftPlannedFromANightTypeTakesItsTimesAndWarnsOfItsConflicts) {
  const std::string night =
      ok("saveShiftTemplate", {shift_type("22:00", "06:00", true)}).value("id", "");
  // A Monday shift that ends at 14:00, long before the night shift begins at 22:00. The two share
  // a date without touching, which makes the later warning a double booking and not an overlap.
  plan(shift("e-1", "2024-03-04", "06:00", "14:00"));
  // Only the type is named: start, end, the overnight flag and the colour must all come from the
  // template.
  Json from_type = {{"employeeId", "e-1"}, {"date", "2024-03-04"}, {"templateId", night}};
  const Json saved = ok("saveShift", {from_type});
  EXPECT_EQ(saved["shift"].value("overnight", false), true);
  EXPECT_EQ(saved["shift"].value("colour", ""), "violet");
  EXPECT_EQ(saved["warnings"][0].value("code", ""), "shift_double_booked");
  // Overnight into Tuesday 05:00 overlaps the night shift.
  const Json early = ok("saveShift", {shift("e-1", "2024-03-05", "05:00", "13:00")});
  EXPECT_EQ(early["warnings"][0].value("code", ""), "shift_overlap");
  // Wednesday 07:00 begins after Tuesday's shift has ended at 13:00, and nothing else is on that
  // date, so there is nothing to warn of.
  EXPECT_EQ(ok("saveShift", {shift("e-1", "2024-03-06", "07:00", "15:00")})["warnings"].size(), 0U);
}

// The rota lists numbered names by their number, not as text.
TEST_F(ShiftsTest, TheRotaListsNumberedNamesInTheirOrder) {
  int n = 10;
  // As plain text "Guard 10" would come before "Guard 2", and the small g of "guard 1" would put
  // it after both. The expected order needs numbers compared by value and case ignored. The ids
  // become e-11 to e-13, clear of the two people of SetUp.
  for (const char* name : {"Guard 10", "Guard 2", "guard 1"}) {
    hire("e-" + std::to_string(++n), name, "2023-01-01", "");
  }
  std::string names;
  const Json rota = ok("shiftRota", {Json{{"weekStart", "2024-03-04"}}});
  for (const Json& person : rota["employees"]) {
    names += person.value("name", "") + "; ";
  }
  EXPECT_EQ(names, "Baraka; guard 1; Guard 2; Guard 10; Wanjiru; ");
}

TEST_F(ShiftsTest, PlanningRefusesWhatCannotBePlanned) {
  // Dedan starts on 10 March, so the case below on 9 March tries the last day before the
  // employment.
  hire("e-4", "Dedan", "2024-03-10", "dedan@example.com");
  // With neither a shift type nor an end there is nothing to take the end from, so the save must
  // be refused rather than filled with a default.
  Json no_end = shift("e-1", "2024-03-04", "08:00", "16:00");
  no_end.erase("end");
  Json long_note = shift("e-1", "2024-03-04", "08:00", "16:00");
  long_note["note"] = std::string(501, 'x');
  struct Case {
    Json input;
    std::string refusal;
  };
  // The date 2025-04-06 is 401 days after the book's today, 1 March 2024: 365 days to 1 March 2025
  // and 36 more. That is one day past the limit.
  const std::vector<Case> cases = {
      {shift("e-9", "2024-03-04", "08:00", "16:00"), "INVALID_INPUT: Employee not found"},
      {long_note, "INVALID_INPUT: This text is too long. Shorten it and try again."},
      {shift("e-1", "2025-04-06", "08:00", "16:00"),
       "INVALID_INPUT: Plan shifts within a year of today"},
      {shift("e-4", "2024-03-09", "08:00", "16:00"),
       "INVALID_INPUT: Dedan is not employed on 2024-03-09"},
      {no_end, "INVALID_INPUT: Enter the start and end times"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(refusal("saveShift", {c.input}), c.refusal) << c.input.dump();
  }
  // 400 days ahead is the last day that may be planned; without a type or an
  // overnight flag, a shift ending at or before its start runs overnight.
  const Json last = ok("saveShift", {shift("e-1", "2025-04-05", "22:00", "06:00")});
  // The input has no overnight flag; 06:00 lies before 22:00, so the shift is taken to end the
  // next day and its length is 480 minutes.
  EXPECT_EQ(last["shift"].value("overnight", false), true);
  EXPECT_EQ(last["shift"].value("paidMinutes", 0), 480);
  // Of all the calls above, just the last one wrote a shift; each refusal left the table empty.
  EXPECT_EQ(rows_text("SELECT COUNT(*) FROM shifts"), "1");
}

TEST_F(ShiftsTest, AWeekPublishedForABranchCoversOnlyThatBranchesShifts) {
  // Chebet gets branch b-1 through the hire event, while e-1 has no branch. Both have a shift on
  // the same day, so the branch alone decides which one is published.
  hire("e-3", "Chebet", "2023-01-01", "chebet@example.com", R"({"dims":{"branch":"b-1"}})");
  const std::string branch_shift = plan(shift("e-3", "2024-03-05", "08:00", "16:00"));
  plan(shift("e-1", "2024-03-05", "08:00", "16:00"));
  const Json published =
      ok("publishShiftWeek", {Json{{"weekStart", "2024-03-04"}, {"branchId", "b-1"}}});
  EXPECT_EQ(published.value("branchId", ""), "b-1");
  EXPECT_EQ(published.value("people", 0), 1);
  // The view of every branch holds both shifts, and each carries its own published flag: true for
  // the one of b-1, false for the person without a branch.
  const Json every = ok("shiftRota", {Json{{"weekStart", "2024-03-04"}}});
  std::string published_ids;
  for (const Json& one : every["shifts"]) {
    if (one.value("published", false)) published_ids += one.value("id", "");
  }
  EXPECT_EQ(published_ids, branch_shift);
  // The view's own publishedAt speaks for the scope asked. Publishing b-1 does not publish the
  // week for every branch, so here it stays null.
  EXPECT_TRUE(every["publishedAt"].is_null());
  // A planner without hr.view works in the branch of their own record.
  exec("UPDATE employees SET user_id='m-1' WHERE id='e-3'");
  // The new actor stays for the rest of the test, so the planning and publishing had to come
  // first. The employee row e-3 is linked to this member just above, which gives the planner the
  // branch b-1.
  ctx->session_actor = test_support::member_actor({"attendance.record"});
  EXPECT_EQ(refusal("shiftRota", {Json{{"weekStart", "2024-03-04"}, {"branchId", "b-9"}}}),
            "BRANCH_FORBIDDEN: This is outside the branches you work in.");
  // No branch is asked for, yet the reply is narrowed to the planner's own branch: one person, and
  // the publication time of b-1, which the view of every branch showed as null.
  const Json own = ok("shiftRota", {Json{{"weekStart", "2024-03-04"}}});
  EXPECT_EQ(own.value("branchId", ""), "b-1");
  EXPECT_EQ(own["employees"].size(), 1U);
  EXPECT_FALSE(own["publishedAt"].is_null());
}

TEST_F(ShiftsTest, RotaConflictsPairOverlapsAndDoubleBookings) {
  // Times are plain minutes from one common zero, here midnight of Monday, so 360 is 06:00 and 840
  // is 14:00. The paid minutes are 0 because these pairings do not depend on them.
  const auto span = [](std::string id, std::string date, std::int64_t start, std::int64_t end) {
    return ShiftSpan{std::move(id), "e-1", std::move(date), start, end, 0};
  };
  // Monday 06:00-14:00 and 14:00-22:00 touch without overlapping; a third
  // from 13:00 overlaps both.
  const std::vector<ShiftSpan> spans = {span("a", "2024-03-04", 360, 840),
                                        span("b", "2024-03-04", 840, 1320),
                                        span("c", "2024-03-04", 780, 900)};
  const LeaveDaySet leave{{"e-1", "2024-03-04"}};
  // The employment test answers true for everybody, which keeps employment conflicts out of the
  // list and leaves the pairs and the leave day.
  const auto conflicts =
      rota_conflicts(spans, leave, [](const std::string&, const std::string&) { return true; });
  std::string codes;
  for (const RotaConflict& conflict : conflicts) {
    // A conflict of a pair shows both ids; one about a single shift has the same id at the front
    // and the back, as in "shift_on_leave(a,a)".
    codes +=
        conflict.code + "(" + conflict.shift_ids.front() + "," + conflict.shift_ids.back() + ") ";
  }
  // The spans are taken by start, a at 360, c at 780, b at 840, not in the order given. For each
  // one come its pairs with later spans, then its leave day. a and c overlap since 780 is before
  // 840; a and b touch at 840, so they are only a double booking; b starts before c ends at 900,
  // so those overlap too.
  EXPECT_EQ(codes,
            "shift_overlap(a,c) shift_double_booked(a,b) shift_on_leave(a,a) shift_overlap(c,b) "
            "shift_on_leave(c,c) shift_on_leave(b,b) ");
  // The employment test passed here is an empty function, and calling one throws. With no spans it
  // must not be called, and a leave day without a shift makes no conflict.
  EXPECT_TRUE(rota_conflicts({}, leave, {}).empty());
}

TEST_F(ShiftsTest, TheWeekViewShowsLeaveRestDaysHolidaysAndHoursOverTheLimit) {
  // Good Friday, 29 March 2024, falls in the week.
  for (int day = 25; day <= 31; ++day) {
    // Seven shifts of eight hours make 3360 minutes, over the limit of 3120. Days 25 to 31 all
    // have two digits, so the date text needs no padding.
    plan(shift("e-1", "2024-03-" + std::to_string(day), "08:00", "16:00"));
  }
  approve_leave("e-2", "2024-03-27");
  // A shift on an approved leave day can still be planned; it shows up as a conflict of the week.
  plan(shift("e-2", "2024-03-27", "08:00", "12:00"));
  const Json rota = ok("shiftRota", {Json{{"weekStart", "2024-03-25"}}});
  EXPECT_EQ(rota["days"].size(), 7U);
  EXPECT_EQ(rota["holidays"], Json::parse(R"(["2024-03-29"])"));
  EXPECT_EQ(rota["leave"], Json::parse(R"([{"employeeId":"e-2","date":"2024-03-27"}])"));
  // Rest days run person by person in the order of the names, then by date. Baraka comes first
  // with Saturday the 30th at index 0, so index 1 is his Sunday.
  EXPECT_EQ(rota["restDays"][1], Json::parse(R"({"employeeId":"e-2","date":"2024-03-31"})"));
  EXPECT_EQ(rota.value("maxWeeklyMinutes", 0), 3120);
  EXPECT_EQ(rota["hours"],
            Json::parse(R"([{"employeeId":"e-2","plannedMinutes":240,"overLimit":false},)"
                        R"({"employeeId":"e-1","plannedMinutes":3360,"overLimit":true}])"));
  // The weekly hours conflict comes after the one about leave, though e-1 sorts before e-2. It is
  // dated on the Monday of the week and names no shift. Work on the holiday and on rest days gives
  // no conflict here.
  EXPECT_EQ(conflicts_of(rota["conflicts"]),
            "shift_on_leave 2024-03-27 1; shift_weekly_hours 2024-03-25 0");
  EXPECT_EQ(rota["conflicts"][1].value("text", ""), "Planned 56h this week, over the 52h limit.");
  EXPECT_TRUE(rota["publishedAt"].is_null());
  // 26 March 2024 is a Tuesday. The date is refused, not moved back to its Monday.
  EXPECT_EQ(refusal("shiftRota", {Json{{"weekStart", "2024-03-26"}}}),
            "INVALID_INPUT: A rota week starts on a Monday");
}

// The week of Good Friday with people of two branches and of none, one who
// leaves on the Wednesday, one who starts on the Thursday (whose branch comes
// with a hire that does not stand yet), one with a rest day of their own,
// leave and a shift on it: every branch is the union of the branches and the
// rest, and the text the host sends is the tree's, byte for byte.
TEST_F(ShiftsTest, TheEveryBranchWeekIsEachBranchsWeekAndTheRestAsTheTreesText) {
  exec("INSERT INTO dimensions(id,kind,code,name) VALUES('b-2','branch','B2','Karen')");
  // Chebet is built by hand because hire() has no way to pass a work phone, a rest day of her own
  // or extra record fields.
  EmployeeInput cashier = test_support::pay_record("Chebet", 3'000'000, "2023-01-01");
  cashier.work_phone = "+254700000003";
  cashier.work_phone_in_directory = true;
  // Her only rest day in the expected reply is Wednesday the 27th, so the 3 names a day off and
  // takes the place of the Saturday and Sunday the others get.
  cashier.work_pattern = std::vector<std::uint8_t>{3};
  put("e-3", std::move(cashier));
  record_event("e-3", EventKind::Hire, "2023-01-01",
               R"({"jobTitle":"Cashier","dims":{"branch":"b-1"}})");
  exec("UPDATE employees SET staff_number='S-3' WHERE id='e-3'");
  hire("e-4", "Dedan", "2023-01-01", "dedan@example.com", R"({"dims":{"branch":"b-2"}})");
  // Dedan leaves within the week, so he stays on the list with his shift of the 26th, but with
  // "active" false.
  record_event("e-4", EventKind::Exit, "2024-03-27");
  hire("e-5", "Akinyi", "2024-03-28", "akinyi@example.com", R"({"dims":{"branch":"b-1"}})");
  hire("e-6", "Otieno", "2023-01-01", "otieno@example.com", R"({"dims":{"branch":"b-2"}})");
  // Otieno left before the week began and must be missing from the reply, although his branch b-2
  // is in it.
  record_event("e-6", EventKind::Exit, "2024-02-29");
  // This shift ends on Tuesday at 06:00 and the next one starts that day at 05:00. The overlap is
  // dated on the 26th, the day of the later shift, and both still count in full: 480 and 480 make
  // 960 planned minutes.
  plan(shift("e-1", "2024-03-25", "22:00", "06:00"));
  plan(shift("e-1", "2024-03-26", "05:00", "13:00"));
  approve_leave("e-2", "2024-03-27");
  plan(shift("e-2", "2024-03-27", "08:00", "12:00"));
  plan(shift("e-3", "2024-03-29", "08:00", "17:00"));
  plan(shift("e-4", "2024-03-26", "08:00", "16:00"));
  plan(shift("e-5", "2024-03-28", "08:00", "16:00"));
  const Json every = ok("shiftRota", {Json{{"weekStart", "2024-03-25"}}});
  // Sends the same query down the text path, where rota_week_text writes the reply without
  // building the tree. The two writers are separate code, so a member added to one must be added
  // to the other.
  const core::Result<std::string> text =
      dispatch_text(books(), "shiftRota", {{Json{{"weekStart", "2024-03-25"}}}});
  ASSERT_TRUE(text) << text.error().message;
  EXPECT_EQ(*text, core::compact_json(every));
  // Pins the exact reply, so a mistake shared by both writers shows as well. The shift ids follow
  // the order in which ids were drawn, so another plan or leave call put earlier in the test
  // changes them. Shifts are listed by date, which puts id-0121 of the 26th before id-0119 of the
  // 27th.
  const std::string expected =
      R"({"weekStart":"2024-03-25","days":["2024-03-25","2024-03-26","2024-03-27","2024-03-28","2024-03-29","2024-03-30","2024-03-31"],"branchId":null,"employees":[)"
      R"({"id":"e-5","name":"Akinyi","staffNumber":null,"jobTitle":null,"dims":{"branch":"b-1"},"managerId":null,"active":true,"workEmail":null,"workPhone":null,"startDate":"2024-03-28"})"
      R"(,{"id":"e-2","name":"Baraka","staffNumber":null,"jobTitle":null,"dims":{},"managerId":null,"active":true,"workEmail":null,"workPhone":null,"startDate":"2023-01-01"})"
      R"(,{"id":"e-3","name":"Chebet","staffNumber":"S-3","jobTitle":"Cashier","dims":{"branch":"b-1"},"managerId":null,"active":true,"workEmail":null,"workPhone":"+254700000003","startDate":"2023-01-01"})"
      R"(,{"id":"e-4","name":"Dedan","staffNumber":null,"jobTitle":null,"dims":{"branch":"b-2"},"managerId":null,"active":false,"workEmail":null,"workPhone":null,"startDate":"2023-01-01"})"
      R"(,{"id":"e-1","name":"Wanjiru","staffNumber":null,"jobTitle":null,"dims":{},"managerId":null,"active":true,"workEmail":null,"workPhone":null,"startDate":"2023-01-01"})"
      R"(],"shifts":[)"
      R"({"id":"id-0114","employeeId":"e-1","employeeName":"Wanjiru","date":"2024-03-25","start":"22:00","end":"06:00","breakMinutes":0,"overnight":true,"paidMinutes":480,"templateId":null,"label":"","colour":"slate","branchId":null,"note":"","state":"active","published":false,"changedAfterPublish":false,"changedAt":null,"updatedAt":"2024-03-01T09:30:00.000Z"})"
      R"(,{"id":"id-0115","employeeId":"e-1","employeeName":"Wanjiru","date":"2024-03-26","start":"05:00","end":"13:00","breakMinutes":0,"overnight":false,"paidMinutes":480,"templateId":null,"label":"","colour":"slate","branchId":null,"note":"","state":"active","published":false,"changedAfterPublish":false,"changedAt":null,"updatedAt":"2024-03-01T09:30:00.000Z"})"
      R"(,{"id":"id-0121","employeeId":"e-4","employeeName":"Dedan","date":"2024-03-26","start":"08:00","end":"16:00","breakMinutes":0,"overnight":false,"paidMinutes":480,"templateId":null,"label":"","colour":"slate","branchId":"b-2","note":"","state":"active","published":false,"changedAfterPublish":false,"changedAt":null,"updatedAt":"2024-03-01T09:30:00.000Z"})"
      R"(,{"id":"id-0119","employeeId":"e-2","employeeName":"Baraka","date":"2024-03-27","start":"08:00","end":"12:00","breakMinutes":0,"overnight":false,"paidMinutes":240,"templateId":null,"label":"","colour":"slate","branchId":null,"note":"","state":"active","published":false,"changedAfterPublish":false,"changedAt":null,"updatedAt":"2024-03-01T09:30:00.000Z"})"
      R"(,{"id":"id-0122","employeeId":"e-5","employeeName":"Akinyi","date":"2024-03-28","start":"08:00","end":"16:00","breakMinutes":0,"overnight":false,"paidMinutes":480,"templateId":null,"label":"","colour":"slate","branchId":"b-1","note":"","state":"active","published":false,"changedAfterPublish":false,"changedAt":null,"updatedAt":"2024-03-01T09:30:00.000Z"})"
      R"(,{"id":"id-0120","employeeId":"e-3","employeeName":"Chebet","date":"2024-03-29","start":"08:00","end":"17:00","breakMinutes":0,"overnight":false,"paidMinutes":540,"templateId":null,"label":"","colour":"slate","branchId":"b-1","note":"","state":"active","published":false,"changedAfterPublish":false,"changedAt":null,"updatedAt":"2024-03-01T09:30:00.000Z"})"
      R"(],"leave":[)"
      R"({"employeeId":"e-2","date":"2024-03-27"})"
      R"(],"restDays":[)"
      R"({"employeeId":"e-5","date":"2024-03-30"})"
      R"(,{"employeeId":"e-5","date":"2024-03-31"})"
      R"(,{"employeeId":"e-2","date":"2024-03-30"})"
      R"(,{"employeeId":"e-2","date":"2024-03-31"})"
      R"(,{"employeeId":"e-3","date":"2024-03-27"})"
      R"(,{"employeeId":"e-4","date":"2024-03-30"})"
      R"(,{"employeeId":"e-4","date":"2024-03-31"})"
      R"(,{"employeeId":"e-1","date":"2024-03-30"})"
      R"(,{"employeeId":"e-1","date":"2024-03-31"})"
      R"(],"holidays":["2024-03-29"],"conflicts":[)"
      R"({"employeeId":"e-1","date":"2024-03-26","shiftIds":["id-0114","id-0115"],"code":"shift_overlap","text":"Two shifts overlap."})"
      R"(,{"employeeId":"e-2","date":"2024-03-27","shiftIds":["id-0119"],"code":"shift_on_leave","text":"On approved leave that day."})"
      R"(],"hours":[)"
      R"({"employeeId":"e-5","plannedMinutes":480,"overLimit":false})"
      R"(,{"employeeId":"e-2","plannedMinutes":240,"overLimit":false})"
      R"(,{"employeeId":"e-3","plannedMinutes":540,"overLimit":false})"
      R"(,{"employeeId":"e-4","plannedMinutes":480,"overLimit":false})"
      R"(,{"employeeId":"e-1","plannedMinutes":960,"overLimit":false})"
      R"(],"maxWeeklyMinutes":3120,"publishedAt":null,"changedSincePublish":0})";
  EXPECT_EQ(*text, expected);

  std::set<std::string> branched;
  for (const std::string_view branch : {"b-1", "b-2"}) {
    const Json own = ok("shiftRota", {Json{{"weekStart", "2024-03-25"}, {"branchId", branch}}});
    std::set<std::string> people;
    for (const Json& person : own["employees"]) people.insert(person.value("id", ""));
    branched.insert(people.begin(), people.end());
    // For each list, the entries of the branch's people are picked from the view of every branch
    // and must equal the branch's own list, in the same order.
    for (const char* list : {"employees", "shifts", "leave", "restDays", "conflicts", "hours"}) {
      Json mine = Json::array();
      for (const Json& entry : every[list]) {
        // A shift has both an "id" and an "employeeId", so the latter must be looked for first;
        // otherwise the shift's own id would be compared with the people. Only the entries of
        // "employees" fall back to "id".
        const std::string id = entry.value(entry.contains("employeeId") ? "employeeId" : "id", "");
        if (people.contains(id)) mine.push_back(entry);
      }
      EXPECT_EQ(mine, own[list]) << branch << " " << list;
    }
  }
  // Akinyi, hired into b-1 within the week, is in its week though not yet today.
  EXPECT_EQ(branched, (std::set<std::string>{"e-3", "e-4", "e-5"}));
}

TEST_F(ShiftsTest, PublishingTellsEveryPersonOnTheWeekAndLaterChangesAreTracked) {
  const std::string kept = plan(shift("e-1", "2024-03-05", "08:00", "16:00"));
  const std::string dropped = plan(shift("e-2", "2024-03-06", "08:00", "16:00"));
  // Cancelled before publication, so nobody is told of it now. The row remains, and publishing
  // still counts it and its person: two shifts and two people.
  ok("removeShift", {Json{{"id", dropped}, {"note", "Not needed"}}});
  const Json published = ok("publishShiftWeek", {Json{{"weekStart", "2024-03-04"}}});
  EXPECT_EQ(published.value("shifts", 0), 2);
  EXPECT_EQ(published.value("people", 0), 2);
  EXPECT_TRUE(published["branchId"].is_null());
  EXPECT_EQ(notices(),
            "wanjiru@example.com: Your shifts for the week of 2024-03-04 are ready. Open Me to "
            "see them.; baraka@example.com: Your shifts for the week of 2024-03-04 are ready. "
            "Open Me to see them.");
  // Clears the notices of the publication, so that the check below sees only those caused by later
  // changes.
  exec("DELETE FROM hr_notices");
  // A new note tells nobody, a new label does; then planned into the
  // published week, moved to someone else, cancelled.
  Json relabelled = shift("e-1", "2024-03-05", "08:00", "16:00");
  // The id makes each following save an edit of the published shift. All its fields are sent
  // again, so what differs from the stored shift is just the note, and in the second save the
  // label.
  relabelled["id"] = kept;
  relabelled["note"] = "Bring the keys";
  plan(relabelled);
  relabelled["label"] = "AM";
  plan(relabelled);
  const std::string added = plan(shift("e-2", "2024-03-07", "09:00", "17:00"));
  Json moved = shift("e-2", "2024-03-05", "08:00", "16:00");
  // The shift changes hands under the same id, which tells two people: Wanjiru that it was given
  // to someone else, and Baraka the day and times that are now his.
  moved["id"] = kept;
  plan(moved);
  ok("removeShift", {Json{{"id", added}}});
  EXPECT_EQ(notices(),
            "wanjiru@example.com: Your shift on 2024-03-05 is now 08:00 to 16:00. Open Me to "
            "see your shifts.; baraka@example.com: Your shift on 2024-03-07 was added, 09:00 to "
            "17:00. Open Me to see your shifts.; wanjiru@example.com: Your shift on 2024-03-05 "
            "was given to someone else. Open Me to see your shifts.; baraka@example.com: Your "
            "shift on "
            "2024-03-05 is now 08:00 to 16:00. Open Me to see your shifts.; baraka@example.com: "
            "Your shift on 2024-03-07 was cancelled. Open Me to see your shifts.");
  // Counts shifts and not changes. The first was relabelled and moved, the second added and
  // cancelled, which makes 2; the one removed before publication is not among them.
  EXPECT_EQ(ok("shiftRota", {Json{{"weekStart", "2024-03-04"}}}).value("changedSincePublish", 0),
            2);
  EXPECT_EQ(refusal("removeShift", {Json{{"id", added}}}),
            "INVALID_INPUT: This shift is already removed");
}

TEST_F(ShiftsTest, CopyingAWeekSkipsWhatCannotOrNeedNotBeCopied) {
  hire("e-3", "Chebet", "2023-01-01", "chebet@example.com");
  for (const std::string_view person : {"e-1", "e-2", "e-3"}) {
    // Tuesday of the source week, already past on the book's today of 1 March. Copying moves a
    // date by whole weeks, here by 7 days, so this one lands on 5 March.
    plan(shift(person, "2024-02-27", "08:00", "16:00"));
  }
  // Chebet left after working the source shift, so the shift itself is valid but its copy on 5
  // March is not.
  record_event("e-3", EventKind::Exit, "2024-02-29");
  plan(shift("e-1", "2024-02-28", "08:00", "16:00"));
  approve_leave("e-2", "2024-03-05");
  // Takes the place where the copy of e-1's Wednesday shift, 28 February, would land.
  plan(shift("e-1", "2024-03-06", "08:00", "16:00"));
  const Json copy = {{"fromWeek", "2024-02-26"}, {"toWeek", "2024-03-04"}, {"replace", false}};
  const Json change = ok("copyShiftWeek", {copy});
  // Of four source shifts just e-1's Tuesday is copied. The other three are reported with a reason
  // each, and the call as a whole still succeeds.
  EXPECT_EQ(change.value("created", 0), 1);
  EXPECT_EQ(
      change["skipped"],
      Json::parse(
          R"([{"employeeId":"e-2","date":"2024-03-05","reason":"On approved leave that day"},)"
          R"({"employeeId":"e-3","date":"2024-03-05","reason":"Not employed that day"},)"
          R"({"employeeId":"e-1","date":"2024-03-06","reason":"Already planned"}])"));
  Json again = copy;
  // With replace, the two shifts now in the target week, the copy of the 5th and the planned one
  // of the 6th, are removed first. That frees Wednesday, so both shifts of e-1 are created, while
  // leave and the exit still hold back the other two.
  again["replace"] = true;
  const Json replaced = ok("copyShiftWeek", {again});
  EXPECT_EQ(replaced.value("removed", 0), 2);
  EXPECT_EQ(replaced.value("created", 0), 2);
  EXPECT_EQ(
      refusal("copyShiftWeek",
              {Json{{"fromWeek", "2024-03-04"}, {"toWeek", "2024-03-04"}, {"replace", false}}}),
      "INVALID_INPUT: Choose a different week to copy into");
}

TEST_F(ShiftsTest, AShiftHasStartedByTheBooksWallClockNotByUtc) {
  // The clock reads 09:30 UTC, 12:30 in Nairobi.
  const auto stored = [](std::string date, std::uint32_t start) {
    StoredShift one;
    one.date = std::move(date);
    one.start_minute = start;
    // The end wraps at midnight: a start at 23:00 is 1380, plus 60 is 1440, which becomes 0. The
    // overnight flag on the next line must follow from this, as a length that does not fit the
    // flag is refused.
    one.end_minute = (start + 60) % kMinutesInDay;
    one.overnight = one.end_minute < start;
    return one;
  };
  struct Case {
    StoredShift shift;
    bool started;
  };
  // 12:00 has passed in Nairobi but not in UTC, so it tells the two clocks apart. 12:30 is the
  // current minute and counts as started, 12:31 does not. The last two cases show that the date
  // counts before the time of day.
  const std::vector<Case> cases = {{stored("2024-03-01", 12 * 60), true},
                                   {stored("2024-03-01", 12 * 60 + 30), true},
                                   {stored("2024-03-01", 12 * 60 + 31), false},
                                   {stored("2024-02-29", 23 * 60), true},
                                   {stored("2024-03-02", 0), false}};
  for (const Case& c : cases) {
    const auto started = shift_has_started(books(), c.shift);
    ASSERT_TRUE(started) << started.error().message;
    EXPECT_EQ(*started, c.started) << c.shift.date << " " << c.shift.start_minute;
  }
}

TEST_F(ShiftsTest, MyShiftsShowsOnlyPublishedWeeksToTheLinkedEmployee) {
  plan(shift("e-1", "2024-03-05", "08:00", "16:00"));
  // Lies in the week of 11 March, which is not published, so it must be missing from the reply
  // below.
  plan(shift("e-1", "2024-03-12", "08:00", "16:00"));
  ok("publishShiftWeek", {Json{{"weekStart", "2024-03-04"}}});
  // The method has no grant, so only the body stands between a member and
  // someone else's rota.
  ctx->session_actor = test_support::member_actor({});
  // A login without an employee record gets an error rather than an empty list, so the person
  // learns what to do about it.
  EXPECT_EQ(refusal("myShifts", {}),
            "NOT_LINKED: Your login isn't linked to an employee record. Ask HR to link it.");
  exec("UPDATE employees SET user_id='m-1' WHERE id='e-1'");
  // Called without a period, the method uses its own default, which takes in 5 March.
  const Json mine = ok("myShifts", {});
  ASSERT_EQ(mine.size(), 1U);
  EXPECT_EQ(mine[0].value("date", ""), "2024-03-05");
  EXPECT_EQ(mine[0].value("published", false), true);
  // 1 January to 5 March 2025 is 64 days with both ends counted, more than the two months allowed.
  EXPECT_EQ(refusal("myShifts", {Json{{"startDate", "2025-01-01"}, {"endDate", "2025-03-05"}}}),
            "INVALID_INPUT: Choose up to two months, ending after the start");
}

}  // namespace
}  // namespace tavoro::db
