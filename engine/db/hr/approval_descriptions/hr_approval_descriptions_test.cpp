// The lines approvers read of people documents, on a Kenyan book whose today is
// Friday 1 March 2024, and the approvals waiting on a person by name: what each
// reader sees of a sick leave request, each kind's line, who a step waits on,
// and deciding from one's own space.
#include "db/hr/approval_descriptions/hr_approval_descriptions.hpp"

#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "db/approvals/testing/approval_fixture.hpp"
#include "db/hr/testing/hr_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;
using test_support::approver;

// Wanjiru (m-1) asks; Otieno (m-7) decides the first step and Achieng (m-8),
// who left at the end of February, the second.
class HrApprovalDescriptionsTest : public test_support::ApprovalTest<test_support::HrTest> {
 public:
  void SetUp() override {
    ApprovalTest::SetUp();
    for (const std::string_view id : {"hr", "leave", "attendance"}) set_module(id, true);
    exec(
        "INSERT INTO leave_types(id,name,unit,entitlement_milli,accrual,pay_tiers_json,"
        "requires_document,health_class,archived) VALUES"
        "('sick','Sick leave','working_days',30000,'upfront','[]',0,1,0),"
        "('annual','Annual leave','working_days',21000,'upfront','[]',0,0,0)");
    hire("e-1", "Wanjiru", "m-1");
    hire("e-7", "Otieno", "m-7");
    hire("e-8", "Achieng", "m-8");
    record_event("e-8", EventKind::Exit, "2024-02-29", R"({"reason":"resignation"})");
    exec("DELETE FROM approval_policies");
    policy("leave_request", 0,
           Json::array({{{"kind", "person"}, {"id", "m-7"}}, {{"kind", "person"}, {"id", "m-8"}}}),
           {{"allowSelf", true}});
  }

  void hire(std::string_view id, std::string name, std::string_view user) {
    put(id, test_support::person(std::move(name), "2023-01-01"));
    record_event(id, EventKind::Hire, "2023-01-01");
    exec("UPDATE employees SET user_id='" + std::string(user) + "' WHERE id='" + std::string(id) +
         "'");
  }

  static core::Actor member(std::string_view id, std::vector<std::string> grants = {}) {
    return approver(std::string(id), "Staff", std::move(grants));
  }

  // One day of leave.
  std::string request_leave(std::string_view user, std::string_view type,
                            std::string_view day = "2024-03-11") {
    const Json input = {{"typeId", type},          {"startDate", day},
                        {"endDate", day},          {"halfStart", false},
                        {"halfEnd", false},        {"reason", "Unwell"},
                        {"attachmentId", nullptr}, {"expectedReturnDate", nullptr},
                        {"overrideNote", nullptr}};
    const auto reply = as(member(user), "requestLeave", {input});
    EXPECT_TRUE(reply) << reply.error().message;
    return reply ? (*reply)["id"].get<std::string>() : std::string();
  }

  // The line, "none", or "<CODE>: <message>".
  std::string line(std::string_view kind, std::string_view id, bool assigned = false) {
    const auto described = describe_hr_approval(books(), kind, id, assigned);
    if (!described) return described.error().code + ": " + described.error().message;
    return described->value_or("none");
  }
};

TEST_F(HrApprovalDescriptionsTest, ASickLeaveRequestNamesItsTypeOnlyToThoseWhoMaySeeIt) {
  const std::string sick = request_leave("m-1", "sick");
  const std::string annual = request_leave("m-1", "annual", "2024-03-18");
  struct Case {
    const char* reader;
    std::optional<core::Actor> actor;
    std::string method;
    std::string field;
    std::string expected;  // the sick request's line, then the annual one's
  };
  const std::vector<std::string> approving = {"approvals.approve", "hr.view"};
  const std::vector<std::string> sensitive = {"approvals.approve", "hr.view", "hr.sensitive"};
  const std::vector<Case> cases = {
      {"the desktop owner", std::nullopt, "approvalInboxRows", "title",
       "Sick leave | Annual leave"},
      {"a member without hr.sensitive", member("m-7", approving), "approvalInboxRows", "title",
       "Leave | Annual leave"},
      {"the same in the state list", member("m-7", approving), "approvalInbox", "label",
       "Leave | Annual leave"},
      {"a member with hr.sensitive", member("m-7", sensitive), "approvalInboxRows", "title",
       "Sick leave | Annual leave"},
      {"the approver named on the step, without any grant", member("m-7"), "myApprovals", "label",
       "Sick leave, certificate attached: no | Annual leave, certificate attached: no"},
  };
  for (const Case& c : cases) {
    const auto reply = as(c.actor, c.method, {});
    ASSERT_TRUE(reply) << c.reader << ": " << reply.error().message;
    std::map<std::string, std::string> lines;
    for (const Json& item : *reply) lines[item["docId"]] = item[c.field].get<std::string>();
    EXPECT_EQ(lines[sick] + " | " + lines[annual], c.expected) << c.reader;
  }
}

TEST_F(HrApprovalDescriptionsTest, EachPeopleKindReadsAsItsLineAndOtherKindsHaveNone) {
  exec(
      "INSERT INTO employee_changes(id,employee_id,kind,effective_date,data_json,amount,status,"
      "requester_id,created_at) VALUES"
      "('c-pay','e-1','pay','2024-04-01','{}',5000000,'pending','m-1','2024-03-01'),"
      "('c-job','e-1','job','2024-04-01','{}',0,'pending','m-1','2024-03-01'),"
      "('c-transfer','e-1','transfer','2024-04-01','{}',0,'pending','m-1','2024-03-01'),"
      "('c-contract','e-1','contract','2024-04-01','{}',0,'pending','m-1','2024-03-01')");
  const auto shift = [&](std::string_view id, std::string_view date, int start) {
    ASSERT_TRUE(sql_execute(
        db(),
        "INSERT INTO shifts(id,employee_id,date,start_minute,end_minute,break_minutes,overnight,"
        "label,colour,note,status,created_by,created_at,updated_by,updated_at) "
        "VALUES(?,'e-1',?,?,1200,0,0,'','slate','','active','m-9',?,'m-9',?)",
        {std::string(id), std::string(date), std::int64_t{start},
         std::string(test_support::kFixedNow), std::string(test_support::kFixedNow)}));
  };
  shift("s-early", "2024-03-05", 450);
  shift("s-midnight", "2024-03-06", 5);
  exec(
      "INSERT INTO shift_swaps(id,kind,shift_id,requester_employee_id,colleague_employee_id,"
      "requester_user_id,status,created_at,updated_at) VALUES"
      "('w-1','give_away','s-early','e-1','e-7','m-1','pending_approval','x','x'),"
      "('w-2','give_away','s-midnight','e-1','e-7','m-1','pending_approval','x','x');"
      "INSERT INTO job_openings(id,title,description,headcount,employment_type,status,"
      "created_by,created_at) VALUES('o-1','Cashier','',1,'casual','pending','m-1','x'),"
      "('o-3','Rider','',3,'casual','pending','m-1','x')");
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"employee_change c-pay", "Pay change for Wanjiru"},
      {"employee_change c-job", "Job change for Wanjiru"},
      {"employee_change c-transfer", "Transfer for Wanjiru"},
      {"employee_change c-contract", "Contract change for Wanjiru"},
      {"employee_change c-gone", "none"},
      {"shift_swap w-1", "Shift swap: Wanjiru to Otieno, 2024-03-05 07:30"},
      {"shift_swap w-2", "Shift swap: Wanjiru to Otieno, 2024-03-06 00:05"},
      {"job_opening o-1", "Opening: Cashier (1 place)"},
      {"job_opening o-3", "Opening: Rider (3 places)"},
      {"overtime any", "Overtime"},
      {"exit any", "Exit"},
      {"leave_request l-gone", "none"},
      {"bill any", "none"},
  };
  for (const auto& [document, expected] : cases) {
    const std::size_t space = document.find(' ');
    EXPECT_EQ(line(document.substr(0, space), document.substr(space + 1)), expected) << document;
  }
}

TEST_F(HrApprovalDescriptionsTest, ASwapPartyWithoutANameReadsAsEmpty) {
  RotaLookups context;
  context.names = {{"e-1", "Wanjiru"}};
  StoredShiftSwap swap;
  swap.requester_employee_id = "e-1";
  swap.colleague_employee_id = "e-404";
  EXPECT_EQ(swap_person_name(context, swap, "requester_employee_id"), "Wanjiru");
  EXPECT_EQ(swap_person_name(context, swap, "colleague_employee_id"), "");
}

TEST(ApprovalWaitsOnPerson, OnlyAPendingStepNamingThePersonWhoDidNotAskWaitsOnThem) {
  ApprovalPolicy policy;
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
    void (*change)(ApprovalState&);
    std::string person;
    bool expected;
  };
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
    ApprovalState state = waiting;
    c.change(state);
    EXPECT_EQ(approval_waits_on_person(state, c.person), c.expected) << c.what;
  }
}

TEST_F(HrApprovalDescriptionsTest, APersonDecidesFromTheirOwnSpaceOnlyWhatWaitsOnThem) {
  const std::string theirs = request_leave("m-1", "annual");
  const std::string own = request_leave("m-7", "annual");
  const auto listed = [&](std::string_view user) {
    const auto reply = as(member(user), "myApprovals", {});
    std::string ids;
    for (const Json& item : reply ? *reply : Json::array()) {
      ids += (item["docId"] == theirs ? "theirs" : item["docId"] == own ? "own" : "other");
      ids += " ";
    }
    return reply ? ids : code_of(reply);
  };
  EXPECT_EQ(listed("m-7"), "theirs ") << "the person's own request never waits on them";
  EXPECT_EQ(listed("m-8"), "") << "the second step is not reached yet";
  EXPECT_EQ(code_of(as(member("m-7"), "myApprovals", {Json("extra")})),
            "INVALID_INPUT: Unexpected self-service arguments");

  struct Call {
    std::string user;
    std::vector<Json> args;
    std::string outcome;
  };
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
    EXPECT_EQ(code_of(as(member(call.user), "decideMyApproval", call.args)), call.outcome)
        << call.user << " " << Json(call.args).dump();
  }
  EXPECT_EQ(listed("m-8"), "theirs ") << "a leaver still sees what waits on them";
  EXPECT_EQ(rows_text("SELECT actor_id||' '||status||' '||step AS r FROM approvals"),
            "m-7 approved 1");
}

TEST_F(HrApprovalDescriptionsTest, TheDecisionAnswersTheStateWithTheApproversLine) {
  const std::string sick = request_leave("m-1", "sick");
  const auto decided = as(member("m-7"), "decideMyApproval",
                          {Json("leave_request"), Json(sick), Json(true), Json("Get well")});
  ASSERT_TRUE(decided) << decided.error().message;
  EXPECT_EQ((*decided)["label"], "Sick leave, certificate attached: no");
  EXPECT_EQ((*decided)["status"], "pending_approval");
  EXPECT_EQ((*decided)["step"], 1);
}

}  // namespace
}  // namespace tavoro::db
