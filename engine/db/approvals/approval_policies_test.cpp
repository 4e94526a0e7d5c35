// Approval policies through the engine entry: which policy holds a document,
// the checks and self-approval rules of saving, switching off, and the
// sentence that describes a policy.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "db/approvals/testing/approval_fixture.hpp"
#include "db/purchases/testing/purchase_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;
using test_support::approver;
using test_support::role_step;

// Has to match kPolicyInputMessage letter for letter behind its code. Four of the refused saves
// below expect it, so rewording that message means changing this text too.
constexpr std::string_view kPolicyRefusal =
    "INVALID_INPUT: Choose a document kind, a non-negative minimum and one to three approval "
    "steps";

class ApprovalPolicyTest : public test_support::ApprovalTest<test_support::PurchaseTest> {
 public:
  // The id of the policy approvalNeeded answers, or "none".
  std::string needed(std::string_view kind, std::int64_t amount, Json branch = nullptr) {
    // A missing branch goes out as an explicit JSON null in third place, not as a shorter argument
    // list.
    const Json policy = ok("approvalNeeded", {Json(kind), Json(amount), std::move(branch)});
    return policy.is_null() ? "none" : policy["id"].get<std::string>();
  }

  std::string rendered(Json policy) {
    const Json sentence = ok("renderApprovalPolicy", {std::move(policy)});
    // A reply that is not a string is dumped as JSON, so a failed comparison shows what came back
    // instead of throwing.
    return sentence.is_string() ? sentence.get<std::string>() : sentence.dump();
  }
};

// Saves competing policies, then asks which one holds a document. The amount must exceed a bill
// policy's minimum, the highest such minimum wins, and a branch's own policy wins a tie.
TEST_F(ApprovalPolicyTest, TheHighestMinimumBelowTheAmountHoldsTheDocument) {
  policy("bill", 0, {role_step("Owner")}, {{"id", "any-bill"}});
  policy("bill", 100'000, {role_step("Owner")}, {{"id", "big-bill"}});
  policy("bill", 100'000, {role_step("Owner")}, {{"id", "branch-bill"}, {"branchId", "b-1"}});
  policy("leave_request", 0, {{{"kind", "hr_group"}}}, {{"id", "leave"}});
  // The 10'000 asked for below is well over this minimum of 500, so only the inactive flag can
  // explain the answer "none".
  policy("journal", 500, {role_step("Owner")}, {{"id", "off"}, {"active", false}});
  struct Case {
    std::string_view kind;
    std::int64_t amount;
    Json branch;
    std::string policy;
  };
  // For a bill of 100'001 at b-1 all three bill policies qualify. The two with a minimum of
  // 100'000 beat any-bill, and branch-bill wins between them. At b-2 branch-bill drops out and
  // big-bill is left. A bill of 0 does not exceed even the minimum of 0, while a leave request of
  // 0 is held all the same.
  const std::vector<Case> cases = {
      {"bill", 100'000, nullptr, "any-bill"},  // equal to a minimum does not reach it
      {"bill", 100'001, nullptr, "big-bill"},
      {"bill", 100'001, "b-1", "branch-bill"},  // a branch policy first on equal minimum
      {"bill", 100'001, "b-2", "big-bill"},
      {"bill", 0, nullptr, "none"},            // a zero bill needs no approval
      {"leave_request", 0, nullptr, "leave"},  // a people document of zero does
      {"journal", 10'000, nullptr, "none"},    // switched off
      {"extension_activation", 0, nullptr, "extension-activation"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(needed(c.kind, c.amount, c.branch), c.policy) << c.kind << " " << c.amount;
  }
  // A negative amount is an error of its own, not an amount that no policy holds.
  EXPECT_EQ(refusal("approvalNeeded", {Json("bill"), Json(-1)}),
            "INVALID_INPUT: Amount cannot be negative");
  // The amount is left out altogether. Only the 13 letters of the code are compared, so the
  // wording after it may change freely.
  EXPECT_EQ(refusal("approvalNeeded", {Json("bill")}).substr(0, 13), "INVALID_INPUT");

  // With approvals off nothing needs approval but switching a feature on.
  set_module("approvals", false);
  // The same bill was held by big-bill a moment ago, so the module switch alone makes the
  // difference.
  EXPECT_EQ(needed("bill", 100'001), "none");
  set_module("approvals", true);
  // None of the policies saved above is for this kind; the answer carries one Owner step and lets
  // the requester approve.
  const Json fixed = ok("approvalNeeded", {Json("extension_activation"), Json(0)});
  EXPECT_EQ(fixed["steps"], Json::array({role_step("Owner")}));
  EXPECT_EQ(fixed["allowSelf"], true);
}

TEST_F(ApprovalPolicyTest, SavingChecksTheStepsAndTheSelfApprovalRules) {
  const Json owner = role_step("Owner");
  struct Case {
    std::string name;
    Json members;
    std::string refusal;
  };
  // Each case is meant to trip a single check while its other members stay acceptable, so the
  // expected sentence points at the check that refused it.
  const std::vector<Case> cases = {
      {"no step",
       {{"docKind", "bill"}, {"minAmount", 0}, {"steps", Json::array()}},
       std::string(kPolicyRefusal)},
      {"four steps",
       {{"docKind", "bill"}, {"minAmount", 0}, {"steps", {owner, owner, owner, owner}}},
       std::string(kPolicyRefusal)},
      {"negative minimum",
       {{"docKind", "bill"}, {"minAmount", -1}, {"steps", {owner}}},
       std::string(kPolicyRefusal)},
      {"unknown kind",
       {{"docKind", "x.tasks"}, {"minAmount", 0}, {"steps", {owner}}},
       std::string(kPolicyRefusal)},
      {"long role",
       {{"docKind", "bill"}, {"minAmount", 0}, {"steps", {role_step(std::string(129, 'r'))}}},
       "INVALID_INPUT: This text is too long. Shorten it and try again."},
      {"blank role",
       {{"docKind", "bill"}, {"minAmount", 0}, {"steps", {role_step("   ")}}},
       "INVALID_INPUT: Choose a role or person for each step"},
      {"blank branch",
       {{"docKind", "bill"}, {"minAmount", 0}, {"steps", {owner}}, {"branchId", " "}},
       "INVALID_INPUT: Choose a branch"},
      {"self-approval off alone",
       {{"docKind", "bill"}, {"minAmount", 0}, {"steps", {owner}}, {"allowSelf", false}},
       "INVALID_INPUT: A one-person business can't approve its own documents with "
       "self-approval off. Keep it on until your team joins."},
  };
  // Counted before and after rather than compared with zero, so the test holds whatever rows the
  // fixture starts with. An unchanged count shows that a refused save stores nothing.
  const std::string before = rows_text("SELECT COUNT(*) AS n FROM approval_policies");
  for (const Case& c : cases) {
    EXPECT_EQ(refusal("saveApprovalPolicy", {c.members}), c.refusal) << c.name;
  }
  EXPECT_EQ(rows_text("SELECT COUNT(*) AS n FROM approval_policies"), before);

  // Off and inactive is fine; alone, self-approval defaults on.
  const Json inactive = ok("saveApprovalPolicy", {Json{{"docKind", "bill"},
                                                       {"minAmount", 0},
                                                       {"steps", {{{"kind", "manager"}}}},
                                                       {"allowSelf", false},
                                                       {"active", false}}});
  // The step comes back with its kind alone; a manager step gains no role or person on the way
  // through.
  EXPECT_EQ(inactive["steps"], Json::array({{{"kind", "manager"}}}));
  EXPECT_EQ(ok("saveApprovalPolicy",
               {Json{{"docKind", "bill"}, {"minAmount", 0}, {"steps", {owner}}}})["allowSelf"],
            true);

  // On a team, self-approval defaults off and is refused for money documents.
  const core::Actor manager = approver("m-1", "Manager", {"approvals.manage"});
  const Json team_journal = {{"docKind", "journal"}, {"minAmount", 0}, {"steps", {owner}}};
  // Leaving allowSelf out gives false here, where the save just above without a member acting gave
  // true. The default depends on who the books belong to, not on the policy.
  const auto defaulted = as(manager, "saveApprovalPolicy", {team_journal});
  ASSERT_TRUE(defaulted) << defaulted.error().message;
  EXPECT_EQ((*defaulted)["allowSelf"], false);
  Json self = team_journal;
  self["allowSelf"] = true;
  EXPECT_EQ(code_of(as(manager, "saveApprovalPolicy", {self})),
            "INVALID_INPUT: On a team, payments, journals, requests and credit notes always need "
            "someone other than the person who made them.");
  // Only the kind changes and allowSelf stays true, yet the save passes. The team rule therefore
  // goes by kind, and a stock adjustment is not among those it refuses.
  self["docKind"] = "stock_adjustment";
  EXPECT_TRUE(as(manager, "saveApprovalPolicy", {self}));
}

// A save under an existing id overwrites that row, and deleting only makes it inactive, so the
// policy can still be listed afterwards.
TEST_F(ApprovalPolicyTest, ReplacingAndSwitchingOffKeepTheRow) {
  policy("bill", 5'000, {role_step("Owner")}, {{"id", "p-1"}});
  const Json replaced = ok("saveApprovalPolicy", {Json{{"id", "p-1"},
                                                       {"docKind", "purchase_order"},
                                                       {"minAmount", 7'000},
                                                       {"steps", {role_step("Buyer")}}}});
  EXPECT_EQ(replaced["docKind"], "purchase_order");
  EXPECT_EQ(ok("deleteApprovalPolicy", {Json("p-1")}), nullptr);
  // Deleting twice is accepted and answers null again; only an id that was never saved is refused.
  EXPECT_EQ(ok("deleteApprovalPolicy", {Json("p-1")}), nullptr);
  EXPECT_EQ(refusal("deleteApprovalPolicy", {Json("p-none")}), "INVALID_INPUT: Policy not found");
  const Json listed = ok("listApprovalPolicies", {});
  // One row shows that the second save replaced p-1 instead of adding to it, and that the deletes
  // did not remove it.
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0]["active"], false);
  EXPECT_EQ(listed[0]["minAmount"], 7'000);
  // Two saves and two deletes give four events. The repeated delete is audited although the policy
  // was already off, and the refused one for p-none leaves no event.
  EXPECT_EQ(rows_text("SELECT action AS a FROM audit_log WHERE action LIKE 'approval.policy%' "
                      "ORDER BY id"),
            "approval.policy_saved; approval.policy_saved; approval.policy_disabled; "
            "approval.policy_disabled");
}

// Renders policies that are passed in whole and not saved first. Amounts are in hundredths:
// 5'000'000 reads KES 50,000 without decimals, 123'456 reads KES 1,234.56, and a minimum of 0
// drops the amount phrase.
TEST_F(ApprovalPolicyTest, TheSentenceNamesKindAmountBranchAndSteps) {
  const auto policy_json = [](std::string_view kind, std::int64_t min, Json steps,
                              Json branch = nullptr) {
    return Json{{"id", "preview"}, {"docKind", kind},   {"minAmount", min}, {"branchId", branch},
                {"steps", steps},  {"allowSelf", true}, {"active", true}};
  };
  // The role "owner" is matched without regard to case and reads "the Owner". A step of kind
  // manager reads "the manager", whereas a role that happens to be called manager reads "a
  // manager" in the next case.
  EXPECT_EQ(
      rendered(policy_json("payment_run", 5'000'000, {role_step("owner"), {{"kind", "manager"}}})),
      "Payment runs over KES 50,000 need approval from the Owner, then the manager.");
  EXPECT_EQ(rendered(policy_json("bill", 123'456, {role_step("Accountant"), role_step("manager")},
                                 "b-1")),
            "Bills over KES 1,234.56 in branch b-1 need approval from an Accountant, then a "
            "manager.");
  // A person step for device-owner reads "the Owner", the same words as the Owner role, and not
  // the stored id.
  EXPECT_EQ(
      rendered(policy_json("leave_request", 0,
                           {{{"kind", "hr_group"}}, {{"kind", "person"}, {"id", "device-owner"}}})),
      "Leave requests need approval from HR, then the Owner.");
}

}  // namespace
}  // namespace tavoro::db
