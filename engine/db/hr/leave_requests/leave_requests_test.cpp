// Leave requests on a Kenyan book whose today is Friday 1 March 2024: the
// preview's warnings, approval into the ledger across leave years, the
// recount when a holiday moves, cancellation and shortening, what HR callers
// without hr.sensitive see, the calendar's range, the employee's own
// cancellation, two approvers of one request, and the pay feed's leave days.
#include "db/hr/leave_requests/leave_requests.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "db/approvals/testing/approval_fixture.hpp"
#include "db/base/sync/claims.hpp"
#include "db/base/sync/sync_key.hpp"
#include "db/entry/bound_methods.hpp"
#include "db/entry/testing/shared_file_fixture.hpp"
#include "db/hr/testing/hr_fixture.hpp"
#include "db/hr/testing/shared_books.hpp"
#include "db/payroll/testing/payroll_fixture.hpp"
#include "db/sync/testing/sync_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;

// Study leave has no entitlement, accrual, pay tiers or document rule, so the tests that are not
// about warnings use it. Compassionate leave is capped at 3000 thousandths, three days, to set off
// the entitlement warning.
constexpr std::string_view kTypes =
    "INSERT INTO leave_types(id,name,unit,entitlement_milli,accrual,pay_tiers_json,"
    "requires_document,archived) VALUES('study','Study leave','working_days',0,'none','[]',0,0),"
    "('compassionate','Compassionate leave','working_days',3000,'none','[]',0,0)";

// The default note lets recordLeave go ahead despite warnings; a test of the refusal passes
// nullptr instead.
Json leave(std::string_view employee, std::string_view type, std::string_view start,
           std::string_view end, Json note = "Agreed with the team") {
  return Json{{"employeeId", employee},
              {"typeId", type},
              {"startDate", start},
              {"endDate", end},
              {"halfStart", false},
              {"halfEnd", false},
              {"reason", "Family"},
              {"attachmentId", nullptr},
              {"expectedReturnDate", nullptr},
              {"overrideNote", std::move(note)}};
}

// The employee's own request: the same record without the employee.
Json mine(std::string_view type, std::string_view start, std::string_view end) {
  Json input = leave("", type, start, end);
  // The key itself has to go, because the self-service reader refuses a record that carries
  // employeeId.
  input.erase("employeeId");
  return input;
}

// The frozen count reads strictly inside and skips what it does not know outside.
TEST(FrozenCount, ReadsBackWhatWasWrittenAndRefusesWhatIsDamaged) {
  FrozenCount frozen;
  frozen.preview = {.days_milli = 2000,
                    .split = {{"2024", 2000, 10'000}},
                    .balance_after_milli = -500,
                    .warnings = {overridable_warning("leave_overlap", "Overlaps.")}};
  frozen.ty.name = "Study leave";
  frozen.ty.unit = "working_days";
  frozen.ty.accrual = "none";
  frozen.rest_days = {6, 7};
  frozen.used_before = {{"2024", 1500}};
  const Json stored = frozen_count_to_json(frozen);
  // Damages a copy of the stored text and names the outcome: "same" when it reads back equal,
  // "other" when it reads but differs, else the error code. The original stays intact for the next
  // case.
  const auto changed = [&](const std::function<void(Json&)>& change) {
    Json copy = stored;
    change(copy);
    const auto read = read_frozen_count(copy.dump());
    return read ? (*read == frozen ? "same" : "other") : read.error().code;
  };
  struct Case {
    const char* what;
    std::function<void(Json&)> change;
    std::string expected;
  };
  // The keys added at the outer level and inside a warning show the two rules apart: the first is
  // skipped, the second refused. A rest day of 256 does not fit the eight-bit field and must be
  // refused, not wrapped to 0. An empty list of rest days is well formed, so it reads, but as a
  // different count.
  const std::vector<Case> cases = {
      {"as written", [](Json&) {}, "same"},
      {"a key the count does not know", [](Json& v) { v["later"] = 1; }, "same"},
      {"a warning's law null", [](Json& v) { v["preview"]["warnings"][0]["law"] = nullptr; },
       "same"},
      {"no used_before", [](Json& v) { v.erase("used_before"); }, "STORAGE_ERROR"},
      {"a warning with a fifth key", [](Json& v) { v["preview"]["warnings"][0]["x"] = 1; },
       "STORAGE_ERROR"},
      {"balance null", [](Json& v) { v["preview"]["balanceAfterMilli"] = nullptr; },
       "STORAGE_ERROR"},
      {"a rest day of 256", [](Json& v) { v["rest_days"][0] = 256; }, "STORAGE_ERROR"},
      {"no rest days", [](Json& v) { v["rest_days"] = Json::array(); }, "other"},
  };
  for (const Case& each : cases) EXPECT_EQ(changed(each.change), each.expected) << each.what;
  // Text cut off in the middle gives the same storage error as a wrong shape; it must not escape
  // as a parser exception.
  EXPECT_EQ(read_frozen_count("{\"preview\":").error().code, "STORAGE_ERROR");
}

// A book with the three modules on, the seeded leave types plus the two above, and one employee,
// e-1. Hired on 1 January 2023, e-1 has fourteen months of service by the book's today, well past
// the two months that sick pay asks for.
class LeaveRequestsTest : public test_support::HrTest {
 public:
  void SetUp() override {
    HrTest::SetUp();
    for (const std::string_view id : {"hr", "approvals", "leave"}) set_module(id, true);
    ok("seedLeaveTypes", {});
    exec(kTypes);
    hire("e-1", "Wanjiru", "2023-01-01");
  }

  // Writes the pay record and a hire event on the same start day. The pay of 3'000'000 is the
  // figure the pay run test later divides by the month's working days.
  void hire(std::string_view id, std::string name, std::string start) {
    put(id, test_support::pay_record(std::move(name), 3'000'000, start));
    record_event(id, EventKind::Hire, start);
  }

  // HR's recording is approved in the same write, so the ledger already holds the request's rows
  // when the id comes back.
  std::string record(const Json& input) { return ok("recordLeave", {input}).value("id", ""); }

  // "<days> <kind> <year> <note>" per row of the request, oldest first.
  std::string ledger(std::string_view id) {
    // Rows written at the same moment share created_at, so rowid settles their order and the
    // expected texts stay stable.
    return rows_text(
        "SELECT days_milli||' '||kind||' '||leave_year||' '||note AS r FROM leave_ledger WHERE "
        "source_id=? ORDER BY created_at,rowid",
        {std::string(id)});
  }

  // The employee's own methods, past the self-service gate of the dispatcher.
  core::Result<Json> self(std::string_view method, Json argument) {
    // The body receives only a span over the arguments, so they live in a local vector until it
    // returns.
    const std::vector<Json> args{std::move(argument)};
    return bound_body(method)(*ctx, method, args);
  }

  // Signs in a member without any HR grant, so everything the employee then sees comes from the
  // link alone. A test that goes on as HR resets session_actor first.
  void link_e1() {
    exec("UPDATE employees SET user_id='m-1' WHERE id='e-1'");
    ctx->session_actor = test_support::member_actor({});
  }
};

// "<code>|<law>|<text>" of each warning, joined by "; ".
std::string warnings_of(const Json& preview) {
  // Keeps the warnings in the order of the reply, so a comparison also checks their order. A
  // warning without a law shows as two bars side by side.
  std::string out;
  for (const Json& warning : preview["warnings"]) {
    if (!out.empty()) out += "; ";
    out += warning["code"].get<std::string>() + "|" +
           (warning["law"].is_null() ? "" : warning["law"].get<std::string>()) + "|" +
           warning["text"].get<std::string>();
  }
  return out;
}

TEST_F(LeaveRequestsTest, ThePreviewWarnsByTheRulesOfTheTypeAndTheBook) {
  hire("e-2", "Baraka", "2024-02-01");
  // Booked for the overlap case below, which starts on 5 April, the last day of this leave.
  record(leave("e-1", "study", "2024-04-01", "2024-04-05"));
  struct Case {
    Json input;
    std::string warnings;
  };
  // Each case is built to set off just the warnings it lists. The first employee has one month of
  // service where two are needed. Compassionate leave from Monday to Friday is five days against
  // three. Maternity leave from 4 March is asked for only three days ahead. In December, 17.5 days
  // earned less eight leaves 9.5, just short of the ten that two working weeks take.
  const std::vector<Case> cases = {
      {leave("e-2", "lt:ke.sick", "2024-03-04", "2024-03-05"),
       "leave_not_eligible|EA s.30|Sick leave is paid after 2 months of service.; "
       "leave_missing_certificate|EA s.30|Attach the certificate."},
      // Sixteen working days: seven at full pay, seven at half, two unpaid.
      {leave("e-1", "lt:ke.sick", "2024-03-04", "2024-03-25"),
       "leave_missing_certificate|EA s.30|Attach the certificate.; "
       "leave_unpaid_days|EA s.30|2 days are beyond paid sick leave and will be unpaid."},
      {leave("e-1", "compassionate", "2024-03-04", "2024-03-08"),
       "leave_over_entitlement||Compassionate leave is usually up to 3 days."},
      {leave("e-1", "study", "2024-04-05", "2024-04-08"),
       "leave_overlap||This overlaps other leave already booked."},
      {leave("e-1", "lt:ke.maternity", "2024-03-04", "2024-03-31"),
       "leave_short_notice|EA s.29|Maternity leave needs 7 days' written notice."},
      // One month of annual leave earned and three days asked for: the months
      // to come still earn two uninterrupted weeks.
      {leave("e-2", "lt:ke.annual", "2024-03-04", "2024-03-06"),
       "leave_balance_negative||Available 1.75, requesting 3."},
      // Ten months earned by December, 17.5 days; eight of them leave the year
      // no two uninterrupted weeks.
      {leave("e-2", "lt:ke.annual", "2024-12-02", "2024-12-11"),
       "leave_no_two_week_block|EA s.28(2)|Leave year 2024 would have no block of 2 working "
       "weeks."},
  };
  // The whole text is compared, so one warning too many fails as surely as one missing.
  for (const Case& each : cases) {
    const Json preview = ok("previewLeave", {each.input});
    EXPECT_EQ(warnings_of(preview), each.warnings) << each.input.dump();
  }
  // A null employee passes the reader and is refused afterwards, with a message of its own instead
  // of the general fields error.
  Json nobody = leave("", "study", "2024-03-04", "2024-03-05");
  nobody["employeeId"] = nullptr;
  EXPECT_EQ(refusal("previewLeave", {nobody}), "INVALID_INPUT: Choose an employee");
}

TEST_F(LeaveRequestsTest, TheEmployeesOwnRequestIsHrsRecordWithoutTheEmployee) {
  link_e1();
  const Json given = mine("study", "2024-03-04", "2024-03-05");
  Json as_list = Json::array();
  // The array form carries values without names, so this order is part of the contract: the
  // employee's reader takes them in this key order, with no place for an employee.
  for (const char* key : {"typeId", "startDate", "endDate", "halfStart", "halfEnd", "reason",
                          "attachmentId", "expectedReturnDate", "overrideNote"}) {
    as_list.push_back(given[key]);
  }
  const auto with = [&](const char* key, Json value) {
    Json changed = given;
    changed[key] = std::move(value);
    return changed;
  };
  const std::string fields = "INVALID_INPUT: " + std::string(core::kCheckFields);
  // The two impossible dates fail at different stages. The expected return date is checked by the
  // reader and gives the fields error; the start date gets past it and is refused with the date
  // error. A 0 is not accepted for false.
  const std::vector<std::pair<Json, std::string>> cases = {
      {given, "answered"},
      {as_list, "answered"},
      {with("employeeId", "e-1"), fields},
      {with("halfStart", 0), fields},
      {with("expectedReturnDate", "2025-02-30"), fields},
      {with("startDate", "2025-02-30"), "INVALID_DATE: Enter a valid date in YYYY-MM-DD format"},
  };
  for (const auto& [argument, expected] : cases) {
    const auto reply = self("previewMyLeave", argument);
    EXPECT_EQ(reply ? "answered" : reply.error().code + ": " + reply.error().message, expected)
        << argument.dump();
  }
}

// The form says who is asked before anything is sent, as the submission routes it.
TEST_F(LeaveRequestsTest, TheEmployeesOwnPreviewSaysWhoIsAskedFirst) {
  hire("e-2", "Baraka", "2023-01-01");
  link_e1();
  // Gives the refusal's message when the preview fails, so a broken preview shows up in the
  // comparison instead of passing for a missing approver.
  const auto asked = [&]() -> std::string {
    const auto reply = self("previewMyLeave", mine("study", "2024-03-04", "2024-03-05"));
    if (!reply) return reply.error().message;
    return (*reply)["decidedBy"].is_null() ? "null" : (*reply)["decidedBy"].get<std::string>();
  };
  // Replaces the steps of the leave policy in place; the next preview reads them afresh.
  const auto steps = [&](std::string_view json) {
    exec("UPDATE approval_policies SET steps='" + std::string(json) +
         "' WHERE doc_kind='leave_request'");
  };
  EXPECT_EQ(asked(), "hr") << "the default manager step, with no manager on the record";
  // Dated in the past, so e-2 is already the manager on the book's today and only the missing
  // login keeps the answer at HR.
  record_event("e-1", EventKind::Manager, "2023-02-01", R"({"managerId":"e-2"})");
  EXPECT_EQ(asked(), "hr") << "a manager with no login cannot decide";
  exec("UPDATE employees SET user_id='m-2' WHERE id='e-2'");
  EXPECT_EQ(asked(), "manager");
  struct Case {
    const char* steps;
    const char* asked;
  };
  // Only the first step decides the answer: Finance before the manager gives "approvers", while
  // the manager before HR gives "manager". A role counts as named approvers.
  for (const Case& each :
       {Case{R"([{"kind":"hr_group"}])", "hr"},
        Case{R"([{"kind":"role","id":"Finance"}])", "approvers"},
        Case{R"([{"kind":"role","id":"Finance"},{"kind":"manager"}])", "approvers"},
        Case{R"([{"kind":"manager"},{"kind":"hr_group"}])", "manager"}}) {
    steps(each.steps);
    EXPECT_EQ(asked(), each.asked) << each.steps;
  }
  // Without any policy there is nobody to name, and the key is still there, holding null.
  exec("DELETE FROM approval_policies WHERE doc_kind='leave_request'");
  EXPECT_EQ(asked(), "null") << "no policy holds it";
}

TEST_F(LeaveRequestsTest, WarningsNeedANoteAndNothingIsStoredWithout) {
  // Five working days against a usual three, with nullptr for the note: the warning's own text
  // becomes the refusal.
  EXPECT_EQ(
      refusal("recordLeave", {leave("e-1", "compassionate", "2024-03-04", "2024-03-08", nullptr)}),
      "INVALID_INPUT: Compassionate leave is usually up to 3 days. Add a note to go "
      "ahead.");
  // This request does carry the default note, which does not help: the length is a plain refusal,
  // not a warning that a note can override.
  EXPECT_EQ(refusal("recordLeave", {leave("e-1", "study", "2025-01-01", "2026-02-06")}),
            "INVALID_INPUT: Split leave longer than a year into separate requests");
  // Counted after both refusals, so neither left a row behind.
  EXPECT_EQ(rows_text("SELECT COUNT(*) AS n FROM leave_requests"), "0");
  // Leave counted in months returns to work the day after it ends.
  const Json maternity =
      ok("recordLeave", {leave("e-1", "lt:ke.maternity", "2024-04-01", "2024-06-30")});
  EXPECT_EQ(maternity["input"]["expectedReturnDate"], "2024-07-01");
}

TEST_F(LeaveRequestsTest, LeaveAcrossTwoLeaveYearsIsBookedAndReturnedPerYear) {
  // Two days of 2024, then New Year's Day off and three days of 2025.
  const std::string id = record(leave("e-1", "study", "2024-12-30", "2025-01-06"));
  // Monday 30 and Tuesday 31 December make two days of 2024; 2, 3 and 6 January make three of
  // 2025. Each leave year gets a row of its own, so that each year's balance is charged only for
  // its own days.
  EXPECT_EQ(ledger(id), "-2000 taken 2024 Approved leave; -3000 taken 2025 Approved leave");
  // The current end itself is refused, because a shortening has to give at least one day back.
  EXPECT_EQ(refusal("shortenLeave",
                    {Json{{"id", id}, {"actualEndDate", "2025-01-06"}, {"note", "Back early"}}}),
            "INVALID_INPUT: Choose a last day of leave within the booked dates, before the "
            "current end");
  // Ending on 31 December gives back the three days of 2025 and leaves 2024 alone. The spaces
  // around the note are trimmed before it reaches the ledger.
  const Json shortened =
      ok("shortenLeave",
         {Json{{"id", id}, {"actualEndDate", "2024-12-31"}, {"note", " Back early "}}});
  EXPECT_EQ(shortened["actualEndDate"], "2024-12-31");
  EXPECT_EQ(shortened["status"], "approved");
  // A note of spaces counts as no note.
  EXPECT_EQ(refusal("cancelLeave", {Json{{"id", id}, {"note", "  "}}}),
            "INVALID_INPUT: Add a note to cancel approved leave");
  // Returns only what the shortening left, two days and not the original five, so the request's
  // rows add up to zero: -2 -3 +3 +2.
  const Json cancelled = ok("cancelLeave", {Json{{"id", id}, {"note", " Plans changed "}}});
  EXPECT_EQ(cancelled["status"], "cancelled");
  EXPECT_EQ(ledger(id),
            "-2000 taken 2024 Approved leave; -3000 taken 2025 Approved leave; "
            "3000 reversal 2025 Shortened to 2024-12-31: Back early; "
            "2000 reversal 2024 Cancelled: Plans changed");
  // The join asks for the same leave year on both sides, so a reversal of 2025 that pointed at the
  // taken row of 2024 would not be counted.
  EXPECT_EQ(rows_text("SELECT COUNT(*) AS n FROM leave_ledger r JOIN leave_ledger t ON "
                      "t.id=r.reverses_id WHERE r.kind='reversal' AND t.kind='taken' AND "
                      "t.leave_year=r.leave_year"),
            "2")
      << "each reversal points at its year's taken row";
  // A second cancellation must not return the days again.
  EXPECT_EQ(refusal("cancelLeave", {Json{{"id", id}, {"note", "Again"}}}),
            "INVALID_INPUT: This leave is already closed");
}

TEST_F(LeaveRequestsTest, HolidaysMovedUnderLeaveAreReturnedAndChargedAgain) {
  const std::string approved = record(leave("e-1", "study", "2024-03-11", "2024-03-15"));
  // A Wednesday inside the booked week, sent with archived true on purpose to show that saving
  // ignores it.
  const Json company_day = {
      {"date", "2024-03-13"}, {"name", "Company day"}, {"source", "company"}, {"archived", true}};
  const Json saved = ok("saveHoliday", {company_day});
  EXPECT_EQ(saved["holiday"]["archived"], false) << "a save always puts it on the calendar";
  EXPECT_EQ(saved["adjustedRequests"], 1);
  const Json archived = ok("archiveHoliday", {company_day});
  EXPECT_EQ(archived["adjustedRequests"], 1);
  EXPECT_EQ(archived["warnings"][0]["text"],
            "1 approved leave request(s) now count this day again.");
  // The taken row is never rewritten: adding and removing the holiday each append an adjustment,
  // and the two cancel out to leave the five days charged.
  EXPECT_EQ(ledger(approved),
            "-5000 taken 2024 Approved leave; "
            "1000 adjustment 2024 Holiday added 13 Mar: 1.000 day returned; "
            "-1000 adjustment 2024 Holiday removed 13 Mar: 1.000 day charged");

  // A day off announced while a request waits is returned when it is approved.
  exec("UPDATE approval_policies SET steps='[{\"kind\":\"role\",\"id\":\"Manager\"}]'");
  // From here the employee is signed in, since only their own request waits for approval; HR's
  // recording would be approved at once. The policy's role step above names who has to decide it.
  link_e1();
  const auto waiting = self("requestLeave", mine("study", "2024-04-08", "2024-04-12"));
  ASSERT_TRUE(waiting) << waiting.error().message;
  // Back to HR, because the employee holds no grant to save a holiday.
  ctx->session_actor.reset();
  const Json gazette = {
      {"date", "2024-04-10"}, {"name", "Census day"}, {"source", "gazette"}, {"archived", false}};
  EXPECT_EQ(ok("saveHoliday", {gazette})["adjustedRequests"], 0) << "not approved yet";
  ctx->session_actor = test_support::approver("m-7", "Manager", {"approvals.approve"});
  const std::string id = (*waiting)["id"];
  ok("decideApproval", {Json("leave_request"), Json(id), Json(true), nullptr});
  ctx->session_actor.reset();
  // Approval first books the five days frozen at submission, then recounts against the calendar of
  // today. That is why the holiday shows as a row of its own and the taken row does not simply say
  // four.
  EXPECT_EQ(ledger(id),
            "-5000 taken 2024 Approved leave; "
            "1000 adjustment 2024 Holiday added after the request: 1.000 day returned");

  // Leave of one day that becomes a holiday takes nothing more, and stays approved.
  const std::string one_day = record(leave("e-1", "study", "2024-05-14", "2024-05-14"));
  // The recount comes to zero days, which must return the one day without closing the request.
  ok("saveHoliday", {Json{{"date", "2024-05-14"},
                          {"name", "Founders day"},
                          {"source", "company"},
                          {"archived", false}}});
  EXPECT_EQ(ledger(one_day),
            "-1000 taken 2024 Approved leave; "
            "1000 adjustment 2024 Holiday added 14 May: 1.000 day returned");
  EXPECT_EQ(ok("getLeaveRequest", {Json(one_day)})["status"], "approved");
  // A pack holiday cannot be added by hand; only the gazette and company sources are open to a new
  // one.
  EXPECT_EQ(refusal("saveHoliday", {Json{{"date", "2024-04-11"},
                                         {"name", "Extra"},
                                         {"source", "pack"},
                                         {"archived", false}}}),
            "INVALID_INPUT: A new holiday is a gazette or company day");
}

TEST_F(LeaveRequestsTest, ARejectedRequestGoesBackForApprovalWhenHrSubmitsItAgain) {
  // A role step keeps the request waiting for a Manager, so that there is a decision to reject.
  exec("UPDATE approval_policies SET steps='[{\"kind\":\"role\",\"id\":\"Manager\"}]'");
  link_e1();
  const auto asked = self("requestLeave", mine("study", "2024-03-11", "2024-03-12"));
  ASSERT_TRUE(asked) << asked.error().message;
  const std::string id = (*asked)["id"];
  ctx->session_actor = test_support::approver("m-7", "Manager", {"approvals.approve"});
  ok("decideApproval", {Json("leave_request"), Json(id), Json(false), Json("Busy week")});
  ctx->session_actor.reset();
  EXPECT_EQ(ok("getLeaveRequest", {Json(id)})["status"], "rejected");
  // An empty note is accepted when resubmitting, unlike when cancelling approved leave.
  EXPECT_EQ(ok("submitLeave", {Json{{"id", id}, {"note", ""}}})["status"], "submitted");
  // The request is submitted by now, so the same call fails: it cannot be put up for approval
  // twice at the same time.
  EXPECT_EQ(refusal("submitLeave", {Json{{"id", id}, {"note", ""}}}),
            "INVALID_INPUT: Only a draft or rejected request can be submitted again");
  EXPECT_EQ(ledger(id), "") << "nothing is booked before approval";
  // The list finds requests by where they end, so one that started earlier counts.
  const Json listed = ok("leaveRequests", {Json{{"startDate", "2024-03-12"}}});
  ASSERT_EQ(listed.size(), 1U);
  EXPECT_EQ(listed[0]["id"], id);
  // The leave ends on 12 March, so a list from the 13th no longer has it. Together with the query
  // above, this pins the end day as included.
  EXPECT_EQ(ok("leaveRequests", {Json{{"startDate", "2024-03-13"}}}), Json::array());
}

TEST_F(LeaveRequestsTest, HealthLeaveShowsOnlyAsLeaveWithoutTheSensitiveGrant) {
  const std::string attachment =
      ok("addHrAttachment", {Json{{"mime", "application/pdf"}, {"bytes", {37, 80, 68, 70}}}})
          .value("id", "");
  // The attachment is stored first, because the request refers to it by id.
  Json sick = leave("e-1", "lt:ke.sick", "2024-03-04", "2024-03-05");
  sick["attachmentId"] = attachment;
  const std::string id = record(sick);

  // May read requests but not health details, so the request must come back usable and still not
  // tell what kind of leave it is.
  ctx->session_actor = test_support::member_actor({"hr.view"});
  const Json masked = ok("getLeaveRequest", {Json(id)});
  EXPECT_EQ(masked["typeLabel"], "Leave");
  // The type's id is blanked along with its label, since "lt:ke.sick" would give away just as
  // much.
  EXPECT_EQ(masked["input"]["typeId"], "");
  EXPECT_EQ(masked["input"]["reason"], "");
  EXPECT_TRUE(masked["input"]["attachmentId"].is_null());
  // The caller learns that a document exists, but not the id to open it with.
  EXPECT_EQ(masked["attachmentPresent"], true);
  EXPECT_EQ(masked["preview"]["split"], Json::array());
  // 4 to 5 March is two days counted either way, by calendar or by working days. The length stays
  // visible because the dates show it anyway.
  EXPECT_EQ(masked["preview"]["daysMilli"], 2000);
  // What is left of the sick pool is kept back as leaveBalances keeps it.
  EXPECT_TRUE(masked["preview"]["balanceAfterMilli"].is_null());
  const Json listed = ok("leaveRequests", {Json::object()});
  ASSERT_EQ(listed.size(), 1U);
  EXPECT_EQ(listed[0], masked) << "the list hands the same request as its read";

  // The same request read again with the grant added: the masking happens in the reply and does
  // not touch what is stored.
  ctx->session_actor = test_support::member_actor({"hr.view", "hr.sensitive"});
  const Json shown = ok("getLeaveRequest", {Json(id)});
  EXPECT_EQ(shown["typeLabel"], "Sick leave");
  EXPECT_TRUE(shown["preview"]["balanceAfterMilli"].is_number_integer());

  // The employee holds no HR grant at all, yet sees the type, the reason and the attachment of
  // their own health leave.
  link_e1();
  const auto own = self("myLeave", nullptr);
  ASSERT_TRUE(own) << own.error().message;
  const Json& request = (*own)["requests"][0];
  EXPECT_EQ(request["typeLabel"], "Sick leave");
  EXPECT_EQ(request["input"]["reason"], "Family");
  EXPECT_EQ(request["input"]["attachmentId"], attachment);
}

TEST_F(LeaveRequestsTest, TheCalendarCoversUpToFourHundredDays) {
  record(leave("e-1", "study", "2024-03-11", "2024-03-12"));
  const Json month = ok("leaveCalendar", {Json::object()});
  ASSERT_EQ(month.size(), 1U) << "no dates: the current month";
  EXPECT_EQ(month[0]["label"], "Study leave");
  EXPECT_EQ(month[0]["employee"]["name"], "Wanjiru");
  const std::string refused = "INVALID_INPUT: Choose up to a year, ending after the start";
  // 5 February 2026 is 400 days after 1 January 2025 and still allowed; the 6th is one too many.
  // The third end lies before the start and gets the same message.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"2026-02-05", "answered"}, {"2026-02-06", refused}, {"2024-12-31", refused}};
  for (const auto& [end, expected] : cases) {
    EXPECT_EQ(refusal("leaveCalendar", {Json{{"startDate", "2025-01-01"}, {"endDate", end}}}),
              expected)
        << end;
  }
}

TEST_F(LeaveRequestsTest, TheHolidayListCoversUpToTenYears) {
  const Json year = ok("holidays", {});
  ASSERT_FALSE(year.empty()) << "no dates: this year";
  EXPECT_EQ(year[0]["date"], "2024-01-01");
  EXPECT_EQ(year.back()["date"], "2024-12-26");
  const std::string refused = "INVALID_INPUT: Choose up to ten years, ending after the start";
  // 9 January 2035 is 3660 days after 1 January 2025, and the next day is the first refused. An
  // end before the start is refused here too.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"2035-01-09", "answered"}, {"2035-01-10", refused}, {"2024-12-31", refused}};
  for (const auto& [end, expected] : cases) {
    EXPECT_EQ(refusal("holidays", {Json{{"startDate", "2025-01-01"}, {"endDate", end}}}), expected)
        << end;
  }
}

TEST_F(LeaveRequestsTest, AnEmployeeCancelsTheirOwnLeaveOnlyBeforeItStarts) {
  // Starts on the book's today, which already counts as started, even though it is a single day.
  const std::string today = record(leave("e-1", "study", "2024-03-01", "2024-03-01"));
  // Monday 4 March, the next working day after the book's Friday.
  const std::string tomorrow = record(leave("e-1", "study", "2024-03-04", "2024-03-05"));
  hire("e-2", "Baraka", "2023-01-01");
  // Recorded while HR is still signed in; link_e1 below switches to the employee.
  const std::string theirs = record(leave("e-2", "study", "2024-03-04", "2024-03-05"));
  link_e1();
  // Sends a blank note. HR could not cancel approved leave like this, but the employee can, and
  // the ledger then carries a standard note in its place.
  const auto cancel = [this](const std::string& id) {
    const auto reply = self("cancelMyLeave", Json{{"id", id}, {"note", " "}});
    return reply ? std::string("answered") : reply.error().message;
  };
  EXPECT_EQ(cancel(today), "This leave has started. Ask HR to shorten it.");
  // Somebody else's request gets the same answer as an unknown id, so the reply does not reveal
  // that it exists.
  EXPECT_EQ(cancel(theirs), "Leave request not found");
  EXPECT_EQ(cancel("nobody"), "Leave request not found");
  EXPECT_EQ(cancel(tomorrow), "answered");
  EXPECT_EQ(ledger(tomorrow),
            "-2000 taken 2024 Approved leave; 2000 reversal 2024 Cancelled: Cancelled by the "
            "employee");
}

TEST_F(LeaveRequestsTest, APayRunPaysLeaveDaysAtTheRateFrozenInTheRequest) {
  // Nine working days of sick leave: seven at full pay, two at half; the
  // type's pay tiers changed since do not move them.
  Json sick = leave("e-1", "lt:ke.sick", "2026-03-02", "2026-03-12");
  const std::string id = record(sick);
  // Emptied after the recording, so half-pay days can appear below only if the pay feed reads the
  // type frozen in the request.
  exec("UPDATE leave_types SET pay_tiers_json='[]' WHERE id='lt:ke.sick'");
  const Json feed = ok("hrPayFeed", {Json("e-1"), Json("2026-03-01"), Json("2026-03-31")});
  // Monday 2 to Thursday 12 March holds nine working days; less the seven at full pay, two are
  // left at half pay and none are unpaid.
  EXPECT_EQ(feed["halfPayDaysMilli"], 2000);
  EXPECT_EQ(feed["unpaidDaysMilli"], 0);
  EXPECT_EQ(feed["sources"], Json::array({"leave:" + id}));
  const Json run = ok("createPayrollRun", {Json{{"period", "2026-03"},
                                                {"frequency", "monthly"},
                                                {"payDate", "2026-03-27"},
                                                {"kind", "regular"}}});
  // Two days at half pay cost one day of March's 21 working days (Idd ul Fitr
  // falls on the 20th).
  std::vector<std::string> items;
  for (const Json& item : run["lines"][0]["input"]["items"]) {
    items.push_back(item["definition"]["id"].get<std::string>() + "|" +
                    item["definition"]["name"].get<std::string>() + "|" + item["rate"].dump());
  }
  // The monthly pay of 3'000'000 over 21 working days is 142'857 with the fraction dropped. Two
  // days at half pay cost one such day.
  EXPECT_EQ(items,
            std::vector<std::string>{"sick_half_pay|Sick leave at half pay (2 days)|142857"});
}

TEST_F(LeaveRequestsTest, HomeShowsWhoIsOutTodayAndTheLeaveWaitingForADecision) {
  // Ends on the book's today, so the last day of a leave still counts as being out.
  record(leave("e-1", "study", "2024-02-28", "2024-03-01"));
  hire("e-2", "Baraka", "2023-01-01");
  exec("UPDATE approval_policies SET steps='[{\"kind\":\"role\",\"id\":\"Manager\"}]'");
  // The member is linked to e-2 this time, so the waiting request and the approved leave belong to
  // different people.
  exec("UPDATE employees SET user_id='m-1' WHERE id='e-2'");
  ctx->session_actor = test_support::member_actor({});
  ASSERT_TRUE(self("requestLeave", mine("study", "2024-03-04", "2024-03-05")));
  ctx->session_actor.reset();
  const Json home = ok("homePeople", {});
  // Baraka is missing here on two counts: the request starts on 4 March, and nobody has approved
  // it yet.
  ASSERT_EQ(home["outToday"].size(), 1U);
  EXPECT_EQ(home["outToday"][0]["name"], "Wanjiru");
  EXPECT_EQ(home["approvalsWaiting"], 1);
}

TEST_F(LeaveRequestsTest, ALostClaimGivesTheDaysBackAndTheRequestWaitsAgain) {
  // Turned on before the leave is recorded, so that the recording already happens under sync.
  ok("syncTurnOn", {test_support::turn_on_json(false)});
  const std::string id = record(leave("e-1", "study", "2024-03-11", "2024-03-15"));
  // Another device's change of the request was confirmed first.
  const auto key = read_sync_key(books());
  // Two checks in one: the read succeeded, and it found a key.
  ASSERT_TRUE(key && *key);
  // Puts a foreign claim at the head for this very request, so the claim made by this device can
  // no longer be the confirmed one.
  ASSERT_TRUE(sql_execute(db(), "INSERT INTO sync_heads(key,head) VALUES(?,'other-claim')",
                          {sync_head_key(**key, "leave:" + id)}));
  EXPECT_EQ(ok("syncRule", {})["lost"], 1);
  // Losing the claim returns all five days by a reversal and leaves the taken row in place, as a
  // cancellation does.
  EXPECT_EQ(ledger(id),
            "-5000 taken 2024 Approved leave; 5000 reversal 2024 Sync conflict: undone");
  EXPECT_EQ(rows_text("SELECT reverses_id FROM leave_ledger WHERE kind='reversal'"),
            rows_text("SELECT id FROM leave_ledger WHERE kind='taken'"));
  // The request is not cancelled or lost: it is back to waiting, so it can be decided again.
  EXPECT_EQ(rows_text("SELECT status FROM leave_requests"), "submitted");
}

// Uses two contexts on one shared file, since a race between approvers needs two separate
// connections.
class LeaveApprovalRaceTest : public test_support::SharedFileTest {};

TEST_F(LeaveApprovalRaceTest, TwoApproversOfOneRequestBookItOnce) {
  auto first = open("a-");
  ASSERT_TRUE(first) << first.error().message;
  test_support::set_up_leave_book(*first, kTypes);
  first->session_actor = test_support::member_actor({});
  const std::vector<Json> request{mine("study", "2024-03-11", "2024-03-15")};
  const auto submitted = bound_body("requestLeave")(*first, "requestLeave", request);
  ASSERT_TRUE(submitted) << submitted.error().message;
  const std::string id = (*submitted)["id"];

  auto second = open("b-");
  ASSERT_TRUE(second) << second.error().message;
  first->session_actor = test_support::approver("m-2", "Manager", {"approvals.approve"});
  second->session_actor = test_support::approver("m-3", "Manager", {"approvals.approve"});
  // Sized in advance, so each thread writes only its own slot and the vector never moves under
  // them.
  std::vector<core::Result<Json>> replies(2, core::Result<Json>(Json()));
  const std::vector<Json> args = {Json("leave_request"), Json(id), Json(true), nullptr};
  // Each thread has its own context and connection; they share only the arguments, which neither
  // changes.
  std::thread one([&] { replies[0] = dispatch(*first, "decideApproval", args); });
  std::thread two([&] { replies[1] = dispatch(*second, "decideApproval", args); });
  // Both threads must have finished before the replies and the counts are read.
  one.join();
  two.join();
  // Either approver may win, so the test asks only that exactly one does.
  EXPECT_EQ((replies[0] ? 1 : 0) + (replies[1] ? 1 : 0), 1);
  EXPECT_EQ(test_support::query_int(first->connection, "SELECT COUNT(*) FROM approvals"), 1);
  // The week lies in one leave year, so one booking is exactly one taken row; a second would
  // charge the five days twice.
  EXPECT_EQ(test_support::query_int(first->connection,
                                    "SELECT COUNT(*) FROM leave_ledger WHERE kind='taken'"),
            1);
  EXPECT_EQ(test_support::query_int(first->connection,
                                    "SELECT COUNT(*) FROM leave_requests WHERE status='approved'"),
            1);
}

}  // namespace
}  // namespace tavoro::db
