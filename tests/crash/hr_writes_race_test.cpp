// Every HR write called twice at the same moment from two processes on one book
// file leaves what the same two calls leave one after the other: the same
// answers and the same number of rows in every table. A check made before its
// write transaction lets both calls through where one after the other the
// second is refused (two certificates, two audit rows for one removal); made
// inside it, the second writer sees what the first committed. The methods
// come from HR's binding tables, so a new write has a row here or fails.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "core/registry.hpp"
#include "db/approvals/testing/approval_fixture.hpp"
#include "db/base/write_transaction.hpp"
#include "db/hr/contracts/testing/contract_fixture.hpp"
#include "db/hr/employees/employee_store.hpp"
#include "db/hr/events/employee_events.hpp"
#include "db/hr/hr.hpp"
#include "db/hr/pay_controls/pay_controls.hpp"
#include "db/hr/testing/shared_books.hpp"
#include "db/hr_links/testing/employee_rows.hpp"
#include "db/payroll/testing/role_accounts.hpp"
#include "forked_pair.hpp"

namespace tavoro::db {
namespace {

using core::Json;
namespace fs = std::filesystem;

// The call a row races: its arguments and who makes it (the device owner when
// no one is named).
struct RacedCall {
  // Both calls of a comparison send this same list, in the serial run and in each child, so an id
  // inside it must already be in the prepared book when the copy is taken.
  std::vector<Json> args;
  // Assigned as it is to the connection's session_actor, so an empty value clears whoever was set
  // there and the call runs as the device owner.
  std::optional<core::Actor> actor;
};

// One HR write: what its call needs recorded first (on the seeded book, as
// the device owner), and the call raced.
struct WriteRow {
  // The name given to dispatch, and also the last part of the row's test name, so it must be
  // unique in the table.
  std::string_view method;
  // Runs once per test, on a connection that is closed before the book is copied. What it commits
  // is the starting point of the serial run and of the races; what it sets on the connection, such
  // as session_actor, is not carried over.
  std::function<RacedCall(BooksContext& books)> prepare;
};

// Makes a preparatory call that has to succeed. A refusal is recorded with EXPECT, not ASSERT, so
// the caller goes on with a null Json and the test still fails, naming the method and the message.
// The error is read only when the expectation fails, so a good reply is never asked for one.
Json ok_reply(BooksContext& books, std::string_view method, std::vector<Json> args) {
  const auto reply = dispatch(books, method, args);
  EXPECT_TRUE(reply) << method << ": " << reply.error().message;
  return reply ? *reply : Json();
}

// The object check matters because ok_reply returns a null Json after a refusal, and value()
// throws on anything but an object. A reply without an id gives the empty string, which the next
// call then sends.
std::string id_of(const Json& reply) {
  return reply.is_object() ? reply.value("id", "") : "";
}

// The login of Wanjiru. The self-service calls made as this actor name no employee in their
// arguments; the link to e-1 is the user_id that seed() writes.
core::Actor employee_e1() {
  return test_support::member_actor({});
}

// The study leave input of requestLeave with the employee named, because here the owner records
// the leave for someone else.
Json recorded_leave(std::string_view start, std::string_view end) {
  Json leave = test_support::study_leave(start, end);
  leave["employeeId"] = "e-1";
  return leave;
}

// A resignation with its notice worked from 1 to 31 March 2024. Rows that need final pay worked
// out replace lastDay with a date in 2025 and keep the rest.
Json exit_of(std::string_view employee) {
  return Json{{"employeeId", employee},
              {"reason", "resignation"},
              {"noticeGivenOn", "2024-03-01"},
              {"lastDay", "2024-03-31"},
              {"noticeMode", "worked"},
              {"procedure", Json{{"reasonGiven", false},
                                 {"representativeAllowed", false},
                                 {"contactAttempts", Json::array()},
                                 {"medicalReportOnFile", false},
                                 {"overrides", Json::array()}}},
              {"overrides", Json::array()}};
}

// Belongs to e-1 unless the caller overwrites employeeId, as swap_asked does for Otieno. The times
// are the book's local ones: claimRotaOvertime's row sets 05:00Z against the 08:00 start.
Json shift_on(std::string_view date) {
  return Json{{"employeeId", "e-1"}, {"date", date}, {"start", "08:00"}, {"end", "16:00"}};
}

// The exit is e-2's, which leaves e-1, the person behind the self-service calls, untouched by it.
std::string started_exit(BooksContext& books) {
  return id_of(ok_reply(books, "startExit", {exit_of("e-2")}));
}

// Takes started_exit one step further and returns the same id, so a row picks the state it needs
// by picking the helper.
std::string submitted_exit(BooksContext& books) {
  const std::string id = started_exit(books);
  ok_reply(books, "submitExit", {Json{{"id", id}, {"note", "Handover agreed"}}});
  return id;
}

// saveShift nests the saved row under "shift", so id_of would not find the id at the top of the
// reply. The default date is a Tuesday, inside the week that the rows name by its Monday,
// 2024-03-04.
std::string planned_shift(BooksContext& books, std::string_view date = "2024-03-05") {
  return ok_reply(books, "saveShift", {shift_on(date)})["shift"].value("id", "");
}

// A Monday and a Tuesday, so the leave is two days long and shortenLeave's row has a day to give
// back when it ends it on the 11th.
std::string recorded_leave_id(BooksContext& books) {
  return id_of(ok_reply(books, "recordLeave", {recorded_leave("2024-03-11", "2024-03-12")}));
}

// The request is made as the employee, then the actor is cleared again, so whatever a row prepares
// next runs as the device owner.
std::string requested_leave_id(BooksContext& books) {
  books.session_actor = employee_e1();
  const std::string id = id_of(
      ok_reply(books, "requestLeave", {test_support::study_leave("2024-03-11", "2024-03-12")}));
  // Without this reset the calls that follow on the same connection would still be made as
  // Wanjiru.
  books.session_actor.reset();
  return id;
}

// Opened on 1 February 2024, so that the steps case_step dates 5 February fall after the opening.
Json hr_case_opening() {
  return Json{{"employeeId", "e-1"},
              {"kind", "discipline"},
              {"category", "lateness"},
              {"openedOn", "2024-02-01"}};
}

Json letter_asked() {
  return Json{{"addressee", ""}, {"purpose", "A bank loan"}};
}

// Asked as the employee and left undecided, which is the state the issue, decline and withdraw
// rows all start from. The actor is cleared before returning.
std::string asked_letter(BooksContext& books) {
  books.session_actor = employee_e1();
  const std::string id = id_of(ok_reply(books, "requestEmploymentLetter", {letter_asked()}));
  books.session_actor.reset();
  return id;
}

// The version here must agree with the one in policy_seen, because the acknowledgement rows name
// both the policy and its version 1.
Json policy_draft() {
  return Json{{"kind", "handbook"},
              {"title", "Staff handbook"},
              {"version", 1},
              {"bodyMd", "# Hours\nWe open at eight."}};
}

// Saves a new course at each call, so a row that needs a session calls it once and hands the id
// on.
std::string course_of(BooksContext& books) {
  return id_of(ok_reply(books, "saveTrainingCourse",
                        {Json{{"title", "First aid"}, {"validityMonths", nullptr}}}));
}

// One day long and ten days after the fixed clock's 1 March 2024, so it is still to come;
// past_session moves both dates back for rows that need it held.
Json training_session(std::string_view course) {
  return Json{
      {"courseId", course}, {"startsOn", "2024-03-11"}, {"endsOn", "2024-03-11"}, {"cost", 0}};
}

Json job_opening() {
  return Json{{"title", "Till operator"}, {"headcount", 2}, {"employmentType", "permanent"}};
}

// Eight hours that cross midnight: the end, 06:00, is earlier in the day than the start, 22:00,
// and the overnight flag says so.
Json night_shift() {
  return Json{{"name", "Night"},   {"start", "22:00"},   {"end", "06:00"}, {"breakMinutes", 30},
              {"overnight", true}, {"colour", "violet"}, {"label", "N"}};
}

// Null id and packKey mark a type of the company's own that is not stored yet. Entitlements are in
// thousandths, so 5000 is five days a year given upfront.
Json company_leave_type() {
  return Json{{"id", nullptr},
              {"packKey", nullptr},
              {"name", "Bonus days"},
              {"unit", "working_days"},
              {"entitlementMilli", 5000},
              {"accrual", "upfront"},
              {"payTiers", Json::array()},
              {"eligibleAfterMonths", 0},
              {"carryOverMaxMilli", nullptr},
              {"expiryMonths", nullptr},
              {"requiresDocument", false},
              {"minNoticeDays", 0},
              {"statutoryMinMilli", 0},
              {"healthClass", false},
              {"pausesAccrual", false},
              {"showTypeToTeam", true},
              {"archived", false}};
}

Json address_change() {
  return Json{{"changes", Json{{"address", "Kisumu"}}}, {"note", ""}};
}

// Leaves the change waiting for a decision, asked by the employee. The withdraw row then acts as
// the same employee and the decide row as the owner.
std::string asked_change(BooksContext& books) {
  books.session_actor = employee_e1();
  const std::string id = id_of(ok_reply(books, "requestProfileChange", {address_change()}));
  books.session_actor.reset();
  return id;
}

// A Wednesday. The same object serves to save the day and to archive it, since archiveHoliday's
// row sends it again unchanged.
Json company_day() {
  return Json{
      {"date", "2024-03-13"}, {"name", "Company day"}, {"source", "company"}, {"archived", false}};
}

// The amount is in thousandths of a day and is sent positive even by the rows that take days away:
// forfeitLeave and encashLeave send 3'000 for three days. The type id exists because seed() calls
// seedLeaveTypes before any row runs.
Json leave_movement(std::int64_t days_milli, std::string_view note) {
  return Json{{"employeeId", "e-1"},     {"typeId", "lt:ke.annual"},
              {"daysMilli", days_milli}, {"effectiveDate", "2024-02-01"},
              {"leaveYear", ""},         {"note", note}};
}

// Two hours, in thousandths, on a Saturday before the fixed clock's day. It relies on seed()
// marking both employees as eligible for overtime.
Json overtime_claim() {
  return Json{{"employeeId", "e-1"}, {"date", "2024-02-24"}, {"hoursMilli", 2000},
              {"class", "rest_day"}, {"rateBps", nullptr},   {"note", "Stocktake"}};
}

// The empty actor is what clears session_actor later, in one_after_the_other and in each child of
// raced.
RacedCall by_owner(std::vector<Json> args) {
  return RacedCall{std::move(args), std::nullopt};
}

// The actor travels with the call instead of being left on the preparing connection, which is
// closed before the call is made.
RacedCall by_employee(std::vector<Json> args) {
  return RacedCall{std::move(args), employee_e1()};
}

Json pdf_upload() {
  return Json{{"mime", "application/pdf"}, {"bytes", {37, 80, 68, 70}}};
}

// Stores an attachment first because the document, contract and acknowledgement rows can only
// point to one by id.
std::string uploaded(BooksContext& books) {
  return id_of(ok_reply(books, "addHrAttachment", {pdf_upload()}));
}

// Saves the shared draft under another kind and issues it, so one helper serves both the handbook
// and the privacy notice rows. issuePolicy takes the bare id, not an object holding it.
std::string issued_policy(BooksContext& books, std::string_view kind) {
  Json draft = policy_draft();
  draft["kind"] = kind;
  const std::string id = id_of(ok_reply(books, "savePolicy", {draft}));
  ok_reply(books, "issuePolicy", {Json(id)});
  return id;
}

// Names version 1, the version policy_draft saves; the two have to change together.
Json policy_seen(std::string_view policy) {
  return Json{{"policyId", policy}, {"version", 1}};
}

Json employee_change(std::string_view kind, Json data) {
  return Json{{"employeeId", "e-1"},
              {"kind", kind},
              {"effectiveDate", "2024-02-01"},
              {"data", std::move(data)},
              {"note", ""}};
}

// Raises e-1 to 3'500'000 from the 3'000'000 that seed() gives to pay_record, effective on the
// fixed clock's own day.
Json pay_review() {
  return Json{{"employeeId", "e-1"},
              {"effectiveDate", "2024-03-01"},
              {"basicPay", 3'500'000},
              {"recurringItems", Json::array()},
              {"note", "Review"}};
}

Json offer_letter(std::string_view attachment) {
  return Json{{"employeeId", "e-1"},        {"kind", "letter"},        {"title", "Offer"},
              {"attachmentId", attachment}, {"fieldClass", "general"}, {"employeeVisible", false}};
}

// One item is enough: completeHrTask's row takes the first task of the list that starting this
// template returns.
Json joining_checklist() {
  return Json{{"kind", "onboarding"},
              {"name", "Joining"},
              {"version", 1},
              {"items", Json::array({Json{{"title", "Badge"},
                                          {"assignee", Json{{"kind", "role"}, {"id", "HR"}}},
                                          {"dueDays", 0}}})},
              {"archived", false}};
}

// Has a side effect beyond building the input: it saves the template, since startChecklist refers
// to one by id. Call it once per row.
Json checklist_start(BooksContext& books) {
  const std::string id = id_of(ok_reply(books, "saveChecklistTemplate", {joining_checklist()}));
  return Json{{"employeeId", "e-1"}, {"templateId", id}};
}

std::string saved_contract(BooksContext& books) {
  return id_of(ok_reply(books, "saveContract", {test_support::contract_input("e-1")}));
}

// Carries a saved contract to the issued state, from which the signing and acknowledging rows
// start.
std::string issued_contract(BooksContext& books) {
  const std::string id = saved_contract(books);
  ok_reply(books, "issueContract", {Json(id)});
  return id;
}

Json slip_incident() {
  return Json{{"occurredOn", "2024-02-28"},
              {"location", "Store room"},
              {"kind", "injury"},
              {"severity", "first_aid"},
              {"description", "Slipped on a wet floor"}};
}

std::string saved_incident(BooksContext& books) {
  return id_of(ok_reply(books, "saveSafetyIncident", {slip_incident()}));
}

// Saves the incident and then its investigation, and returns the incident's id, so
// closeSafetyIncident's row closes one that has a cause and findings on record.
std::string investigated_incident(BooksContext& books) {
  const std::string id = saved_incident(books);
  ok_reply(books, "investigateSafetyIncident",
           {Json{{"id", id},
                 {"rootCause", "Leaking pipe"},
                 {"findings", "The floor was wet"},
                 {"investigator", "Njeri"}}});
  return id;
}

// Tied to its incident by sourceKind and sourceId together, so the id passed in must be that of a
// saved incident.
Json pipe_action(std::string_view incident) {
  return Json{{"sourceKind", "incident"},
              {"sourceId", incident},
              {"title", "Fix the pipe"},
              {"dueOn", "2024-03-05"}};
}

// The item texts matter beyond this input: recordInspection's row answers the checklist by these
// exact words.
Json fire_exits() {
  return Json{{"name", "Fire exits"},
              {"items", {"Exits clear", "Extinguisher charged"}},
              {"every", "week"},
              {"startsOn", "2024-03-01"}};
}

Json committee_member() {
  return Json{{"employeeId", "e-2"},
              {"role", "member"},
              {"represents", "workers"},
              {"fromOn", "2024-01-01"}};
}

// A session of `course` held on 2024-02-20, Wanjiru marked as it stands.
std::string past_session(BooksContext& books, std::string_view attendance) {
  // Starts from the session input dated 11 March, which is after the fixed clock's day.
  Json held = training_session(course_of(books));
  // Both dates are moved. With startsOn alone changed, the session would run from 20 February to
  // 11 March and still be unfinished on the fixed clock's 1 March.
  held["startsOn"] = "2024-02-20";
  held["endsOn"] = "2024-02-20";
  const std::string id = id_of(ok_reply(books, "saveTrainingSession", {held}));
  // Attendance is set for e-1 only, so a session completed from here has one person to certify.
  ok_reply(books, "setTrainingAttendance",
           {Json{{"sessionId", id}, {"employeeIds", {"e-1"}}, {"status", attendance}}});
  return id;
}

// A null courseId makes this a certificate on its own, so its row needs no course or session
// prepared.
Json first_aid_certificate() {
  return Json{{"employeeId", "e-1"},
              {"courseId", nullptr},
              {"title", "First aid"},
              {"issuedOn", "2024-02-01"},
              {"expiresOn", nullptr}};
}

std::string opened_case(BooksContext& books) {
  return id_of(ok_reply(books, "openHrCase", {hr_case_opening()}));
}

// Dated four days after hr_case_opening's date. The kind decides what data holds; both rows that
// use it send a text.
Json case_step(std::string_view hr_case, std::string_view kind, Json data) {
  return Json{{"caseId", hr_case},
              {"kind", kind},
              {"onDate", "2024-02-05"},
              {"data", std::move(data)},
              {"employeeVisible", true}};
}

// The warning runs to 1 August 2024; the appeal row later shortens it to 30 June, so the varied
// outcome differs from this one in both kind and date.
Json warning_decision(std::string_view hr_case) {
  return Json{{"id", hr_case},
              {"outcome", "written_warning"},
              {"note", "Late five times"},
              {"warningExpiresOn", "2024-08-01"}};
}

// A review is named by its cycle's id, a colon and the employee's id. The rows can therefore name
// Wanjiru's review without reading it back, as long as the cycle is really called c-1, which
// draft_cycle sees to.
constexpr std::string_view kReview = "c-1:e-1";

Json first_half_cycle() {
  return Json{{"name", "2024 H1"}, {"periodStart", "2024-01-01"}, {"periodEnd", "2024-06-30"}};
}

// The draft cycle c-1 over the first half of 2024.
void draft_cycle(BooksContext& books) {
  // The cycle is saved with an id of the book's choosing, which the next statement replaces.
  ok_reply(books, "savePerfCycle", {first_half_cycle()});
  // There is no WHERE because the seeded book holds no cycle of its own, so this one is the only
  // row. It has to run before reviews are added, since their ids are built from the cycle's.
  EXPECT_TRUE(sql_execute(books.connection, "UPDATE perf_cycles SET id='c-1'"));
}

// The cycle c-1 with a review of each person.
void review_cycle(BooksContext& books) {
  // The cycle gets its fixed id here first; the reviews added next then carry ids that begin with
  // c-1, as kReview expects.
  draft_cycle(books);
  ok_reply(books, "addPerfReviews", {Json{{"cycleId", "c-1"}}});
}

// The weights add up to 100. The goals are sent without ids; goal_ratings refers to them by
// position as g1 and g2.
Json review_goals() {
  return Json{{"reviewId", kReview},
              {"goals", Json::array({Json{{"title", "Sales"}, {"weight", 60}},
                                     Json{{"title", "Stock"}, {"weight", 40}}})}};
}

// The order is the point: reviews first, then goals, then opening. Goals are written for Wanjiru's
// review alone, although the cycle holds one for each person.
void open_review_cycle(BooksContext& books) {
  review_cycle(books);
  ok_reply(books, "savePerfGoals", {review_goals()});
  ok_reply(books, "openPerfCycle", {Json("c-1")});
}

// Gives both goals of review_goals the same rating. A third goal there would need a third entry
// here.
Json goal_ratings(int rating) {
  return Json::array(
      {Json{{"goalId", "g1"}, {"rating", rating}}, Json{{"goalId", "g2"}, {"rating", rating}}});
}

// Carries an overall rating besides the ratings per goal, which self_review leaves out.
Json manager_review() {
  return Json{
      {"reviewId", kReview}, {"goals", goal_ratings(4)}, {"rating", 4}, {"comment", "Steady"}};
}

Json self_review() {
  return Json{{"reviewId", kReview}, {"goals", goal_ratings(3)}};
}

// Both reviews written: the review waits for the signatures.
void reviews_written(BooksContext& books) {
  // The cycle must be open before either side writes, so this comes first.
  open_review_cycle(books);
  // The self review is made as Wanjiru; the actor is cleared before the manager's review, which
  // the device owner submits.
  books.session_actor = employee_e1();
  ok_reply(books, "mySelfReview", {self_review()});
  books.session_actor.reset();
  ok_reply(books, "submitManagerReview", {manager_review()});
}

Json review_check_in() {
  return Json{{"reviewId", kReview}, {"onDate", "2024-03-01"}, {"note", "Stock counted"}};
}

// The open opening o-1 with Amina (c-1) at `stage`, as a recruiter leaves them.
void candidate_at(BooksContext& books, std::string_view stage) {
  // Written straight into the table as an open opening, so the candidate rows do not go through
  // submitting one. It comes before the candidate, which refers to it. With a headcount of two,
  // hiring Amina still leaves a place.
  EXPECT_TRUE(sql_execute(books.connection,
                          "INSERT INTO job_openings(id,title,description,headcount,employment_type,"
                          "status,created_by,created_at) VALUES('o-1','Cashier','',2,'permanent',"
                          "'open','device-owner','2024-03-01T09:30:00.000Z')"));
  // The stage is the one value that varies: "applied" for rows that move a candidate or attach a
  // CV, "interview" for rows about scoring and offers. The id c-1 is also used for the review
  // cycle, but in another table.
  EXPECT_TRUE(sql_execute(books.connection,
                          "INSERT INTO candidates(id,opening_id,name,email,phone,stage,stage_on,"
                          "created_by,created_at) VALUES('c-1','o-1','Amina','amina@example.com',"
                          "'+254700000001',?,'2024-02-20','device-owner',"
                          "'2024-03-01T09:30:00.000Z')",
                          {std::string(stage)}));
}

Json cashier_offer() {
  return Json{{"candidateId", "c-1"}, {"startDate", "2024-04-01"}, {"contractKind", "permanent"},
              {"probationMonths", 3}, {"noticeDays", 30},          {"salary", 5'000'000}};
}

// Passes through the same steps a recruiter does, interview, offer saved, offer sent, so a reply
// to the offer can be recorded next.
void offer_sent(BooksContext& books) {
  candidate_at(books, "interview");
  ok_reply(books, "saveJobOffer", {cashier_offer()});
  ok_reply(books, "sendJobOffer", {Json("c-1")});
}

// Decided by the holder of `role` with the approval right.
void decided(BooksContext& books, std::string_view kind, std::string_view id, bool approve,
             std::string_view role = "Manager") {
  // The role has to fit the approval step being decided: submitLeave's row sets its policy's step
  // to Manager, the default here, while settleExit's row asks for Owner. The login m-7 is used by
  // no one else in this table.
  books.session_actor =
      test_support::approver("m-7", std::string(role), {"approvals.approve", "hr.view"});
  // The arguments are positional: what kind of thing is decided, its id, yes or no, and the note.
  ok_reply(books, "decideApproval", {Json(kind), Json(id), Json(approve), Json("Busy week")});
  // Cleared so that the row's next preparatory call is made by the device owner, not by the
  // approver.
  books.session_actor.reset();
}

// The laptop a-1 in the keeping of `employee`.
void laptop_with(BooksContext& books, std::string_view employee) {
  // Set directly in the table, so the custodian is in place without a handover already in the
  // asset's history.
  EXPECT_TRUE(sql_execute(books.connection,
                          "INSERT INTO assets(id,tag,data,custodian_employee_id) "
                          "VALUES('a-1','LAP-07','{}',?)",
                          {std::string(employee)}));
}

// Someone other than the two employees of the swap, holding attendance.record, to decide on it
// after both have agreed.
core::Actor rota_manager() {
  return test_support::approver("m-9", "Manager", {"attendance.record", "hr.view"});
}

// Otieno's login. The seed leaves him without one, so a row that calls as him must first set
// user_id='m-2' on e-2, as swap_asked and decideMyApproval's row do.
core::Actor colleague_e2() {
  return test_support::approver("m-2", "Staff", {});
}

// Wanjiru's shift on 5 March and Otieno's on the 6th, published, Otieno linked
// to the login m-2: Wanjiru's request to swap them.
Json swap_asked(BooksContext& books) {
  // Wanjiru's shift, on the Tuesday; the swap offers this one.
  const std::string mine = planned_shift(books, "2024-03-05");
  // The same shift input a day later, handed to e-2 by replacing the employee.
  Json theirs_on = shift_on("2024-03-06");
  theirs_on["employeeId"] = "e-2";
  const std::string theirs = ok_reply(books, "saveShift", {theirs_on})["shift"].value("id", "");
  // Both shifts fall in the week of Monday 4 March, so one call publishes the two.
  ok_reply(books, "publishShiftWeek", {Json{{"weekStart", "2024-03-04"}, {"branchId", nullptr}}});
  // Links Otieno to the login m-2, which respondShiftSwap is called with.
  EXPECT_TRUE(sql_execute(books.connection, "UPDATE employees SET user_id='m-2' WHERE id='e-2'"));
  return Json{{"shiftId", mine},
              {"kind", "swap"},
              {"colleagueId", "e-2"},
              {"colleagueShiftId", theirs},
              {"note", "Family visit"}};
}

// The swap of `swap_asked`, asked: its id.
std::string asked_swap(BooksContext& books) {
  // Built before the actor changes: swap_asked plans and publishes shifts, which is done as the
  // device owner, and only the request itself is Wanjiru's.
  const Json request = swap_asked(books);
  books.session_actor = employee_e1();
  const std::string id = id_of(ok_reply(books, "requestShiftSwap", {request}));
  books.session_actor.reset();
  return id;
}

// Starts on 1 March 2024, the fixed clock's day and the start date that hireEmployee's contract
// gives too.
Json new_person(std::string_view name) {
  return employee_input_to_json(
      test_support::pay_record(std::string(name), 2'500'000, "2024-03-01"));
}

// One valid call of each HR write, on the seeded book.
const std::vector<WriteRow>& write_rows() {
  // Built at first use and then kept, so the count taken when the tests are registered and the
  // index each test looks up refer to the same list. A row's place here is its test parameter, but
  // its test name comes from the method, so rows can be added anywhere.
  static const std::vector<WriteRow> kRows = {
      {"issueCertificate",
       [](BooksContext& books) {
         // The exit is started and submitted while preparing, so both raced calls name one exit
         // and compete for its single certificate.
         return by_owner({Json{{"id", submitted_exit(books)}, {"note", nullptr}}});
       }},
      {"cancelExit",
       [](BooksContext& books) {
         return by_owner({Json{{"id", started_exit(books)}, {"note", "Stays on"}}});
       }},
      {"submitExit",
       [](BooksContext& books) {
         return by_owner({Json{{"id", started_exit(books)}, {"note", "Handover agreed"}}});
       }},
      {"startExit", [](BooksContext&) { return by_owner({exit_of("e-2")}); }},
      {"updateExit",
       [](BooksContext& books) {
         // Sends back the input the exit was started with, so the two calls differ neither from
         // each other nor from what is stored.
         return by_owner({Json{{"id", started_exit(books)}, {"input", exit_of("e-2")}}});
       }},
      {"removeShift",
       [](BooksContext& books) {
         return by_owner({Json{{"id", planned_shift(books)}, {"note", "Not needed"}}});
       }},
      {"saveShift", [](BooksContext&) { return by_owner({shift_on("2024-03-05")}); }},
      {"clearShiftWeek",
       [](BooksContext& books) {
         // The id is dropped: the call names the week, and only needs a shift in it to clear.
         planned_shift(books);
         return by_owner({Json{{"weekStart", "2024-03-04"}, {"branchId", nullptr}}});
       }},
      {"copyShiftWeek",
       [](BooksContext& books) {
         // Puts a shift in the week copied from; the week copied to starts empty, so the second
         // call is the first to meet shifts there.
         planned_shift(books);
         return by_owner({Json{{"fromWeek", "2024-03-04"},
                               {"toWeek", "2024-03-11"},
                               {"branchId", nullptr},
                               {"replace", true}}});
       }},
      {"publishShiftWeek",
       [](BooksContext& books) {
         planned_shift(books);
         return by_owner({Json{{"weekStart", "2024-03-04"}, {"branchId", nullptr}}});
       }},
      {"recordLeave",
       [](BooksContext&) { return by_owner({recorded_leave("2024-03-11", "2024-03-12")}); }},
      {"cancelLeave",
       [](BooksContext& books) {
         return by_owner({Json{{"id", recorded_leave_id(books)}, {"note", "Plans changed"}}});
       }},
      {"shortenLeave",
       [](BooksContext& books) {
         // Ends the leave of 11 and 12 March after its first day.
         return by_owner({Json{{"id", recorded_leave_id(books)},
                               {"actualEndDate", "2024-03-11"},
                               {"note", "Back early"}}});
       }},
      {"requestLeave",
       [](BooksContext&) {
         return by_employee({test_support::study_leave("2024-03-11", "2024-03-12")});
       }},
      {"cancelMyLeave",
       [](BooksContext& books) {
         // The request is prepared as the employee, and the cancel is made as the employee again
         // through the call's own actor.
         return by_employee({Json{{"id", requested_leave_id(books)}}});
       }},
      {"clockIn",
       [](BooksContext&) {
         return by_employee({Json{{"deviceId", nullptr}}});
       }},
      {"clockOut",
       [](BooksContext& books) {
         // Clocked in an hour before the fixed clock's now.
         EXPECT_TRUE(sql_execute(books.connection,
                                 "INSERT INTO clock_events(id,employee_id,at,kind,source,actor_id,"
                                 "created_at) VALUES('k-1','e-1','2024-03-01T08:30:00.000Z','in',"
                                 "'phone','m-1','2024-03-01T08:30:00.000Z')"));
         // With a fixed clock, clocking in through the book while preparing would put the in and
         // the out at the same instant, so the punch before this one is inserted with an earlier
         // time.
         return by_employee({Json{{"deviceId", nullptr}}});
       }},
      {"saveHoliday", [](BooksContext&) { return by_owner({company_day()}); }},
      {"archiveHoliday",
       [](BooksContext& books) {
         // Saved first so that both raced calls find the day in place and compete to archive it.
         ok_reply(books, "saveHoliday", {company_day()});
         return by_owner({company_day()});
       }},
      {"adjustLeave", [](BooksContext&) { return by_owner({leave_movement(2'000, "Agreed")}); }},
      {"extendLeave",
       [](BooksContext& books) {
         // The days the annual leave's running year holds, given a later expiry.
         const Json balances = ok_reply(books, "leaveBalances", {Json{{"employeeId", "e-1"}}});
         // The date is read from the book instead of written here, because it follows from the
         // leave type's own rules and the hire date.
         std::string expiring;
         for (const Json& balance : balances) {
           // The emptiness check comes before the [0][0] below it, which takes the date from the
           // first expiring entry.
           if (balance["typeId"] == "lt:ke.annual" && !balance["expiring"].empty()) {
             expiring = balance["expiring"][0][0].get<std::string>();
           }
         }
         // Reported here as well, since otherwise the row would fail later with an empty expiredOn
         // and a message that does not tell why.
         EXPECT_FALSE(expiring.empty()) << "no annual days expire";
         return by_owner({Json{{"employeeId", "e-1"},
                               {"typeId", "lt:ke.annual"},
                               {"expiredOn", expiring},
                               {"expiresOn", "2030-12-31"},
                               {"note", "Kept for the study term"}}});
       }},
      {"forfeitLeave", [](BooksContext&) { return by_owner({leave_movement(3'000, "Lapsed")}); }},
      {"encashLeave", [](BooksContext&) { return by_owner({leave_movement(3'000, "Paid out")}); }},
      {"setOpeningLeave",
       [](BooksContext&) { return by_owner({leave_movement(5'000, "Brought forward")}); }},
      {"submitOvertime", [](BooksContext&) { return by_owner({overtime_claim()}); }},
      {"cancelOvertime",
       [](BooksContext& books) {
         return by_owner({Json{{"id", id_of(ok_reply(books, "submitOvertime", {overtime_claim()}))},
                               {"note", "Wrong day"}}});
       }},
      {"recordPayChange",
       [](BooksContext&) {
         return by_owner({Json{{"employeeId", "e-1"},
                               {"effectiveDate", "2024-03-01"},
                               {"basicPay", 3'500'000},
                               {"recurringItems", Json::array()},
                               {"note", "Review"}}});
       }},
      {"openHrCase", [](BooksContext&) { return by_owner({hr_case_opening()}); }},
      {"closeHrCase",
       [](BooksContext& books) {
         const std::string id = id_of(ok_reply(books, "openHrCase", {hr_case_opening()}));
         return by_owner({Json{{"id", id}, {"note", "Done"}}});
       }},
      {"requestEmploymentLetter", [](BooksContext&) { return by_employee({letter_asked()}); }},
      {"issueEmploymentLetter",
       [](BooksContext& books) {
         return by_owner({Json{{"id", asked_letter(books)}, {"note", "Signed by the owner"}}});
       }},
      {"declineEmploymentLetter",
       [](BooksContext& books) {
         return by_owner({Json{{"id", asked_letter(books)}, {"note", "Too long"}}});
       }},
      {"withdrawEmploymentLetter",
       [](BooksContext& books) {
         // Asked and withdrawn by the same person, so the call goes out as the employee while the
         // issue and decline rows go out as the owner.
         return by_employee({Json{{"id", asked_letter(books)}}});
       }},
      {"savePolicy", [](BooksContext&) { return by_owner({policy_draft()}); }},
      {"issuePolicy",
       [](BooksContext& books) {
         return by_owner({Json(id_of(ok_reply(books, "savePolicy", {policy_draft()})))});
       }},
      {"saveTrainingCourse",
       [](BooksContext&) {
         return by_owner({Json{{"title", "First aid"}, {"validityMonths", nullptr}}});
       }},
      {"saveTrainingSession",
       [](BooksContext& books) { return by_owner({training_session(course_of(books))}); }},
      {"cancelTrainingSession",
       [](BooksContext& books) {
         // The session lies after the fixed clock's day, so it is cancelled before it was due to
         // be held.
         const std::string id =
             id_of(ok_reply(books, "saveTrainingSession", {training_session(course_of(books))}));
         return by_owner({Json{{"id", id}, {"note", "Trainer unwell"}}});
       }},
      {"saveJobOpening", [](BooksContext&) { return by_owner({job_opening()}); }},
      {"submitJobOpening",
       [](BooksContext& books) {
         return by_owner({Json(id_of(ok_reply(books, "saveJobOpening", {job_opening()})))});
       }},
      {"closeJobOpening",
       [](BooksContext& books) {
         // Saved and then submitted before the call, so the closing starts from an opening that
         // has left its draft.
         const std::string id = id_of(ok_reply(books, "saveJobOpening", {job_opening()}));
         ok_reply(books, "submitJobOpening", {Json(id)});
         return by_owner({Json{{"id", id}, {"note", "Filled"}}});
       }},
      {"saveRecruitmentSettings",
       [](BooksContext&) {
         return by_owner({Json{{"retentionMonths", 1}}});
       }},
      {"saveShiftTemplate", [](BooksContext&) { return by_owner({night_shift()}); }},
      {"archiveShiftTemplate",
       [](BooksContext& books) {
         const Json saved = ok_reply(books, "saveShiftTemplate", {night_shift()});
         return by_owner({Json{{"id", id_of(saved)}, {"note", "Not used"}}});
       }},
      {"saveLeaveType", [](BooksContext&) { return by_owner({company_leave_type()}); }},
      {"requestProfileChange", [](BooksContext&) { return by_employee({address_change()}); }},
      {"withdrawProfileChange",
       [](BooksContext& books) {
         return by_employee({Json{{"id", asked_change(books)}, {"note", "Changed my mind"}}});
       }},
      {"decideProfileChange",
       [](BooksContext& books) {
         return by_owner({Json{{"id", asked_change(books)}, {"approve", true}}});
       }},
      {"seedLeaveTypes", [](BooksContext&) { return by_owner({}); }},
      {"seedHrDefaults", [](BooksContext&) { return by_owner({}); }},
      {"inviteEmployee",
       [](BooksContext&) {
         // Otieno is the one to invite, since Wanjiru is already linked to a login in the seeded
         // book.
         return by_owner({Json{{"employeeId", "e-2"}, {"email", "otieno@example.com"}}});
       }},
      {"withdrawEmployeeInvite",
       [](BooksContext& books) {
         ok_reply(books, "inviteEmployee",
                  {Json{{"employeeId", "e-2"}, {"email", "otieno@example.com"}}});
         // The invitation is named by the employee's id, not by an id of its own.
         return by_owner({Json{{"id", "e-2"}, {"note", "Wrong address"}}});
       }},
      {"linkEmployeeUser",
       [](BooksContext&) {
         return by_owner({Json{{"employeeId", "e-2"}, {"userId", "m-2"}, {"note", "Set up"}}});
       }},
      {"unlinkEmployeeUser",
       [](BooksContext&) {
         // Wanjiru is the only employee the seed links, so hers is the link to remove.
         return by_owner({Json{{"id", "e-1"}, {"note", "Left the team"}}});
       }},
      {"addHrAttachment", [](BooksContext&) { return by_owner({pdf_upload()}); }},
      {"recordPolicyAck",
       [](BooksContext& books) {
         // The owner records the acknowledgement on Wanjiru's behalf, so the input needs more than
         // the policy and version: whose it is, how it was given, and an attachment as evidence.
         // The rows where she acknowledges herself send the first two alone.
         Json seen = policy_seen(issued_policy(books, "handbook"));
         seen["employeeId"] = "e-1";
         seen["method"] = "recorded_by_hr";
         seen["evidenceAttachmentId"] = uploaded(books);
         return by_owner({seen});
       }},
      {"acknowledgePolicy",
       [](BooksContext& books) {
         return by_employee({policy_seen(issued_policy(books, "handbook"))});
       }},
      {"acknowledgePrivacyNotice",
       [](BooksContext& books) {
         return by_employee({policy_seen(issued_policy(books, "privacy_notice"))});
       }},
      {"saveHrSettings",
       [](BooksContext& books) {
         // The reply of seedHrDefaults serves as a complete settings object; one field is changed
         // and the whole sent back, so the row keeps up with settings added later.
         Json settings = ok_reply(books, "seedHrDefaults", {});
         // Points at a notice that is already issued, which is why the policy is prepared before
         // the settings are saved.
         settings["privacyNoticePolicyId"] = issued_policy(books, "privacy_notice");
         return by_owner({settings});
       }},
      {"saveComplianceRecord",
       [](BooksContext&) {
         return by_owner({Json{{"kind", "wiba"},
                               {"provider", "Jubilee"},
                               {"archived", false},
                               {"expiresOn", "2026-12-31"}}});
       }},
      {"recordAttendance",
       [](BooksContext&) {
         return by_owner({Json{{"date", "2024-03-01"},
                               {"rows", Json::array({Json{{"employeeId", "e-1"},
                                                          {"status", "present"},
                                                          {"hoursMilli", nullptr},
                                                          {"note", ""}}})}}});
       }},
      {"recordEmployeeEvent",
       [](BooksContext&) {
         return by_owner({employee_change("job", Json{{"jobTitle", "Cashier"}})});
       }},
      {"reverseEmployeeEvent",
       [](BooksContext& books) {
         // The reply to a pay change carries the id of the event it recorded, which is what gets
         // reversed.
         const std::string id = id_of(ok_reply(books, "recordPayChange", {pay_review()}));
         return by_owner({Json{{"id", id}, {"note", "Keyed the wrong amount"}}});
       }},
      {"saveEmployeeDocument",
       [](BooksContext& books) { return by_owner({offer_letter(uploaded(books))}); }},
      {"archiveEmployeeDocument",
       [](BooksContext& books) {
         const Json saved =
             ok_reply(books, "saveEmployeeDocument", {offer_letter(uploaded(books))});
         return by_owner({Json(id_of(saved))});
       }},
      {"saveChecklistTemplate", [](BooksContext&) { return by_owner({joining_checklist()}); }},
      {"startChecklist", [](BooksContext& books) { return by_owner({checklist_start(books)}); }},
      {"completeHrTask",
       [](BooksContext& books) {
         const Json tasks = ok_reply(books, "startChecklist", {checklist_start(books)});
         // startChecklist answers with a list of tasks. After a refusal there is no list, and the
         // check keeps [0] from being applied to it; the call then goes out with an empty id.
         const std::string task = tasks.is_array() && !tasks.empty() ? id_of(tasks[0]) : "";
         return by_owner({Json{{"id", task}, {"status", "done"}, {"note", ""}}});
       }},
      {"submitMyOvertime",
       [](BooksContext&) {
         // One argument that is itself an array, read by position: the date, the hours in
         // thousandths, the class and the note. 1500 is an hour and a half.
         return by_employee({Json::array({"2024-02-24", 1500, "rest_day", ""})});
       }},
      {"saveContract",
       [](BooksContext&) { return by_owner({test_support::contract_input("e-1")}); }},
      {"issueContract",
       [](BooksContext& books) { return by_owner({Json(saved_contract(books))}); }},
      {"markContractSigned",
       [](BooksContext& books) {
         // The contract is issued before the signed copy is uploaded, and the call ties the two
         // together by their ids.
         const std::string id = issued_contract(books);
         return by_owner({Json{{"id", id},
                               {"signedAttachmentId", uploaded(books)},
                               {"ackMethod", "recorded_by_hr"}}});
       }},
      {"acknowledgeContract",
       [](BooksContext& books) { return by_employee({Json(issued_contract(books))}); }},
      {"markHrNoticeSent",
       [](BooksContext& books) {
         (void)sql_execute(books.connection,
                           "INSERT INTO hr_notices(id,kind,employee_id,channel,recipient,text,"
                           "created_at) VALUES('n-race','hr.pay_details.changed','e-1','email',"
                           "'w@home.example','Your salary payment details were changed.',"
                           "'2024-03-01T08:00:00Z')",
                           {});
         // Must stay the id inserted just above. The notice is put in the table directly, so its
         // id is known without reading it back.
         return by_owner({Json("n-race")});
       }},
      {"hireEmployee",
       [](BooksContext&) {
         // The contract's start date repeats the one new_person gives the employee; change them
         // together.
         return by_owner(
             {Json{{"employee", new_person("Achieng")},
                   {"contract", Json{{"kind", "permanent"},
                                     {"startDate", "2024-03-01"},
                                     {"particulars", test_support::filled_particulars()}}}}});
       }},
      {"saveEmployee", [](BooksContext&) { return by_owner({new_person("Kamau")}); }},
      {"saveSafetyIncident", [](BooksContext&) { return by_owner({slip_incident()}); }},
      {"investigateSafetyIncident",
       [](BooksContext& books) {
         return by_owner({Json{{"id", saved_incident(books)},
                               {"rootCause", "Leaking pipe"},
                               {"findings", "The floor was wet"},
                               {"investigator", "Njeri"}}});
       }},
      {"saveSafetyAction",
       [](BooksContext& books) { return by_owner({pipe_action(saved_incident(books))}); }},
      {"finishSafetyAction",
       [](BooksContext& books) {
         // The action belongs to an incident saved for it, and only the action's own id goes into
         // the call.
         const Json action =
             ok_reply(books, "saveSafetyAction", {pipe_action(saved_incident(books))});
         return by_owner({Json{{"id", id_of(action)}, {"note", "Fixed"}}});
       }},
      {"closeSafetyIncident",
       [](BooksContext& books) {
         return by_owner({Json{{"id", investigated_incident(books)}, {"note", "All done"}}});
       }},
      {"saveSafetyMember", [](BooksContext&) { return by_owner({committee_member()}); }},
      {"saveSafetyMeeting",
       [](BooksContext& books) {
         // A meeting lists its attendees by committee member id, not employee id, so the member
         // has to be saved first.
         const Json member = ok_reply(books, "saveSafetyMember", {committee_member()});
         return by_owner({Json{{"heldOn", "2024-02-29"}, {"attendeeIds", {id_of(member)}}}});
       }},
      {"saveInspectionTemplate", [](BooksContext&) { return by_owner({fire_exits()}); }},
      {"recordInspection",
       [](BooksContext& books) {
         const std::string checklist =
             id_of(ok_reply(books, "saveInspectionTemplate", {fire_exits()}));
         // Answers both items of fire_exits by their exact texts, in the opposite order to the
         // checklist's.
         return by_owner({Json{{"templateId", checklist},
                               {"doneOn", "2024-03-01"},
                               {"inspector", "Njeri"},
                               {"results",
                                {{{"item", "Extinguisher charged"}, {"ok", true}},
                                 {{"item", "Exits clear"}, {"ok", true}}}}}});
       }},
      {"reportMyIncident",
       [](BooksContext&) {
         return by_employee({Json{{"occurredOn", "2024-02-27"},
                                  {"location", "Kitchen"},
                                  {"kind", "injury"},
                                  {"description", "Burnt a hand"},
                                  {"injured", true},
                                  {"injury", "Burn"}}});
       }},
      {"setTrainingAttendance",
       [](BooksContext& books) {
         // Invites both people to a session still to come, unlike past_session, which marks one
         // person on a session already held.
         const std::string id =
             id_of(ok_reply(books, "saveTrainingSession", {training_session(course_of(books))}));
         return by_owner(
             {Json{{"sessionId", id}, {"employeeIds", {"e-1", "e-2"}}, {"status", "invited"}}});
       }},
      {"completeTrainingSession",
       [](BooksContext& books) {
         return by_owner(
             {Json{{"id", past_session(books, "attended")}, {"issueCertificates", true}}});
       }},
      {"saveTrainingCertificate",
       [](BooksContext&) { return by_owner({first_aid_certificate()}); }},
      {"archiveTrainingCertificate",
       [](BooksContext& books) {
         const Json saved = ok_reply(books, "saveTrainingCertificate", {first_aid_certificate()});
         return by_owner({Json{{"id", id_of(saved)}, {"note", "Lost"}}});
       }},
      {"addHrCaseStep",
       [](BooksContext& books) {
         return by_owner({case_step(opened_case(books), "note", Json{{"text", "Called in"}})});
       }},
      {"decideHrCase",
       [](BooksContext& books) { return by_owner({warning_decision(opened_case(books))}); }},
      {"decideHrCaseAppeal",
       [](BooksContext& books) {
         // An appeal can be decided here only after three steps in this order: the case opened, a
         // decision given, and an appeal step recorded against it.
         const std::string id = opened_case(books);
         ok_reply(books, "decideHrCase", {warning_decision(id)});
         ok_reply(books, "addHrCaseStep",
                  {case_step(id, "appeal", Json{{"text", "On an errand"}})});
         // Varies the written warning to a verbal one and brings its expiry forward from 1 August
         // to 30 June 2024.
         return by_owner({Json{{"id", id},
                               {"result", "varied"},
                               {"outcome", "verbal_warning"},
                               {"warningExpiresOn", "2024-06-30"},
                               {"note", "Fresh evidence"}}});
       }},
      {"savePerfCycle", [](BooksContext&) { return by_owner({first_half_cycle()}); }},
      {"addPerfReviews",
       [](BooksContext& books) {
         // Stops at the draft cycle, with no reviews yet, because adding them is the call being
         // raced.
         draft_cycle(books);
         return by_owner({Json{{"cycleId", "c-1"}}});
       }},
      {"savePerfGoals",
       [](BooksContext& books) {
         review_cycle(books);
         return by_owner({review_goals()});
       }},
      {"openPerfCycle",
       [](BooksContext& books) {
         // The same steps as open_review_cycle up to its last call, which is left for the race.
         review_cycle(books);
         ok_reply(books, "savePerfGoals", {review_goals()});
         return by_owner({Json("c-1")});
       }},
      {"closePerfCycle",
       [](BooksContext& books) {
         open_review_cycle(books);
         return by_owner({Json{{"id", "c-1"}, {"note", ""}}});
       }},
      {"addPerfCheckIn",
       [](BooksContext& books) {
         open_review_cycle(books);
         return by_owner({review_check_in()});
       }},
      {"addMyCheckIn",
       [](BooksContext& books) {
         open_review_cycle(books);
         // The same input as the owner's check-in row; only the actor differs, so the two methods
         // are compared on equal data.
         return by_employee({review_check_in()});
       }},
      {"mySelfReview",
       [](BooksContext& books) {
         open_review_cycle(books);
         return by_employee({self_review()});
       }},
      {"submitManagerReview",
       [](BooksContext& books) {
         open_review_cycle(books);
         return by_owner({manager_review()});
       }},
      {"signPerfReview",
       [](BooksContext& books) {
         // Signing waits for both reviews, so the employee's and the manager's are written first.
         // The row below does the same for the employee's signature.
         reviews_written(books);
         return by_owner({Json{{"reviewId", kReview}}});
       }},
      {"signMyReview",
       [](BooksContext& books) {
         reviews_written(books);
         return by_employee({Json{{"reviewId", kReview}, {"comment", "Agreed"}}});
       }},
      {"saveCandidate",
       [](BooksContext& books) {
         // Prepared for the opening o-1 that comes with it; the raced call adds Baraka, a second
         // candidate, beside Amina.
         candidate_at(books, "interview");
         return by_owner({Json{{"openingId", "o-1"}, {"name", "Baraka"}}});
       }},
      {"moveCandidate",
       [](BooksContext& books) {
         candidate_at(books, "applied");
         return by_owner({Json{{"id", "c-1"}, {"stage", "interview"}, {"note", ""}}});
       }},
      {"attachCandidateCv",
       [](BooksContext& books) {
         candidate_at(books, "applied");
         return by_owner({Json{{"candidateId", "c-1"},
                               {"name", "amina.pdf"},
                               {"mime", "application/pdf"},
                               {"bytes", {37, 80, 68, 70}}}});
       }},
      {"saveScorecard",
       [](BooksContext& books) {
         candidate_at(books, "interview");
         // The score pair is written with Json::array on purpose: in a plain braced list, pairs
         // that begin with a string would be read as an object's keys and values.
         return by_owner({Json{{"candidateId", "c-1"},
                               {"interviewer", "Otieno"},
                               {"interviewOn", "2024-02-28"},
                               {"scores", Json::array({Json::array({"Skill", 4})})},
                               {"recommendation", "yes"}}});
       }},
      {"deleteCandidateData",
       [](BooksContext& books) {
         candidate_at(books, "interview");
         return by_owner({Json("c-1")});
       }},
      {"saveJobOffer",
       [](BooksContext& books) {
         candidate_at(books, "interview");
         return by_owner({cashier_offer()});
       }},
      {"sendJobOffer",
       [](BooksContext& books) {
         candidate_at(books, "interview");
         ok_reply(books, "saveJobOffer", {cashier_offer()});
         return by_owner({Json("c-1")});
       }},
      {"recordOfferResponse",
       [](BooksContext& books) {
         offer_sent(books);
         return by_owner({Json{{"candidateId", "c-1"}, {"accepted", true}}});
       }},
      {"hireCandidate",
       [](BooksContext& books) {
         // The longest chain among the candidate rows: interview, offer saved, offer sent, offer
         // accepted, and only then the hire.
         offer_sent(books);
         ok_reply(books, "recordOfferResponse", {Json{{"candidateId", "c-1"}, {"accepted", true}}});
         return by_owner({Json{{"candidateId", "c-1"}}});
       }},
      {"addMyAttachment", [](BooksContext&) { return by_employee({pdf_upload()}); }},
      {"importAttendanceCsv",
       [](BooksContext&) {
         // Hours are written in the text as 7.5, not in thousandths, and the employee's id stands
         // in the staff number column.
         return by_owner(
             {Json{{"text", "Staff No,Date,Mark,Hours,Notes\ne-1,2024-02-26,present,7.5,\n"}}});
       }},
      {"importOpeningLeaveCsv",
       [](BooksContext&) {
         // The row leaves its own "As at" column empty, so the date comes from the asAt argument.
         // Lines end in a carriage return and a newline here, where the attendance text has a
         // newline alone.
         return by_owner(
             {Json{{"text", "Staff No,Leave-Type,Balance,As at\r\ne-1,ke.annual,3,\r\n"},
                   {"asAt", "2023-02-01"}}});
       }},
      {"importEmployeesCsv",
       [](BooksContext&) { return by_owner({Json("name,startDate\nAchieng,2024-01-02")}); }},
      {"submitLeave",
       [](BooksContext& books) {
         // Changes every approval policy of the book, before the request is made, so the step it
         // waits on is one that decided() can answer in its default role.
         EXPECT_TRUE(sql_execute(books.connection,
                                 "UPDATE approval_policies SET "
                                 "steps='[{\"kind\":\"role\",\"id\":\"Manager\"}]'"));
         const std::string id = requested_leave_id(books);
         // Refused, not approved: the call being raced submits the same request again.
         decided(books, "leave_request", id, false);
         return by_owner({Json{{"id", id}, {"note", ""}}});
       }},
      {"settleExit",
       [](BooksContext& books) {
         // A last day the pack's payroll rates cover, to work out the final pay.
         Json leaving = exit_of("e-2");
         leaving["lastDay"] = "2025-03-31";
         const std::string id = id_of(ok_reply(books, "startExit", {leaving}));
         ok_reply(books, "submitExit", {Json{{"id", id}, {"note", "Handover agreed"}}});
         // Decides only if the exit is still waiting. If submitting had already settled the
         // approval, a decision now would be refused and ok_reply would fail the row.
         if (test_support::query_int(books.connection,
                                     "SELECT count(*) FROM exits WHERE status='submitted'") > 0) {
           decided(books, "exit", id, true, "Owner");
         }
         return by_owner({Json{{"id", id}, {"note", "Final pay as agreed"}}});
       }},
      {"acknowledgeExitDuesChange",
       [](BooksContext& books) {
         Json leaving = exit_of("e-2");
         leaving["lastDay"] = "2025-03-31";
         // Starting and submitting come before the pay change below. Recorded earlier, the raise
         // would already be part of the dues and there would be no change to acknowledge.
         const std::string id = id_of(ok_reply(books, "startExit", {leaving}));
         ok_reply(books, "submitExit", {Json{{"id", id}, {"note", "Handover agreed"}}});
         // A raise back-dated into the final month moves the frozen dues.
         ok_reply(books, "recordPayChange",
                  {Json{{"employeeId", "e-2"},
                        {"effectiveDate", "2025-03-01"},
                        {"basicPay", 9'000'000},
                        {"recurringItems", Json::array()},
                        {"note", "Raise agreed late"}}});
         return by_owner({Json{{"id", id}}});
       }},
      {"handoverAsset",
       [](BooksContext& books) {
         // Both calls hand the laptop to e-2, so whichever comes second finds it already with the
         // person it names.
         laptop_with(books, "e-1");
         return by_owner({Json{{"assetId", "a-1"},
                               {"toEmployeeId", "e-2"},
                               {"onDate", "2024-03-01"},
                               {"note", "Shift change"}}});
       }},
      {"completeClearanceItem",
       [](BooksContext& books) {
         // The laptop is in e-2's keeping before the exit starts, because the clearance list is
         // taken from the reply to startExit.
         laptop_with(books, "e-2");
         const Json started = ok_reply(books, "startExit", {exit_of("e-2")});
         // value() returns a copy, and binding it to a const reference keeps that copy alive to
         // the end of the lambda. A reply without the list gives an empty array.
         const Json& items = started.value("clearance", Json::array());
         // The item's id is looked up only when there is one, so an empty list leads to a refused
         // call instead of a bad index.
         return by_owner({Json{{"exitId", id_of(started)},
                               {"itemId", items.empty() ? "" : id_of(items[0])},
                               {"note", "Laptop back"}}});
       }},
      {"refreshPayrollHr",
       [](BooksContext& books) {
         // A regular monthly run for March 2025, the same month the settleExit row moves its last
         // day into.
         const Json run = ok_reply(books, "createPayrollRun",
                                   {Json{{"period", "2025-03"},
                                         {"frequency", "monthly"},
                                         {"payDate", "2025-03-28"},
                                         {"kind", "regular"}}});
         return by_owner({Json(id_of(run))});
       }},
      {"requestShiftSwap", [](BooksContext& books) { return by_employee({swap_asked(books)}); }},
      {"withdrawShiftSwap",
       [](BooksContext& books) {
         return by_employee({Json{{"id", asked_swap(books)}, {"note", "Changed my mind"}}});
       }},
      {"respondShiftSwap",
       [](BooksContext& books) {
         // Written out as a RacedCall because neither by_owner nor by_employee makes a call as
         // Otieno, the colleague who has to answer.
         return RacedCall{{Json{{"id", asked_swap(books)}, {"accept", true}}}, colleague_e2()};
       }},
      {"decideShiftSwap",
       [](BooksContext& books) {
         const std::string id = asked_swap(books);
         // The swap passes through three people: Wanjiru asks, Otieno accepts here, and the rota
         // manager decides in the raced call.
         books.session_actor = colleague_e2();
         ok_reply(books, "respondShiftSwap", {Json{{"id", id}, {"accept", true}}});
         books.session_actor.reset();
         return RacedCall{{Json{{"id", id}, {"approve", true}}}, rota_manager()};
       }},
      {"claimRotaOvertime",
       [](BooksContext& books) {
         // An hour past the shift's end on 28 February, Nairobi time.
         planned_shift(books, "2024-02-28");
         // Nairobi is three hours ahead of UTC, so these are 08:00 and 17:00 there. Against the
         // planned 08:00 to 16:00 that leaves one hour over.
         for (const auto& [at, kind] : {std::pair{"2024-02-28T05:00:00.000Z", "in"},
                                        std::pair{"2024-02-28T14:00:00.000Z", "out"}}) {
           // The kind is part of the id, giving k-in and k-out, so the two inserts do not collide.
           EXPECT_TRUE(sql_execute(
               books.connection,
               "INSERT INTO clock_events(id,employee_id,at,kind,source,"
               "actor_id,created_at) VALUES(?,'e-1',?,?,'phone','m-1',?)",
               {"k-" + std::string(kind), std::string(at), std::string(kind), std::string(at)}));
         }
         return by_owner({Json{{"startDate", "2024-02-28"}, {"endDate", "2024-02-28"}}});
       }},
      {"convertCasual",
       [](BooksContext& books) {
         // Hired a month before the conversion: on one day the events of a
         // fixed clock would fall in the order of their ids.
         Json casual =
             employee_input_to_json(test_support::pay_record("Kiprop", 2'500'000, "2024-02-01"));
         casual["employmentType"] = "casual";
         // The contract's kind and start date match the employee's employment type and start date,
         // both set just above.
         const Json hired = ok_reply(
             books, "hireEmployee",
             {Json{{"employee", casual},
                   {"contract", Json{{"kind", "casual"},
                                     {"startDate", "2024-02-01"},
                                     {"particulars", test_support::filled_particulars()}}}}});
         // hireEmployee nests the employee under "directory", so the id is read from there and not
         // through id_of.
         const std::string id = hired["directory"].value("id", "");
         // The new contract starts on the effective date of the conversion, a month after the
         // casual one.
         return by_owner(
             {Json{{"employeeId", id},
                   {"effectiveDate", "2024-03-01"},
                   {"contract", test_support::contract_input(id, "permanent", "2024-03-01")},
                   {"note", "Monthly terms"}}});
       }},
      {"decideMyApproval",
       [](BooksContext& books) {
         // Otieno (m-2) approves leave himself, as the policy names him.
         EXPECT_TRUE(sql_execute(books.connection,
                                 "UPDATE approval_policies SET "
                                 "steps='[{\"kind\":\"person\",\"id\":\"m-2\"}]'"));
         // Makes the login m-2 stand for e-2, so the person the policy names is also an employee
         // who can answer for himself.
         EXPECT_TRUE(
             sql_execute(books.connection, "UPDATE employees SET user_id='m-2' WHERE id='e-2'"));
         const std::string id = requested_leave_id(books);
         // Made as Otieno, with positional arguments: the kind, the request's id, the approval and
         // a note.
         return RacedCall{{Json("leave_request"), Json(id), Json(true), Json("Enjoy")},
                          colleague_e2()};
       }},
      {"confirmPayDetailChange",
       [](BooksContext& books) {
         // New M-Pesa details for Otieno recorded by the owner, confirmed by a
         // second person with payroll access.
         const auto stored = load_employee(books, "e-2");
         EXPECT_TRUE(stored) << stored.error().message;
         if (stored) {
           // Recorded through the store's own function, which takes a context inside a write
           // transaction, so one is opened for it here.
           const auto changed = write_transaction(books, [&](BooksContext& write) {
             return record_pay_detail_change(write, *stored, MpesaPayment{.number = "0722000222"},
                                             PayDetailSource::Hr);
           });
           EXPECT_TRUE(changed) << changed.error().message;
         }
         // A third person: neither the owner, who recorded the change, nor a login the seed links
         // to an employee. The right payroll.edit comes with the actor, and the id is then
         // replaced.
         core::Actor second = test_support::member_actor({"payroll.edit"});
         second.id = "m-3";
         return RacedCall{{Json{{"id", "e-2"}, {"note", "Called him"}}}, second};
       }},
  };
  return kRows;
}

// The HR writes whose race is still to be written: each leaves this list when
// its row above is added. A write in neither fails the coverage test.
const std::set<std::string_view>& writes_not_yet_raced() {
  // Empty means a new HR write must come with its row. A name put here excuses it for the time
  // being, but the coverage test fails if the name also has a row.
  static const std::set<std::string_view> kNotYet = {};
  return kNotYet;
}

// Every method HR binds whose registry row is a write.
std::set<std::string_view> hr_write_methods() {
  std::set<std::string_view> names;
  for (const BindingTable& table : hr_bindings()) {
    for (const MethodBinding& binding : table) {
      // A binding without a registry entry is passed over, as its kind is not known.
      const core::MethodEntry* entry = core::find_method(binding.name);
      // Anything not marked as a read counts as a write, so a further kind of method would also be
      // asked for a row.
      if (entry != nullptr && entry->kind != core::MethodKind::Read) names.insert(binding.name);
    }
  }
  return names;
}

// Checks the table in both directions: no method has two rows or is both raced and listed as
// pending, and no HR write is in neither place. A row for a method outside HR's tables would pass.
TEST(HrWritesRaced, EveryHrWriteHasARow) {
  std::set<std::string_view> rows;
  for (const WriteRow& row : write_rows()) {
    // insert() reports false for a name already there, which catches a second row. Two rows of one
    // method would also ask for the same test name.
    EXPECT_TRUE(rows.insert(row.method).second) << row.method << " has two rows";
    EXPECT_FALSE(writes_not_yet_raced().contains(row.method)) << row.method;
  }
  for (const std::string_view method : hr_write_methods()) {
    EXPECT_TRUE(rows.contains(method) || writes_not_yet_raced().contains(method))
        << method << " is an HR write with no row in the race table";
  }
}

// The rows of every table of the book, by table.
std::map<std::string, std::int64_t> table_counts(BooksContext& books) {
  // Rows are counted and not compared by content, because ids carry the prefix of the connection
  // that made them, q- in the serial run and a1- or b1- in a first race, so equal effects still
  // differ in their values.
  std::map<std::string, std::int64_t> counts;
  // The list is read from the schema, so a table added later is counted without a change here.
  // SQLite's own sqlite_ tables are left out.
  const auto tables = query_all_rows(books.connection,
                                     "SELECT name FROM sqlite_master WHERE type='table' AND name "
                                     "NOT LIKE 'sqlite_%' ORDER BY name");
  EXPECT_TRUE(tables) << tables.error().message;
  // An empty map makes no table match by accident: the expectation above has already failed the
  // test.
  if (!tables) return counts;
  for (const RowMap& row : *tables) {
    const std::string name = row_string(row, "name").value_or("");
    // A name cannot be bound as a parameter, so it is put into the text, in double quotes that
    // make it an identifier even when it is a reserved word.
    counts[name] =
        test_support::query_int(books.connection, "SELECT COUNT(*) FROM \"" + name + "\"");
  }
  return counts;
}

// The process's copy of the seeded book, in a folder of its own removed at exit.
struct SeededBook {
  SeededBook() {
    // A writable string, because mkdtemp replaces the six X's in place with the name it chose.
    std::string pattern = (fs::temp_directory_path() / "tavoro-seeded-XXXXXX").string();
    // folder is set only when the directory was made. Left empty, it tells start_from_seeded_book
    // to keep no copy and the destructor to remove nothing.
    if (mkdtemp(pattern.data()) != nullptr) folder = pattern;
  }
  // Runs once, when the test process ends. The forked children leave through _exit, which skips
  // static destructors, so they do not delete the folder under the parent.
  ~SeededBook() {
    std::error_code ignored;
    // The overload with an error code does not throw, which a destructor must not do; a folder
    // that cannot be removed is left behind.
    if (!folder.empty()) fs::remove_all(folder, ignored);
  }
  // Not copyable, since two objects with one folder would each remove it.
  SeededBook(const SeededBook&) = delete;
  SeededBook& operator=(const SeededBook&) = delete;
  fs::path file() const { return folder / "books.sqlite3"; }

  fs::path folder;
  // Set only after the copy is complete, so a failed seeding is tried afresh by the next test
  // instead of being handed on.
  bool made = false;
};

class HrWritesRaceTest : public test_support::ForkedPairTest {
 protected:
  // Must stay the path that open() uses, since copying over this file is how a test changes the
  // book that its connections see.
  fs::path book() const { return dir / "books.sqlite3"; }

  // Copies the book file at `from` over the one the connections open.
  void put_book(const fs::path& from) {
    // These side files belong to the book being replaced. Left in place, SQLite could apply the
    // old write-ahead log to the new file. No connection may be open while this runs.
    for (const char* suffix : {"-wal", "-shm"}) fs::remove(book().string() + suffix);
    fs::copy_file(from, book(), fs::copy_options::overwrite_existing);
  }

  // Copies the main file alone, so the connections must be closed before it: pages still in the
  // write-ahead log would be missing from the copy. Closing the last connection normally moves
  // them over, which is why callers end the scope of their books first.
  void keep_book(const fs::path& to) {
    fs::copy_file(book(), to, fs::copy_options::overwrite_existing);
  }

  // The seeded book is the same for every row, so the process's first row
  // seeds it and keeps a copy that every later row starts from: seeding it
  // again for each row was about a fifth of the row's time.
  void start_from_seeded_book() {
    // One for the whole process, while each test has a folder of its own. A run split into shards
    // seeds once in each process.
    static SeededBook seeded;
    if (seeded.made) {
      put_book(seeded.file());
      return;
    }
    seed();
    // An ASSERT inside seed() returns only from seed(), so the failure has to be asked for here.
    // Without this a half-seeded book would be kept for the later rows.
    if (HasFailure() || seeded.folder.empty()) return;
    keep_book(seeded.file());
    seeded.made = true;
  }

  // A Kenyan company with HR, leave, approvals and the rota on: Wanjiru (e-1)
  // linked to the login m-1, Otieno (e-2) with no login, study leave that
  // needs no document.
  void seed() {
    // Lives to the end of seed(), so the connection is closed by the time the caller copies the
    // file.
    auto books = open("s-");
    ASSERT_TRUE(books) << books.error().message;
    test_support::set_up_shared_book(
        *books, {"hr", "approvals", "leave", "attendance", "assets", "discipline", "training",
                 "recruitment", "performance", "safety", "final_dues", "self_service"});
    // The accounts payroll posts to, needed by the rows that work out pay, such as
    // refreshPayrollHr and settleExit.
    for (const std::string& insert : test_support::payroll_role_account_inserts(true)) {
      ASSERT_TRUE(sql_execute(books->connection, insert));
    }
    // Creates the types that rows name by fixed ids, such as lt:ke.annual, so it has to come
    // before any leave movement.
    ok_reply(*books, "seedLeaveTypes", {});
    ASSERT_TRUE(sql_execute(
        books->connection,
        "INSERT INTO leave_types(id,name,unit,entitlement_milli,accrual,pay_tiers_json,"
        "requires_document,archived) VALUES('study','Study leave','working_days',0,'none','[]',"
        "0,0)"));
    // The ids are fixed because the inputs above name e-1 and e-2 directly.
    for (const auto& [id, name] : {std::pair{"e-1", "Wanjiru"}, std::pair{"e-2", "Otieno"}}) {
      EmployeeInput input = test_support::pay_record(name, 3'000'000, "2023-01-01");
      input.id = id;
      // The overtime rows claim for e-1 and depend on this being set.
      input.overtime_eligible = true;
      // The employee and the hire event are stored in one transaction, so the book does not hold a
      // person without the event that starts their history. A hire in January 2023 gives each
      // fourteen months of service by the fixed clock's day.
      const auto hired = write_transaction(*books, [&](BooksContext& inner) -> core::Status {
        TAVORO_TRY(store_employee(inner, id, nullptr, input, true));
        const EmployeeEventInput hire{.employee_id = id,
                                      .kind = EventKind::Hire,
                                      .effective_date = "2023-01-01",
                                      .data = Json::object(),
                                      .note = ""};
        TAVORO_TRY(insert_employee_event(inner, hire, std::nullopt));
        return {};
      });
      ASSERT_TRUE(hired) << hired.error().message;
    }
    // Only Wanjiru is linked; Otieno stays free for the rows that invite or link him.
    ASSERT_TRUE(
        sql_execute(books->connection, "UPDATE employees SET user_id='m-1' WHERE id='e-1'"));
  }

  // The answers, sorted, and the table counts the row's two calls leave: one
  // after the other, or raced with the second child held back by `stagger`.
  struct Effect {
    // Each is "ok" or the message of the refusal, so two runs agree only if they also refuse for
    // the same reason.
    std::vector<std::string> answers;
    std::map<std::string, std::int64_t> counts;
  };

  // Gives the result the races are measured against. Nothing is assumed about the second call: it
  // may succeed or be refused, and whatever the book does in turn is taken as right.
  Effect one_after_the_other(const RacedCall& call, std::string_view method) {
    Effect effect;
    auto books = open("q-");
    // The empty answers returned here are caught by the test's ASSERT before anything is compared
    // with them.
    if (!books) return effect;
    books->session_actor = call.actor;
    for (int n = 0; n < 2; ++n) {
      // A refused first call does not end the loop; both answers are always collected.
      effect.answers.push_back(outcome(dispatch(*books, method, call.args)));
    }
    // Sorted in both runs, since it is not fixed which child wins a race. One "ok" and one refusal
    // compare equal in either order.
    std::ranges::sort(effect.answers);
    effect.counts = table_counts(*books);
    return effect;
  }

  // The parent holds no connection while race() forks; the book is opened again for counting only
  // after both children have ended.
  Effect raced(const RacedCall& call, std::string_view method, std::chrono::microseconds stagger) {
    Effect effect;
    const auto outcomes = race(
        [&](BooksContext& books, int) {
          // Set inside the child, on the connection it opened for itself; an actor set in the
          // parent would not reach it.
          books.session_actor = call.actor;
          return outcome(dispatch(books, method, call.args));
        },
        stagger);
    effect.answers.assign(outcomes.begin(), outcomes.end());
    std::ranges::sort(effect.answers);
    auto books = open("c-");
    // If the book cannot be opened the counts stay empty, and the test then reports each table of
    // the serial run as -1 rows.
    if (books) effect.counts = table_counts(*books);
    return effect;
  }
};

// A few staggers per write, so some races land inside the other writer's
// window whatever each spends before its transaction.
constexpr std::array<std::chrono::microseconds, 3> kStaggers{
    std::chrono::microseconds(0), std::chrono::microseconds(150), std::chrono::microseconds(600)};

// One row per test, so the shards share the rows out; each test prepares its
// row on a copy of the seeded book of its own.
class HrWriteRaceTest : public HrWritesRaceTest,
                        public ::testing::WithParamInterface<std::size_t> {};

// The serial run and the three races start from the same prepared file, so a difference can come
// only from the two calls overlapping. Rows are prepared once, because preparing again could give
// other ids than those already in the call.
TEST_P(HrWriteRaceTest, TwoCallsAtOnceLeaveWhatTheyLeaveOneAfterTheOther) {
  const WriteRow& row = write_rows().at(GetParam());
  start_from_seeded_book();
  const fs::path prepared = dir / "prepared.sqlite3";
  // Declared outside the block because it outlives the connection it was prepared on.
  RacedCall call;
  {
    auto books = open("p-");
    ASSERT_TRUE(books) << books.error().message;
    call = row.prepare(*books);
  }
  // Taken after the block has closed its connection, so the file holds what the preparation
  // committed.
  keep_book(prepared);
  // Puts the same contents back, and with them removes any side files, so the serial run begins
  // exactly as each race does.
  put_book(prepared);
  const Effect serial = one_after_the_other(call, row.method);
  ASSERT_FALSE(serial.answers.empty()) << row.method;
  // At least one call must succeed. Two refusals would match two refusals in every race, and the
  // row would pass without testing a write.
  EXPECT_TRUE(std::ranges::find(serial.answers, "ok") != serial.answers.end())
      << row.method << ": the row's call is refused: " << serial.answers.front();
  for (const std::chrono::microseconds stagger : kStaggers) {
    // Restored before each stagger, since the race before it has already made the write.
    put_book(prepared);
    // The stagger holds back the second child only. At 0 both are released together; at 600 the
    // second begins 600 microseconds after its release.
    const Effect both = raced(call, row.method, stagger);
    EXPECT_EQ(both.answers, serial.answers) << row.method << " at " << stagger.count() << " us";
    for (const auto& [table, count] : serial.counts) {
      // A table missing after the race counts as -1, which no real count equals. For example, a
      // check made outside the transaction might leave two certificates where the serial run left
      // one, and the message names that table.
      EXPECT_EQ(both.counts.contains(table) ? both.counts.at(table) : -1, count)
          << row.method << " at " << stagger.count() << " us leaves another number of rows in "
          << table;
    }
  }
}

// Makes one test per row, numbered from 0 to one less than the table's size. Each is named after
// its method, so row 0 ends in /issueCertificate and can be picked out with a filter.
INSTANTIATE_TEST_SUITE_P(EveryHrWrite, HrWriteRaceTest,
                         ::testing::Range<std::size_t>(0, write_rows().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& row) {
                           // The test framework accepts only letters, digits and underscores here,
                           // and no name twice, which method names and the one-row rule satisfy.
                           return std::string(write_rows().at(row.param).method);
                         });

}  // namespace
}  // namespace tavoro::db
