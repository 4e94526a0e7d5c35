// Planning requests, dimensions and approval policies against a real book
// through the entry: each operation's step, preview line and undo, the policy
// that a save replaces and those it names, and the refusals.
#include "db/ai/plan/enterprise_planner.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <variant>
#include <vector>

#include "changes/change_operation.hpp"
#include "changes/compact_text.hpp"
#include "changes/plan_record.hpp"
#include "db/entry/assistant_bindings.hpp"
#include "db/requests/testing/request_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;

// Sets the helpers over the shared request fixture: plan reads operations from JSON text and hands
// back a result, planned expects that result to succeed, and refused turns an error into text that
// a test can compare whole. The operations take the same path through read_change_operations as a
// change set does, so a malformed literal fails there, before the planner sees it.
class EnterprisePlannerTest : public test_support::RequestTest {
 public:
  // The base fixture is set up first, because set_module works on what it prepares. Dimensions are
  // switched on since the tests below plan branches and departments.
  void SetUp() override {
    RequestTest::SetUp();
    set_module("dimensions", true);
  }

  // The plan of the operations (a JSON array's text); with `preview` false
  // the draft the planner lays out, its steps not run.
  core::Result<changes::Plan> plan(const std::string& operations, bool preview = true) {
    // A literal that cannot be read marks the test failed and returns an error, so the empty
    // result is not dereferenced on the lines that follow.
    const auto read = changes::read_change_operations(core::parse_json(operations));
    EXPECT_TRUE(read) << operations;
    if (!read) return std::unexpected(core::fields_error());
    return preview ? plan_change_set(books(), assistant_planner_calls(), *read)
                   : draft_change_plan(books(), assistant_planner_calls(), *read);
  }

  // A failure yields an empty plan instead of ending the test. Readers of the result must cope
  // with that: the text helpers report the step count, and steps.at(0) throws where steps[0] would
  // be undefined.
  changes::Plan planned(const std::string& operations, bool preview = true) {
    auto made = plan(operations, preview);
    EXPECT_TRUE(made) << operations << ": " << made.error().code << " " << made.error().message;
    return made ? *made : changes::Plan{};
  }

  // Uses the draft, whose steps are not run, so the text shows what the planner itself refuses.
  // "planned" therefore means that the planner accepted the operation, not that the engine would.
  std::string refused(const std::string& operations) {
    const auto made = plan(operations, false);
    return made ? "planned" : made.error().code + ": " + made.error().message;
  }

  // The approvers argument is the text of a JSON array, and extra must begin with a comma because
  // it is pasted inside the policy object. For example, over "100" with approvers ["Owner"] gives
  // {"docKind":"bill","over":"100","approvers":["Owner"]}, and an extra of ,"allowSelf":true lands
  // just before the closing brace.
  static std::string policy_save(std::string_view over, std::string_view approvers,
                                 std::string_view extra = "") {
    return R"([{"op":"approval_policy.save","policy":{"docKind":"bill","over":")" +
           std::string(over) + R"(","approvers":)" + std::string(approvers) + std::string(extra) +
           "}}]";
  }
};

// The one step as "method args", args as compact JSON.
std::string enterprise_step_text(const changes::Plan& plan) {
  // A wrong count comes back as text, so the comparison in the test fails with the number of steps
  // in its message.
  if (plan.steps.size() != 1) return "steps: " + std::to_string(plan.steps.size());
  return plan.steps[0].method + " " + Json(plan.steps[0].args).dump();
}

// The one undo entry: Created:step:table:method, Restore:method args/guard or
// NotUndone:reason.
std::string enterprise_undo_text(const changes::Plan& plan) {
  if (plan.undo.size() != 1) return "undo entries: " + std::to_string(plan.undo.size());
  const auto& entry = plan.undo[0].entry;
  if (const auto* created = std::get_if<changes::Undo::Created>(&entry)) {
    return "Created:" + std::to_string(created->step) + ":" + created->table + ":" +
           created->method;
  }
  if (const auto* restore = std::get_if<changes::Undo::Restore>(&entry)) {
    return "Restore:" + restore->step.method + " " + Json(restore->step.args).dump() + "/" +
           restore->guard_method;
  }
  return "NotUndone:" + std::get<changes::Undo::NotUndone>(entry).reason;
}

// A missing before value prints as "-". Nothing separates one line from the next, so the result
// reads clearly for plans with a single preview line, as those in these tests have.
std::string enterprise_line_text(const changes::Plan& plan) {
  std::string text;
  for (const auto& line : plan.preview.lines) {
    text += line.label + " | " + line.before.value_or("-") + " | " + line.after;
  }
  return text;
}

// The first plan is a draft and checks the arguments exactly: "1200.50" becomes 120050 in minor
// units, "2.5" becomes a plain number, and fields the draft left out are written as null.
TEST_F(EnterprisePlannerTest, ARequestIsDraftedForTheSignedInPersonAndUndoneByCancelling) {
  const changes::Plan plan = planned(
      R"([{"op":"request.create","draft":{"kind":"purchase","lines":[{"description":"Toner",)"
      R"("quantity":"2.5","estimatedCost":"1200.50"}],"amount":"0",)"
      R"("dims":{"branchId":null,"departmentId":"d-1","projectId":null},"note":"For the office"}}])",
      false);
  EXPECT_EQ(enterprise_step_text(plan),
            R"(saveRequest [{"amount":0,"branchId":null,"categoryAccountId":null,)"
            R"("departmentId":"d-1","employeeId":null,"kind":"purchase","lines":[{)"
            R"("description":"Toner","estimatedCost":120050,"itemId":null,"quantity":2.5}],)"
            R"("neededBy":null,"note":"For the office","projectId":null,"returnBy":null}])");
  EXPECT_EQ(enterprise_undo_text(plan), "Created:0:requests:cancelRequest");
  EXPECT_EQ(enterprise_line_text(plan), "Create request | - | Draft owned by the signed-in person");
  EXPECT_TRUE(plan.preview.reversible);
  // This request is previewed, so its step does run; it needs a real account id, and the count
  // after it proves that no row stays behind.
  planned(R"([{"op":"request.create","draft":{"kind":"expense","lines":[],"amount":"50",)"
          R"("employeeId":"emp-1","categoryAccountId":")" +
          account("6200") + R"("}}])");
  EXPECT_EQ(count("SELECT COUNT(*) FROM requests"), 0) << "the preview ran and rolled back";

  // The cost is negative on purpose: the lists of 0 and 50 lines show that the planner lets it
  // through, while the quantity case at the end is refused by the planner itself.
  const std::string line = R"({"description":"x","quantity":"1","estimatedCost":"-5"})";
  // Builds a purchase of n equal lines, with a comma before each but the first. Fifty and
  // fifty-one sit on either side of the limit.
  auto lines = [&](int n) {
    std::string text = "[";
    for (int i = 0; i < n; ++i) text += (i ? "," : "") + line;
    return R"([{"op":"request.create","draft":{"kind":"purchase","lines":)" + text +
           R"(],"amount":"0"}}])";
  };
  EXPECT_EQ(refused(lines(0)), "planned") << "an empty list, its amount still required";
  EXPECT_EQ(refused(lines(50)), "planned") << "a negative cost is the engine's to refuse";
  EXPECT_EQ(refused(lines(51)), "TOO_LARGE: Use at most fifty request lines.");
  EXPECT_EQ(refused(R"([{"op":"request.create","draft":{"kind":"purchase","lines":[{)"
                    R"("description":"x","quantity":"-1","estimatedCost":"5"}],"amount":"0"}}])"),
            "INVALID_INPUT: The quantity cannot be negative.");
}

// The request is saved through the engine first because the preview runs the cancel step, which
// needs an existing id. The stored status "draft" appears as the before value of the preview line.
TEST_F(EnterprisePlannerTest, ACancelledRequestIsNotUndone) {
  const Json saved = ok("saveRequest", {expense_input(5000)});
  const std::string id = saved["id"].get<std::string>();
  const changes::Plan plan =
      planned(R"([{"op":"request.cancel","id":")" + id + R"(","reason":"No longer needed"}])");
  EXPECT_EQ(enterprise_step_text(plan), R"(cancelRequest [")" + id + R"(","No longer needed"])");
  EXPECT_EQ(enterprise_undo_text(plan),
            "NotUndone:Not undone: the cancelled request stays in the audit history. Create a new "
            "request if needed.");
  EXPECT_EQ(enterprise_line_text(plan),
            "Cancel request | draft | Cancelled with a recorded reason");
  EXPECT_FALSE(plan.preview.reversible);
  EXPECT_EQ(view(id)["status"], "draft") << "the preview rolled back";
  // Only the refusal of an unknown id is checked here, not its code or wording.
  EXPECT_NE(refused(R"([{"op":"request.cancel","id":"r-404","reason":"x"}])"), "planned");
}

TEST_F(EnterprisePlannerTest, ADimensionIsReadFirstAndUndoneByArchivingIt) {
  const changes::Plan plan =
      planned(R"([{"op":"dimension.create","kind":"branch","code":"NBO","name":"Nairobi"}])");
  // Asserted rather than expected, since the next line indexes pre[0].
  ASSERT_EQ(plan.pre.size(), 1U);
  EXPECT_EQ(plan.pre[0].method, "listDimensions");
  EXPECT_EQ(enterprise_step_text(plan),
            R"(saveDimension [{"code":"NBO","kind":"branch","name":"Nairobi"}])");
  // The new dimension has no id until step 0 has run, so the undo carries a reference to that
  // step's result. It saves the same fields again with archived set to true, guarded by the same
  // listDimensions read that precedes the step.
  EXPECT_EQ(
      enterprise_undo_text(plan),
      R"(Restore:saveDimension [{"archived":true,"code":"NBO","id":{"$result":0,)"
      R"("path":["id"]},"isDefault":false,"kind":"branch","name":"Nairobi"}]/listDimensions)");
  EXPECT_EQ(enterprise_line_text(plan), "Create dimension | - | Nairobi");
  EXPECT_TRUE(plan.preview.reversible);
}

TEST_F(EnterprisePlannerTest, APolicyAtTheSameKindBranchAndThresholdIsReplaced) {
  // Amounts are in minor units: 5'000'000 is the threshold that the text "50000.00" names. The
  // five policies saved here differ from one another in threshold, activity, branch or document
  // kind, so each later plan shows which of those differences count.
  const std::string same =
      policy("bill", 5'000'000, Json::array({test_support::role_step("Owner")}));
  const std::string higher =
      policy("bill", 10'000'000, Json::array({test_support::role_step("Owner")}));
  const std::string inactive = policy(
      "bill", 2'000'000, Json::array({test_support::role_step("Admin")}), Json{{"active", false}});
  policy("bill", 5'000'000, Json::array({test_support::role_step("Admin")}),
         Json{{"branchId", "b-1"}});
  policy("journal", 5'000'000, Json::array({test_support::role_step("Admin")}));
  // Listed before planning, so the undo can be compared with the complete stored row of the
  // replaced policy, not merely with its id.
  const Json listed = ok("listApprovalPolicies", {});
  Json same_listed;
  for (const Json& row : listed) {
    if (row["id"] == same) same_listed = row;
  }

  // Matches the first policy, so its id is reused. The one warning is for the 100,000 policy: the
  // replaced one, the inactive one, the one at b-1 and the journal one are not named.
  const changes::Plan replacing = planned(policy_save("50000.00", R"(["Approver","Owner"])"));
  const Json input = replacing.steps.at(0).args.at(0);
  EXPECT_EQ(input["id"], same);
  EXPECT_EQ(input["minAmount"], 5'000'000);
  EXPECT_EQ(input["steps"].dump(),
            R"([{"id":"Approver","kind":"role"},{"id":"Owner","kind":"role"}])");
  EXPECT_EQ(input["allowSelf"], true) << "nobody signed in";
  EXPECT_EQ(enterprise_line_text(replacing),
            "Save approval policy | Replaces the policy at this threshold | Bills over KES 50,000 "
            "need approval from an Approver, then the Owner.");
  EXPECT_EQ(
      enterprise_undo_text(replacing),
      "Restore:saveApprovalPolicy [" + changes::tree_text(same_listed) + "]/listApprovalPolicies");
  EXPECT_EQ(Json(replacing.preview.warnings).dump(),
            R"(["Another policy applies to this document kind: \")" + higher + R"(\""])");
  EXPECT_EQ(Json(replacing.preview.interpretation).dump(), R"(["Self-approval allowed"])");

  // No policy sits at 60,000, so the id is null and the undo deletes what the step creates instead
  // of restoring a row.
  const changes::Plan adding = planned(policy_save("60000.00", R"(["Approver"])"));
  EXPECT_EQ(adding.steps.at(0).args.at(0)["id"], nullptr);
  EXPECT_EQ(enterprise_undo_text(adding),
            R"(Restore:deleteApprovalPolicy [{"$result":0,"path":["id"]}]/listApprovalPolicies)");
  EXPECT_EQ(adding.preview.warnings.size(), 2U) << "both active bill policies without a branch";
  EXPECT_EQ(enterprise_line_text(adding),
            "Save approval policy | - | Bills over KES 60,000 need approval from an Approver.");

  const changes::Plan reviving = planned(policy_save("20000.00", R"(["Owner"])"), false);
  EXPECT_EQ(reviving.steps.at(0).args.at(0)["id"], inactive) << "inactive, still the one replaced";
  EXPECT_EQ(reviving.preview.warnings.size(), 2U) << "the inactive one never warns";

  // The two active bill policies without a branch draw no warning here, though they do when the
  // saved policy has no branch itself.
  const changes::Plan branch =
      planned(policy_save("50000.00", R"(["Owner"])", R"(,"branchId":"b-1")"), false);
  EXPECT_NE(branch.steps.at(0).args.at(0)["id"], same) << "a branch makes it another policy";
  EXPECT_TRUE(branch.preview.warnings.empty());
}

// Three cases: a signed-in member gets allowSelf false by default, a value given in the operation
// overrides that default, and the device owner gets true even when the assistant acts for them.
TEST_F(EnterprisePlannerTest, SelfApprovalFollowsWhoIsSignedInUnlessGiven) {
  books().session_actor =
      test_support::approver("m-1", "Admin", {"approvals.manage", "settings.edit"});
  changes::Plan member = planned(policy_save("50000.00", R"(["Owner"])"), false);
  EXPECT_EQ(member.steps.at(0).args.at(0)["allowSelf"], false);
  EXPECT_EQ(Json(member.preview.interpretation).dump(), R"(["Self-approval disabled"])");
  member = planned(policy_save("50000.00", R"(["Owner"])", R"(,"allowSelf":true)"), false);
  EXPECT_EQ(Json(member.preview.interpretation).dump(), R"(["Self-approval allowed"])");

  core::Actor owner_assistant = core::device_owner_actor();
  owner_assistant.via = core::ActorVia::assistant();
  books().session_actor = owner_assistant;
  const changes::Plan owner = planned(policy_save("50000.00", R"(["Owner"])"), false);
  EXPECT_EQ(owner.steps.at(0).args.at(0)["allowSelf"], true)
      << "the assistant acting for the device owner: still nobody signed in";
}

TEST_F(EnterprisePlannerTest, ApprovalStepsNumberOneToThree) {
  const std::string_view kSteps = "MISSING_VALUE: Choose between one and three approval steps.";
  // The count is checked against both ends, none and four. "A" to "D" name no role used elsewhere
  // here, yet the refusal is about the number of steps.
  EXPECT_EQ(refused(policy_save("100", "[]")), kSteps);
  EXPECT_EQ(refused(policy_save("100", R"(["A","B","C","D"])")), kSteps);
  // Three is the upper limit, and the steps keep the order in which the approvers were given.
  const changes::Plan three = planned(policy_save("100", R"(["Admin","Approver","Owner"])"), false);
  EXPECT_EQ(three.steps.at(0).args.at(0)["steps"].dump(),
            R"([{"id":"Admin","kind":"role"},{"id":"Approver","kind":"role"},)"
            R"({"id":"Owner","kind":"role"}])");
}

}  // namespace
}  // namespace tavoro::db
