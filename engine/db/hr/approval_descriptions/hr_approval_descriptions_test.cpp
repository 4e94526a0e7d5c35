// The lines approvers read of people documents, on a Kenyan book whose today is
// Friday 1 March 2024, and the approvals waiting on a person by name: what each
// reader sees of a sick leave request, each kind's line, who a step waits on,
// and deciding from one's own space.
#include "db/hr/approval_descriptions/hr_approval_descriptions.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/registry.hpp"
#include "db/approvals/testing/approval_fixture.hpp"
#include "db/hr/testing/hr_fixture.hpp"
#include "db/payroll/testing/role_accounts.hpp"

namespace tavoro::db {
namespace {

using core::Json;
using test_support::approver;

// Wanjiru (m-1) asks; Otieno (m-7) decides the first step and Achieng (m-8),
// who left at the end of February, the second.
class HrApprovalDescriptionsTest : public test_support::ApprovalTest<test_support::HrTest> {
 public:
  // Builds the book the tests in this file start from: modules on, two leave types, three linked
  // employees, one leaver and one two-step leave policy. Tests needing other rules delete the
  // policy and add their own.
  void SetUp() override {
    // The base fixture has to run first, because the lines below write to the books it opens.
    ApprovalTest::SetUp();
    for (const std::string_view id : {"hr", "leave", "attendance"}) set_module(id, true);
    // The two types differ in requires_document and health_class, so a difference between their
    // lines comes from the health marking or the certificate. Both count working days in
    // thousandths: 30000 is 30 days, and one day taken is 1000.
    exec(
        "INSERT INTO leave_types(id,name,unit,entitlement_milli,accrual,pay_tiers_json,"
        "requires_document,health_class,archived) VALUES"
        "('sick','Sick leave','working_days',30000,'upfront','[]',1,1,0),"
        "('annual','Annual leave','working_days',21000,'upfront','[]',0,0,0)");
    // Logins m-1, m-7 and m-8 are linked to employees e-1, e-7 and e-8. Policy steps name logins,
    // while managers and HR tables name employees.
    hire("e-1", "Wanjiru", "m-1");
    hire("e-7", "Otieno", "m-7");
    hire("e-8", "Achieng", "m-8");
    // The exit is dated the day before the fixture's today, so Achieng has already left, although
    // her login stays linked and the second step still names her.
    record_event("e-8", EventKind::Exit, "2024-02-29", R"({"reason":"resignation"})");
    // Clearing the table first leaves the policy below as the one that governs leave.
    exec("DELETE FROM approval_policies");
    // Steps are counted from 0, so Otieno holds step 0 and Achieng step 1. allowSelf is there
    // because one test has Otieno approve a request of his own.
    policy("leave_request", 0,
           Json::array({{{"kind", "person"}, {"id", "m-7"}}, {{"kind", "person"}, {"id", "m-8"}}}),
           {{"allowSelf", true}});
  }

  // Hired at the start of 2023, managed from then by `manager` when given;
  // linked to the login `user` unless it is empty.
  void hire(std::string_view id, std::string name, std::string_view user,
            std::optional<std::string> manager = std::nullopt) {
    // The employee's record goes in before the hire event and the login update, both of which
    // refer to its id.
    put(id, test_support::person(std::move(name), "2023-01-01"));
    // managerId holds the manager's employee id (e-7), not a login (m-7). Without a manager the
    // event carries an empty object rather than a null id.
    record_event(id, EventKind::Hire, "2023-01-01",
                 manager ? Json{{"managerId", *manager}}.dump() : "{}");
    // Returning here leaves user_id unset, which gives the manager test an employee who has no
    // login.
    if (user.empty()) return;
    exec("UPDATE employees SET user_id='" + std::string(user) + "' WHERE id='" + std::string(id) +
         "'");
  }

  // With no grants by default, what such a member can see or decide comes from the linked employee
  // or from being named on a step.
  static core::Actor member(std::string_view id, std::vector<std::string> grants = {}) {
    return approver(std::string(id), "Staff", std::move(grants));
  }

  // One day of leave.
  std::string request_leave(std::string_view user, std::string_view type,
                            std::string_view day = "2024-03-11") {
    // The same day is start and end with no halves, which makes exactly one day. The attachment is
    // null even for the type that requires a document, so an override note goes with it and the
    // assigned approver reads "certificate attached: no".
    const Json input = {{"typeId", type},
                        {"startDate", day},
                        {"endDate", day},
                        {"halfStart", false},
                        {"halfEnd", false},
                        {"reason", "Unwell"},
                        {"attachmentId", nullptr},
                        {"expectedReturnDate", nullptr},
                        {"overrideNote", "Certificate to follow"}};
    // The request is sent as the employee's own login, so that login becomes the requester the
    // self-approval rules look at.
    const auto reply = as(member(user), "requestLeave", {input});
    // EXPECT is used because ASSERT returns without a value and so cannot stand in a function that
    // returns a string. On failure the caller gets an empty id and its own checks fail in turn.
    EXPECT_TRUE(reply) << reply.error().message;
    return reply ? (*reply)["id"].get<std::string>() : std::string();
  }

  // The line, "none", or "<CODE>: <message>".
  std::string line(std::string_view kind, std::string_view id, bool assigned = false) {
    // Folds the three outcomes (a line, no line, an error) into one string, so a table of cases
    // can compare them all the same way.
    const auto described = describe_hr_approval(books(), kind, id, assigned);
    if (!described) return described.error().code + ": " + described.error().message;
    return described->value_or("none");
  }
};

// Files one health and one ordinary request, then reads both as each reader. The annual line is
// the control: it names its type to every reader listed, so only the health type may vary.
TEST_F(HrApprovalDescriptionsTest, ASickLeaveRequestNamesItsTypeOnlyToThoseWhoMaySeeIt) {
  const std::string sick = request_leave("m-1", "sick");
  const std::string annual = request_leave("m-1", "annual", "2024-03-18");
  struct Case {
    const char* reader;
    // No actor stands for the owner at the desktop, who is not a member and holds no grant list.
    std::optional<core::Actor> actor;
    std::string method;
    // The key that holds the line differs by method: the inbox rows call it title, the state lists
    // label.
    std::string field;
    std::string expected;  // the sick request's line, then the annual one's
  };
  // The two grant lists differ in hr.sensitive alone, so "Leave" turning into "Sick leave" can be
  // put down to that grant.
  const std::vector<std::string> approving = {"approvals.approve", "hr.view"};
  const std::vector<std::string> sensitive = {"approvals.approve", "hr.view", "hr.sensitive"};
  // Every member here is m-7, whom the current step names. In the inbox that alone does not reveal
  // the type; the full line with the certificate comes through myApprovals, which needs no grant.
  const std::vector<Case> cases = {
      {"the desktop owner", std::nullopt, "approvalInboxRows", "title",
       "Sick leave for Wanjiru: 11 Mar 2024, 1 day | Annual leave for Wanjiru: 18 Mar 2024, 1 day"},
      {"a member without hr.sensitive", member("m-7", approving), "approvalInboxRows", "title",
       "Leave for Wanjiru: 11 Mar 2024, 1 day | Annual leave for Wanjiru: 18 Mar 2024, 1 day"},
      {"the same in the state list", member("m-7", approving), "approvalInbox", "label",
       "Leave for Wanjiru: 11 Mar 2024, 1 day | Annual leave for Wanjiru: 18 Mar 2024, 1 day"},
      {"a member with hr.sensitive", member("m-7", sensitive), "approvalInboxRows", "title",
       "Sick leave for Wanjiru: 11 Mar 2024, 1 day | Annual leave for Wanjiru: 18 Mar 2024, 1 day"},
      {"the approver named on the step, without any grant", member("m-7"), "myApprovals", "label",
       "Sick leave for Wanjiru: 11 Mar 2024, 1 day, certificate attached: no | Annual leave for "
       "Wanjiru: 18 Mar 2024, 1 day"},
  };
  for (const Case& c : cases) {
    const auto reply = as(c.actor, c.method, {});
    ASSERT_TRUE(reply) << c.reader << ": " << reply.error().message;
    // Keying by document id frees the check from the order of the rows. A request absent from the
    // reply reads as an empty string and fails the comparison.
    std::map<std::string, std::string> lines;
    for (const Json& item : *reply) lines[item["docId"]] = item[c.field].get<std::string>();
    EXPECT_EQ(lines[sick] + " | " + lines[annual], c.expected) << c.reader;
  }
}

// Writes rows straight into the HR tables and describes them without submitting anything, since
// the line is composed from those tables and not from an approval.
TEST_F(HrApprovalDescriptionsTest, EachPeopleKindReadsAsItsLineAndOtherKindsHaveNone) {
  // The pay change carries an amount, yet its expected line is just "Pay change for Wanjiru": the
  // figure stays out of the line.
  exec(
      "INSERT INTO employee_changes(id,employee_id,kind,effective_date,data_json,amount,status,"
      "requester_id,created_at) VALUES"
      "('c-pay','e-1','pay','2024-04-01','{}',5000000,'pending','m-1','2024-03-01'),"
      "('c-job','e-1','job','2024-04-01','{}',0,'pending','m-1','2024-03-01'),"
      "('c-transfer','e-1','transfer','2024-04-01','{}',0,'pending','m-1','2024-03-01'),"
      "('c-contract','e-1','contract','2024-04-01','{}',0,'pending','m-1','2024-03-01')");
  // The start is given in minutes after midnight. The ASSERT inside leaves only this lambda, which
  // returns nothing, and the test goes on.
  const auto shift = [&](std::string_view id, std::string_view date, int start) {
    ASSERT_TRUE(sql_execute(
        db(),
        "INSERT INTO shifts(id,employee_id,date,start_minute,end_minute,break_minutes,overnight,"
        "label,colour,note,status,created_by,created_at,updated_by,updated_at) "
        "VALUES(?,'e-1',?,?,1200,0,0,'','slate','','active','m-9',?,'m-9',?)",
        {std::string(id), std::string(date), std::int64_t{start},
         std::string(test_support::kFixedNow), std::string(test_support::kFixedNow)}));
  };
  // 450 minutes is 7 hours and 30 minutes, read as 07:30.
  shift("s-early", "2024-03-05", 450);
  // 5 minutes past midnight must read 00:05, which needs both the hour and the minute padded to
  // two digits.
  shift("s-midnight", "2024-03-06", 5);
  // Otieno may work overtime; Wanjiru is not marked so, and her approver is told.
  exec(
      "UPDATE employees SET data_json=json_set(data_json,'$.overtimeEligible',json('true')) "
      "WHERE id='e-7'");
  // Places of 1 and 3 and hours of 1000 and 2500 thousandths cover singular and plural: "1 place",
  // "3 places", "1 hour", "2.5 hours". The 'x' timestamps are not dates, so these lines cannot
  // depend on them.
  exec(
      "INSERT INTO shift_swaps(id,kind,shift_id,requester_employee_id,colleague_employee_id,"
      "requester_user_id,status,created_at,updated_at) VALUES"
      "('w-1','give_away','s-early','e-1','e-7','m-1','pending_approval','x','x'),"
      "('w-2','give_away','s-midnight','e-1','e-7','m-1','pending_approval','x','x');"
      "INSERT INTO job_openings(id,title,description,headcount,employment_type,status,"
      "created_by,created_at) VALUES('o-1','Cashier','',1,'casual','pending','m-1','x'),"
      "('o-3','Rider','',3,'casual','pending','m-1','x');"
      "INSERT INTO overtime_claims(id,employee_id,date,hours_milli,class,rate_bps,status,"
      "requester_id,created_at) VALUES('ot-1','e-1','2024-03-02',2500,'rest_day',20000,"
      "'submitted','m-1','x'),('ot-2','e-7','2024-03-04',1000,'weekday',15000,'submitted',"
      "'m-7','x')");
  // Each key is the kind, one space and the id. A missing row of a known kind and a kind outside
  // the people documents both give "none" rather than an error.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"employee_change c-pay", "Pay change for Wanjiru"},
      {"employee_change c-job", "Job change for Wanjiru"},
      {"employee_change c-transfer", "Transfer for Wanjiru"},
      {"employee_change c-contract", "Contract change for Wanjiru"},
      {"employee_change c-gone", "none"},
      {"shift_swap w-1", "Shift swap: Wanjiru to Otieno, 5 Mar 2024 07:30"},
      {"shift_swap w-2", "Shift swap: Wanjiru to Otieno, 6 Mar 2024 00:05"},
      {"job_opening o-1", "Opening: Cashier (1 place)"},
      {"job_opening o-3", "Opening: Rider (3 places)"},
      {"overtime ot-1",
       "Overtime for Wanjiru: 2 Mar 2024, 2.5 hours. Wanjiru is not marked as eligible for "
       "overtime."},
      {"overtime ot-2", "Overtime for Otieno: 4 Mar 2024, 1 hour"},
      {"overtime ot-gone", "none"},
      {"exit gone", "none"},
      {"leave_request l-gone", "none"},
      {"bill any", "none"},
  };
  for (const auto& [document, expected] : cases) {
    // Splits at the first space. The two substrings are temporaries passed as views; they live
    // until the whole expression ends, by which time the line has been returned.
    const std::size_t space = document.find(' ');
    EXPECT_EQ(line(document.substr(0, space), document.substr(space + 1)), expected) << document;
  }
}

// Fills the lookups by hand, so the name comes from the map alone. The colleague e-404 has no
// entry, and the result is an empty string instead of a failure.
TEST_F(HrApprovalDescriptionsTest, ASwapPartyWithoutANameReadsAsEmpty) {
  RotaLookups context;
  context.names = {{"e-1", "Wanjiru"}};
  StoredShiftSwap swap;
  swap.requester_employee_id = "e-1";
  swap.colleague_employee_id = "e-404";
  EXPECT_EQ(swap_person_name(context, swap, "requester_employee_id"), "Wanjiru");
  EXPECT_EQ(swap_person_name(context, swap, "colleague_employee_id"), "");
}

// Calls the function on a state built in memory, without a book. Each case changes one thing from
// a state that does wait on m-7, so a wrong answer points to the rule that broke.
TEST(ApprovalWaitsOnPerson, OnlyAPendingStepNamingThePersonWhoDidNotAskWaitsOnThem) {
  ApprovalPolicy policy;
  // The role step carries the same text as the person's id, which proves the step's kind is
  // compared as well as its id. The last step names the requester m-1, to show that asking
  // outweighs being named.
  policy.steps = {{ApprovalStepKind::Person, "m-7"},
                  {ApprovalStepKind::Role, "m-7"},
                  {ApprovalStepKind::Manager, std::nullopt},
                  {ApprovalStepKind::HrGroup, std::nullopt},
                  {ApprovalStepKind::Person, "m-1"}};
  ApprovalState waiting;
  waiting.status = ApprovalStatus::PendingApproval;
  waiting.requester_id = "m-1";
  waiting.policy = policy;
  struct Case {
    const char* what;
    // A plain function pointer is enough, since none of the lambdas captures anything.
    void (*change)(ApprovalState&);
    std::string person;
    bool expected;
  };
  // Five steps have indexes 0 to 4, so step 5 is one past the end and must answer false without
  // reading a step. A state with no policy must likewise answer false before its steps are
  // touched.
  const std::vector<Case> cases = {
      {"the step names them", [](ApprovalState&) {}, "m-7", true},
      {"the step names another", [](ApprovalState&) {}, "m-9", false},
      {"a role of that name", [](ApprovalState& s) { s.step = 1; }, "m-7", false},
      {"the manager's step", [](ApprovalState& s) { s.step = 2; }, "m-7", false},
      {"the HR group's step", [](ApprovalState& s) { s.step = 3; }, "m-7", false},
      {"their own request, named on the step", [](ApprovalState& s) { s.step = 4; }, "m-1", false},
      {"past the last step", [](ApprovalState& s) { s.step = 5; }, "m-7", false},
      {"approved already", [](ApprovalState& s) { s.status = ApprovalStatus::Approved; }, "m-7",
       false},
      {"without a policy", [](ApprovalState& s) { s.policy.reset(); }, "m-7", false},
  };
  for (const Case& c : cases) {
    // Each case changes its own copy, so no change carries over to the next.
    ApprovalState state = waiting;
    c.change(state);
    EXPECT_EQ(approval_waits_on_person(state, c.person), c.expected) << c.what;
  }
}

// Follows one request through both steps while a second, made by the approver himself, lies beside
// it. The order of the calls matters: what m-8 sees depends on m-7's approval having gone through.
TEST_F(HrApprovalDescriptionsTest, APersonDecidesFromTheirOwnSpaceOnlyWhatWaitsOnThem) {
  const std::string theirs = request_leave("m-1", "annual");
  const std::string own = request_leave("m-7", "annual");
  // Gives the listed requests as words, each followed by a space, or the error text when the call
  // is refused. An empty list therefore reads as "", which differs from a refusal.
  const auto listed = [&](std::string_view user) {
    const auto reply = as(member(user), "myApprovals", {});
    std::string ids;
    // The conditional yields a Json value of its own, which the range loop keeps alive until the
    // loop ends.
    for (const Json& item : reply ? *reply : Json::array()) {
      ids += (item["docId"] == theirs ? "theirs" : item["docId"] == own ? "own" : "other");
      ids += " ";
    }
    return reply ? ids : code_of(reply);
  };
  EXPECT_EQ(listed("m-7"), "theirs ") << "the person's own request never waits on them";
  EXPECT_EQ(listed("m-8"), "") << "the second step is not reached yet";
  // The method takes no arguments, and one too many is refused rather than ignored.
  EXPECT_EQ(code_of(as(member("m-7"), "myApprovals", {Json("extra")})),
            "INVALID_INPUT: Unexpected self-service arguments");

  struct Call {
    std::string user;
    std::vector<Json> args;
    std::string outcome;
  };
  // The calls run in this order against one state. The refusals come first and leave the step
  // where it was; the one good approval moves it to m-8, so repeating it as m-7 finds nothing. An
  // own request, a stranger's try and an unknown id share one answer, so the caller cannot tell
  // them apart.
  const std::vector<Call> calls = {
      {"m-7",
       {Json("leave_request"), Json(own), Json(true), Json("Fine")},
       "NOT_FOUND: Approval not found"},
      {"m-9",
       {Json("leave_request"), Json(theirs), Json(true), nullptr},
       "NOT_FOUND: Approval not found"},
      {"m-7",
       {Json("leave_request"), Json("l-never"), Json(true), nullptr},
       "NOT_FOUND: Approval not found"},
      {"m-7",
       {Json("leave_request"), Json(7), Json(true), nullptr},
       "INVALID_INPUT: Enter a text value"},
      {"m-7",
       {Json("leave_request"), Json(theirs), Json("yes"), nullptr},
       "INVALID_INPUT: Check the fields, kind and valid dates. Amounts must be whole minor units "
       "greater than zero where required."},
      {"m-7",
       {Json("leave_request"), Json(theirs), Json(false), nullptr},
       "INVALID_INPUT: Add a reason for rejecting this document"},
      {"m-7", {Json("leave_request"), Json(theirs), Json(true), nullptr}, "answered"},
      {"m-7",
       {Json("leave_request"), Json(theirs), Json(true), nullptr},
       "NOT_FOUND: Approval not found"},
      {"m-8",
       {Json("leave_request"), Json(theirs), Json(true), nullptr},
       "LEAVER_READ_ONLY: Your employment has ended, so self-service is read-only."},
  };
  for (const Call& call : calls) {
    // A successful call reads as "answered", so refusals and successes are compared in the same
    // way.
    EXPECT_EQ(code_of(as(member(call.user), "decideMyApproval", call.args)), call.outcome)
        << call.user << " " << Json(call.args).dump();
  }
  EXPECT_EQ(listed("m-8"), "theirs ") << "a leaver still sees what waits on them";
  // Only the accepted decision is stored; none of the refused calls left a row.
  EXPECT_EQ(rows_text("SELECT actor_id||' '||status||' '||step AS r FROM approvals"),
            "m-7 approved 1");
}

// After m-7 approves, the current step names m-8, yet the reply still gives m-7 the assigned
// approver's form, with the sick type and the certificate.
TEST_F(HrApprovalDescriptionsTest, TheDecisionAnswersTheStateWithTheApproversLine) {
  const std::string sick = request_leave("m-1", "sick");
  const auto decided = as(member("m-7"), "decideMyApproval",
                          {Json("leave_request"), Json(sick), Json(true), Json("Get well")});
  ASSERT_TRUE(decided) << decided.error().message;
  EXPECT_EQ((*decided)["label"],
            "Sick leave for Wanjiru: 11 Mar 2024, 1 day, certificate attached: no");
  // One approval of two leaves the document pending. Steps count from 0, so step 1 is the second.
  EXPECT_EQ((*decided)["status"], "pending_approval");
  EXPECT_EQ((*decided)["step"], 1);
}

// The inbox tells the decider beforehand what the decision would refuse
// without a note: approving their own request.
TEST_F(HrApprovalDescriptionsTest, TheInboxSaysWhenApprovingNeedsANote) {
  // m-7 is both the requester and the person step 0 names, which is the case that calls for a
  // note.
  const std::string own = request_leave("m-7", "annual");
  const std::string theirs = request_leave("m-1", "annual", "2024-03-18");
  // Unlike the tests of one's own space, this one goes through the general inbox and decision, so
  // the actor is given the grants for them.
  const core::Actor otieno = member("m-7", {"approvals.approve", "hr.view"});
  const auto rows = as(otieno, "approvalInboxRows", {});
  ASSERT_TRUE(rows) << rows.error().message;
  std::map<std::string, Json> needed;
  for (const Json& row : *rows) needed[row["docId"]] = row["noteNeeded"];
  EXPECT_EQ(needed[own], "Add a note to approve your own request.");
  // A row that needs no note holds a JSON null there, not an empty string.
  EXPECT_EQ(needed[theirs], nullptr);
  // The same words appear in the row and in the refusal, so a change to one has to be made in the
  // other.
  EXPECT_EQ(code_of(decide(otieno, "leave_request", own, true)),
            "NOTE_REQUIRED: Add a note to approve your own request.")
      << "the decision refuses what the row announced";
  // The same decision goes through once it has a note, which shows that the refusal above changed
  // nothing.
  EXPECT_EQ(code_of(decide(otieno, "leave_request", own, true, "My own, agreed with HR")),
            "answered");
}

// A manager step goes to the login linked to the requester's manager, who
// finds it among their own approvals and decides it; with no manager who could
// decide, it goes to HR and says why.
TEST_F(HrApprovalDescriptionsTest, AManagerStepGoesToTheManagersLoginOrElseToHr) {
  // The two-step policy of the set-up must go, so that the single manager step is the whole route.
  exec("DELETE FROM approval_policies");
  policy("leave_request", 0, Json::array({{{"kind", "manager"}}}));
  // Logins and managers are paired so that each later request takes a different branch: a manager
  // with a login, one without, the employee as own manager, one who has left, and, with Wanjiru,
  // none at all.
  hire("e-2", "Baraka", "m-2", "e-7");
  hire("e-3", "Njeri", "");
  hire("e-4", "Kip", "m-4", "e-3");
  hire("e-5", "Chebet", "m-5", "e-5");
  hire("e-6", "Wekesa", "m-6", "e-8");
  struct Case {
    const char* who;
    std::string user;
    std::string step;  // the stored step, then the routing note
  };
  const std::vector<Case> cases = {
      {"managed by Otieno, who has a login", "m-2", "person m-7, no note"},
      {"managed by Njeri, who has no login", "m-4",
       "hr_group, The manager, Njeri, has no linked login; sent to HR"},
      {"their own manager", "m-5", "hr_group, Chebet is their own manager; sent to HR"},
      {"managed by Achieng, who has left", "m-6",
       "hr_group, The manager, Achieng, has left; sent to HR"},
      {"with no manager", "m-1", "hr_group, No manager on Wanjiru's record; sent to HR"},
  };
  // Keeps the id of the one request that reaches a person, for the second half of the test.
  std::string baraka;
  for (const Case& c : cases) {
    const std::string id = request_leave(c.user, "annual");
    if (c.user == "m-2") baraka = id;
    // Reads the state held for this request, where the manager step has already become either a
    // named person or the HR group.
    const Json held = state("leave_request", id);
    const Json& step = held["policy"]["steps"][0];
    std::string text = step["kind"].get<std::string>();
    // An hr_group step has no id, so the id is added only when there is one: "person m-7" against
    // "hr_group".
    if (step.contains("id")) text += " " + step["id"].get<std::string>();
    text += ", " + (held["routingNote"].is_string() ? held["routingNote"].get<std::string>()
                                                    : std::string("no note"));
    EXPECT_EQ(text, c.step) << c.who;
  }
  const auto waiting = as(member("m-7"), "myApprovals", {});
  ASSERT_TRUE(waiting) << waiting.error().message;
  // Of the five requests, four went to HR, so just Baraka's waits on m-7. The size is asserted
  // first because the next line reads element 0.
  ASSERT_EQ(waiting->size(), 1U);
  EXPECT_EQ((*waiting)[0]["docId"], baraka);
  const auto decided = as(member("m-7"), "decideMyApproval",
                          {Json("leave_request"), Json(baraka), Json(true), nullptr});
  ASSERT_TRUE(decided) << decided.error().message;
  // The route has a single step, so one approval completes it, and m-7 needed no grant to give it.
  EXPECT_EQ((*decided)["status"], "approved");
}

}  // namespace
}  // namespace tavoro::db

namespace tavoro::db {
namespace {

// What each reader is handed of people records whose approvals carry health,
// a count in months and pay (leave, overtime, an exit, a pay run) and of a
// health document: every read of the method registry whose reply names one of
// them, for every built-in role, HR without hr.sensitive or without
// payroll.view, payroll without HR, the manager named on the step who is a
// plain employee, and a member with no role.
class MaskedPeopleRepliesTest : public HrApprovalDescriptionsTest {
 protected:
  // Adds what the sweep needs to the book above: a health leave counted in months, a salary to
  // price overtime and pay from, and an approval route for overtime.
  void SetUp() override {
    HrApprovalDescriptionsTest::SetUp();
    // This unit is months, so 3000 is three months and a single day is a fraction of one, unlike
    // the working-day types.
    exec(
        "INSERT INTO leave_types(id,name,unit,entitlement_milli,accrual,pay_tiers_json,"
        "requires_document,health_class,archived) VALUES"
        "('maternity','Maternity leave','months',3000,'upfront','[]',0,1,0)");
    // Without a basic pay the overtime claim and the pay run would have no positive amount, and a
    // withheld figure could not be told from an absent one.
    exec(
        "UPDATE employees SET data_json=json_set(data_json,'$.basicPay',5700000) WHERE "
        "id='e-1'");
    policy("overtime", 0, Json::array({{{"kind", "person"}, {"id", "m-7"}}}));
  }
};

struct Reader {
  std::string name;
  core::Actor actor;
};

// Most readers sign in as m-5, whom no step names, so what they see comes from their grants alone.
// m-7 is the opposite: no grants, but named on the steps.
std::vector<Reader> masked_readers() {
  std::vector<Reader> readers;
  // Taken from the registry, so a built-in role added later joins the check without a change here.
  for (const core::BuiltinRole& role : core::builtin_roles()) {
    readers.push_back({std::string(role.name),
                       approver("m-5", "Staff", {role.grants.begin(), role.grants.end()})});
  }
  readers.push_back(
      {"HR without hr.sensitive", approver("m-5", "Staff", {"hr.view", "approvals.approve"})});
  readers.push_back({"HR without payroll.view",
                     approver("m-5", "Staff", {"hr.view", "hr.sensitive", "approvals.approve"})});
  readers.push_back({"payroll without HR", approver("m-5", "Staff", {"payroll.view"})});
  readers.push_back({"the named manager, a plain employee", approver("m-7", "Staff", {})});
  readers.push_back({"a member with no role", approver("m-6", "Staff", {})});
  return readers;
}

// Compares whole grant names; a broader grant does not imply a narrower one here.
bool holds(const core::Actor& actor, std::string_view grant) {
  return std::ranges::find(actor.permissions, grant) != actor.permissions.end();
}

// Every object of the reply, however deep.
void each_object(const Json& value, const std::function<void(const Json&)>& visit) {
  // Visits an object before its children. Looping over a Json object gives its values, so one loop
  // serves arrays and objects, and plain values end the recursion.
  if (value.is_object()) visit(value);
  if (value.is_structured()) {
    for (const Json& item : value) each_object(item, visit);
  }
}

// Works in three stages: file records that carry a health word or a pay figure, find by trial
// which reads hand them out, then replay those reads as every reader and look for what the grants
// do not cover. The early assertions that the owner sees each secret give the later absences their
// meaning.
TEST_F(MaskedPeopleRepliesTest, NoReplyHandsAReaderAMemberOfAClassItsGrantsDoNotRead) {
  const std::string sick = request_leave("m-1", "sick");
  const std::string maternity = request_leave("m-1", "maternity", "2024-03-18");
  // Counted in months, a day of it reads as the day it is, to the owner too.
  const std::string owners_label =
      ok("approvalState", {Json("leave_request"), Json(maternity)}).dump();
  EXPECT_NE(owners_label.find("18 Mar 2024, 1 day"), std::string::npos) << owners_label;
  // A day as a share of a month would be about 1/30, or 0.033, which the label must not show.
  EXPECT_EQ(owners_label.find("0.033"), std::string::npos) << owners_label;
  // The note plants the word "malaria", which the sweep looks for later. It also settles step 0 of
  // the sick request, leaving one step for the owner.
  ASSERT_TRUE(
      as(member("m-7"), "decideMyApproval",
         {Json("leave_request"), Json(sick), Json(true), Json("ok, get well from malaria")}));
  // Approved to the end, both are taken in the leave ledger.
  ASSERT_TRUE(decide(std::nullopt, "leave_request", sick, true));
  ASSERT_TRUE(decide(std::nullopt, "leave_request", maternity, true));
  // Nobody has decided the maternity request before, so the owner gives both steps, and this
  // second call closes it.
  const auto second = decide(std::nullopt, "leave_request", maternity, true, "Both steps");
  ASSERT_TRUE(second) << second.error().message;
  // Days taken are negative thousandths of the type's unit: a working day is -1000, and a day of a
  // month-based type is 1000/30, kept as the whole number -33. Ascending order puts -1000 first.
  ASSERT_EQ(rows_text("SELECT days_milli AS r FROM leave_ledger WHERE kind='taken' ORDER BY "
                      "days_milli"),
            "-1000; -33");
  // 4000 thousandths is four hours. The rate is left null, so the claim supplies none of its own.
  const Json claim = ok("submitOvertime", {Json{{"employeeId", "e-1"},
                                                {"date", "2024-02-27"},
                                                {"hoursMilli", 4000},
                                                {"class", "weekday"},
                                                {"rateBps", nullptr},
                                                {"note", "Stock count"}}});
  const std::string overtime = claim.value("id", "");
  ASSERT_FALSE(overtime.empty());
  const Json owners = ok("approvalState", {Json("overtime"), Json(overtime)});
  // A positive amount is required here, since a null found later proves withholding only if the
  // owner has a figure to read.
  ASSERT_TRUE(owners["amount"].is_number_integer() && owners["amount"].get<std::int64_t>() > 0)
      << owners.dump();

  // Every member the history writes is declared, so none is hidden by being new.
  bool noted = false;
  for (const Json& row : ok("approvalHistory", {Json("leave_request"), Json(sick)})) {
    for (const auto& [key, value] : row.items()) {
      // Looks the key up among the declared members by comparing their key field, so a member
      // added to the history without a declaration fails here by name.
      EXPECT_NE(std::ranges::find(kApprovalHistoryMembers, key, &AuditMember::key),
                std::end(kApprovalHistoryMembers))
          << key;
    }
    // Remembers a match from any row, because the note belongs to one decision among several.
    noted = noted || row["note"] == "ok, get well from malaria";
  }
  EXPECT_TRUE(noted) << "the owner reads the manager's note";

  // The replies that carry one of these records, found from the method
  // registry: every read called with no argument, an empty filter, a record's
  // id or its kind and id, as the owner and as the manager named on the step,
  // kept when the reply names the record. A new read that hands one out is
  // checked below with the rest, masked or not.
  struct Call {
    std::string method;
    std::vector<Json> args;
    bool named = false;  // read as the person named on the step
  };
  // A clinic's note filed under health, and an exit and a pay run sent for
  // approval, whose dues and gross pay only readers of pay may read.
  for (const std::string_view id : {"payroll", "final_dues"}) set_module(id, true);
  const std::string attachment =
      ok("addHrAttachment", {Json{{"mime", "application/pdf"}, {"bytes", {37, 80, 68, 70}}}})
          .value("id", "");
  // The title holds "malaria" as well, so the word search covers the document and the leave note
  // together.
  const std::string document = ok("saveEmployeeDocument", {Json{{"employeeId", "e-1"},
                                                                {"kind", "medical"},
                                                                {"title", "Clinic note on malaria"},
                                                                {"attachmentId", attachment},
                                                                {"fieldClass", "health"},
                                                                {"employeeVisible", false}}})
                                   .value("id", "");
  ASSERT_FALSE(document.empty());
  // The policy has to be in place before the exit is submitted, so that its approval names m-7.
  policy("exit", 0, Json::array({{{"kind", "person"}, {"id", "m-7"}}}));
  Json procedure = {{"reasonGiven", true},
                    {"representativeAllowed", false},
                    {"contactAttempts", Json::array()},
                    {"medicalReportOnFile", false},
                    {"overrides", Json::array()}};
  const std::string exit = ok("startExit", {Json{{"employeeId", "e-1"},
                                                 {"reason", "resignation"},
                                                 {"noticeGivenOn", "2024-03-01"},
                                                 {"lastDay", "2024-03-29"},
                                                 {"noticeMode", "worked"},
                                                 {"procedure", procedure},
                                                 {"overrides", Json::array()}}})
                               .value("id", "");
  ASSERT_FALSE(exit.empty());
  // Submitting is what creates the approval whose amount is read next.
  ok("submitExit", {Json{{"id", exit}, {"note", "Handover agreed"}}});
  const Json dues = ok("approvalState", {Json("exit"), Json(exit)})["amount"];
  // The dues are later searched for as digits, so they must be a positive whole number; a 0 would
  // turn up in almost any reply.
  ASSERT_TRUE(dues.is_number_integer() && dues.get<std::int64_t>() > 0) << dues.dump();
  // Shows that the digits do appear in a reply when the reader may see them, so the search below
  // can find them.
  EXPECT_NE(ok("getExit", {Json(exit)}).dump().find(dues.dump()), std::string::npos)
      << "the owner reads the dues";
  // The accounts payroll posts to and the employee's pay frequency come before the run is created;
  // the frequency matches the run's, so Wanjiru is on it.
  for (const std::string& insert : test_support::payroll_role_account_inserts(true)) exec(insert);
  exec("UPDATE employees SET data_json=json_set(data_json,'$.frequency','monthly') WHERE id='e-1'");
  policy("payroll_run", 0, Json::array({{{"kind", "person"}, {"id", "m-7"}}}));
  const std::string run = ok("createPayrollRun", {Json{{"period", "2025-03"},
                                                       {"frequency", "monthly"},
                                                       {"payDate", "2025-03-27"},
                                                       {"kind", "regular"}}})
                              .value("id", "");
  ASSERT_FALSE(run.empty());
  ok("submitPayrollRun", {Json(run), Json("ann")});
  const Json gross = ok("approvalState", {Json("payroll_run"), Json(run)})["amount"];
  ASSERT_TRUE(gross.is_number_integer() && gross.get<std::int64_t>() > 0) << gross.dump();
  const std::pair<std::string_view, std::string> records[] = {{"leave_request", sick},
                                                              {"leave_request", maternity},
                                                              {"overtime", overtime},
                                                              {"employee_document", document},
                                                              {"exit", exit}};
  // The shapes a read might accept, tried blindly: no argument, an empty filter, an employee id
  // and an employee filter, then two more for each of the five records. That makes 4 + 2 x 5 = 14
  // tries per method and reader.
  std::vector<std::vector<Json>> tries = {
      {}, {Json::object()}, {Json("e-1")}, {Json{{"employeeId", "e-1"}}}};
  for (const auto& [kind, id] : records) {
    tries.push_back({Json(id)});
    tries.push_back({Json(kind), Json(id)});
  }
  std::vector<Call> calls;
  std::vector<std::string> found;
  for (const core::MethodEntry& method : core::method_table()) {
    // Writes are skipped, so the search does not change the records it is looking for.
    if (method.kind != core::MethodKind::Read) continue;
    // Runs as the owner and as m-7, because some replies, such as myApprovals, belong to the
    // person named on the step.
    for (const bool named : {false, true}) {
      for (const std::vector<Json>& args : tries) {
        const auto reply =
            named ? as(member("m-7"), method.name, args) : as(std::nullopt, method.name, args);
        // Most shapes do not fit most methods; a refusal here means a wrong guess, not a failed
        // test.
        if (!reply) continue;
        const std::string text = reply->dump();
        // Searches the whole reply as text for a record's id, so the id is found at any depth and
        // under any key.
        const bool carries = std::ranges::any_of(records, [&](const auto& record) {
          return text.find(record.second) != std::string::npos;
        });
        if (!carries) continue;
        calls.push_back({std::string(method.name), args, named});
        found.emplace_back(method.name);
      }
    }
  }
  // Guards the search itself: if the guesses stopped matching a method's arguments, the loops
  // below would pass with nothing to check.
  for (const std::string_view method :
       {"approvalHistory", "approvalState", "approvalInbox", "approvalInboxRows", "getLeaveRequest",
        "leaveRequests", "leaveLedger", "overtimeClaims", "myApprovals"}) {
    EXPECT_NE(std::ranges::find(found, method), found.end()) << method << " carries none";
  }
  int withheld_rows = 0;
  for (const Reader& reader : masked_readers()) {
    const bool sensitive = holds(reader.actor, "hr.sensitive");
    const bool pay = holds(reader.actor, "payroll.view");
    for (const Call& call : calls) {
      const auto reply = as(reader.actor, call.method, call.args);
      if (!reply) continue;  // refused whole: nothing handed
      const std::string what = reader.name + " " + call.method + " " + Json(call.args).dump();
      const std::string text = reply->dump();
      // A call kept from m-7's run is spared this list, because the person named on the step may
      // read the leave type. "Months" is matched with its JSON quotes, so only a whole value equal
      // to that unit counts.
      if (!sensitive && !call.named) {
        for (const std::string_view word :
             {"malaria", "Maternity", "Sick", "0.033", "1 month", "\"months\""}) {
          EXPECT_EQ(text.find(word), std::string::npos) << what << " tells " << word;
        }
      }
      // The diagnosis word is stricter than the type name: without hr.sensitive it stays hidden
      // even from the approver named on the step, who wrote it in his own note.
      if (!sensitive) {
        EXPECT_EQ(text.find("malaria"), std::string::npos) << what;
      }
      each_object(*reply, [&](const Json& object) {
        // The figure alone would give the leave away: 33 thousandths fits a day counted in months,
        // whereas a working day is 1000.
        if (!sensitive && !call.named && object.contains("daysMilli")) {
          EXPECT_NE(object["daysMilli"], 33) << what << ": " << object.dump();
          EXPECT_NE(object["daysMilli"], -33) << what << ": " << object.dump();
        }
        // A health row's figure is no figure at all, never a 0 to be read as one.
        if (!sensitive && call.method == "leaveLedger" && object.contains("typeId") &&
            object["typeId"] == "") {
          EXPECT_TRUE(object["daysMilli"].is_null()) << what << ": " << object.dump();
          ++withheld_rows;
        }
        // value() falls back to an empty string when the key is absent, so objects that are not
        // approvals pass through without a match.
        const std::string kind = object.value("docKind", "");
        const bool of_pay = kind == "overtime" || kind == "exit" || kind == "payroll_run";
        if (!pay && of_pay && object.contains("amount")) {
          EXPECT_TRUE(object["amount"].is_null()) << what << ": " << object.dump();
        }
      });
      // The eligibility sentence belongs to the overtime line and follows the pay grant. The dues
      // and the gross are searched for in the whole text, which also catches them under keys other
      // than amount.
      if (!pay) {
        EXPECT_EQ(text.find("eligible for overtime"), std::string::npos) << what;
        EXPECT_EQ(text.find(dues.dump()), std::string::npos) << what << " tells the dues";
        EXPECT_EQ(text.find(gross.dump()), std::string::npos) << what << " tells the pay run";
      }
    }
  }
  // The null check above runs only on rows that match its condition, so this proves that it ran at
  // least once.
  EXPECT_GT(withheld_rows, 0) << "no reader was shown a health row without its figure";
}

}  // namespace
}  // namespace tavoro::db
