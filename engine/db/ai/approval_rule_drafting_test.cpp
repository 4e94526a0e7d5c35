// Approval rules drafted from a person's words, through the entry on a KES
// book: the questions, rows, sentences and warnings of a table of drafts, the
// refusals, the stored rules a draft replaces or overlaps, and the two texts
// the warnings are built from.
#include "db/ai/approval_rule_drafting.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "db/approvals/testing/approval_fixture.hpp"
#include "db/books/testing/company_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;

// Requests go through the engine entry and come back as one line of text, so decoding, error
// codes, questions, rows and warnings are all compared by a single string. The helpers fix only
// the shape of the request; tests that need a branch, custom roles or extra messages edit the
// returned JSON.
class ApprovalRuleDraftingTest : public test_support::ApprovalTest<test_support::DispatchTest> {
 public:
  // The base set-up runs first because it provides the book that ctx points to. The company record
  // must follow, since drafting takes its currency from it and answers "No company" without one.
  void SetUp() override {
    ApprovalTest::SetUp();
    ASSERT_TRUE(set_meta_value(*ctx, kCompanyMetaKey, test_support::kDukaCompany));
  }

  // The request of a bill draft with the tiers ([[over, [approvers]], ...]
  // as JSON text) and the typed words.
  static Json bill_request(std::string_view tiers, std::string_view typed,
                           std::string_view kind = "bill") {
    // Tiers start as an empty array rather than being left out, so the tiers text "[]" tests a
    // list with no thresholds and not a missing field.
    Json draft{{"docKind", kind}, {"tiers", Json::array()}};
    for (const Json& tier : core::parse_json(tiers)) {
      // The threshold is copied as it stands, so a JSON null reaches the engine as a threshold the
      // person did not give.
      draft["tiers"].push_back(Json{{"over", tier[0]}, {"approvers", tier[1]}});
    }
    return Json{{"draft", draft}, {"typedMessages", Json::array({typed})}};
  }

  // "ask: <question> [warnings]" or "ready: <min>=<steps>; ... [warnings]",
  // warnings as CODE(message).
  std::string outcome(const Json& request) {
    const auto reply = run("aiApprovalRule", {request});
    // A refusal becomes "CODE: message", which lets the refusal table use the same helper as the
    // drafts that are answered.
    if (!reply) return reply.error().code + ": " + reply.error().message;
    std::string text = (*reply)["status"].get<std::string>() + ":";
    // The question is read only for "ask", because a ready reply carries null there and
    // get<std::string> throws on null.
    if ((*reply)["status"] == "ask") {
      text += " " + (*reply)["question"].get<std::string>();
    }
    for (const Json& row : (*reply)["policies"]) {
      // Amounts print in minor units and each step is followed by a comma, so KES 50,000 needing
      // an Approver reads "5000000=Approver,".
      text += " " + std::to_string(row["minAmount"].get<std::int64_t>()) + "=";
      for (const Json& step : row["steps"]) text += step["role"].get<std::string>() + ",";
    }
    for (const Json& warning : (*reply)["warnings"]) {
      text += " " + warning["code"].get<std::string>() + "(" +
              warning["message"].get<std::string>() + ")";
    }
    return text;
  }
};

// Each case sends draft thresholds in major units beside the words they must be found in. "50k"
// backs 50000 but not 60000, which turns into a question. A zero threshold needs words to back it
// too: "All payroll runs" does, plain "Payroll runs" does not. Rows come back by rising threshold
// whatever the order sent, and of two tiers at 50000 the later one, Owner, is kept.
TEST_F(ApprovalRuleDraftingTest, QuestionsRowsAndWarnings) {
  // The document kind stays "bill" in all cases, so questions speak of bills even where the typed
  // words mention payroll runs: the kind is taken from the draft.
  const struct {
    std::string_view tiers;
    std::string_view typed;
    std::string_view outcome;
  } kCases[] = {
      {R"([["500000",["Owner"]],["50000",["Approver"]]])",
       "Bills over 50k need an Approver, over 500k also the Owner",
       "ready: 5000000=Approver, 50000000=Owner, INCOMPLETE(Bills over KES 500,000 skip Approver "
       "that smaller ones need. Check this is intended.)"},
      {R"([["0",["Owner"]]])", "All payroll runs need the Owner", "ready: 0=Owner,"},
      {R"([["0",["Owner"]]])", "Payroll runs need the Owner",
       "ask: Which amount did you mean for bills? I could not find 0 in your message."},
      {R"([["0",["Owner"]]])", "The company pays its own way", "ready: 0=Owner,"},
      {R"([["60000",["Owner"]]])", "Bills over 50k need the Owner",
       "ask: Which amount did you mean for bills? I could not find 60,000 in your message."},
      {R"([["1250.50",["Owner"]]])", "Bills over KES 1,250.50", "ready: 125050=Owner,"},
      {R"([[null,["Owner"]]])", "Bills need the Owner",
       "ask: Above what amount should bills need approval?"},
      {R"([["  ",["Owner"]]])", "Bills need the Owner",
       "ask: Above what amount should bills need approval?"},
      {R"([["50000",[]]])", "Bills over 50,000", "ask: Who should approve bills over KES 50,000?"},
      {R"([["50000",["Admin","Approver","Owner","Accountant"]]])", "Bills over 50,000",
       "ask: Who should approve bills over KES 50,000?"},
      {R"([["50000",["Viewer"]],["60000",["Boss"]]])", "Bills over 50,000 and 60,000",
       "ask: There is no role called \"Boss\". Which role should approve? "
       "ROLE_CANNOT_APPROVE(The Viewer role cannot approve. Give it the approve permission or "
       "choose another role.)"},
      {R"([["50000",["Approver"]],["50000",["Owner"]]])", "Bills over 50,000",
       "ready: 5000000=Owner, OVERLAP(Two rules cover bills over KES 50,000; only the last one "
       "is kept.)"},
      {R"([["50000",[" approver ","Approver"]]])", "Bills over 50,000",
       "ready: 5000000=Approver, REPEATED_STEP(Approver appears twice in one rule; once is "
       "kept.)"},
  };
  for (const auto& c : kCases) {
    // The tiers and words are printed on failure because the cases have no names, and EXPECT lets
    // the remaining cases run after a mismatch.
    EXPECT_EQ(outcome(bill_request(c.tiers, c.typed)), c.outcome) << c.tiers << " / " << c.typed;
  }
}

TEST_F(ApprovalRuleDraftingTest, RolesAreBuiltInFirstThenTheBooksOwn) {
  // Both names are in lower case to show that matching ignores case and that the row carries the
  // role's own spelling, "Owner" and "Finance Lead".
  Json request = bill_request(R"([["50000",["owner","finance lead"]]])", "Bills over 50,000");
  // The custom "owner" cannot approve, yet it raises no warning because the built-in Owner is
  // matched first. "Finance Lead" has no built-in namesake, so its missing permission is reported
  // while the draft stays ready.
  request["customRoles"] = Json::array({Json{{"name", "owner"}, {"canApprove", false}},
                                        Json{{"name", "Finance Lead"}, {"canApprove", false}}});
  EXPECT_EQ(outcome(request),
            "ready: 5000000=Owner,Finance Lead, ROLE_CANNOT_APPROVE(The Finance Lead role cannot "
            "approve. Give it the approve permission or choose another role.)");
}

TEST_F(ApprovalRuleDraftingTest, ReadyAnswersCarrySentencesAndSelfApproval) {
  const Json reply =
      ok("aiApprovalRule",
         {bill_request(R"([["50000",["Approver","Owner"]]])", "Bills over 50k need approval")});
  // The drafted sentence leaves out self-approval even though the row allows it, unlike
  // approval_chain_sentence, which adds a sentence about it.
  EXPECT_EQ(reply["sentences"].dump(),
            R"(["Bills over KES 50,000 need approval from an Approver, then the Owner."])");
  // These drafts leave allowSelf out, so its value follows from who is in the session. With no
  // actor it is true.
  EXPECT_EQ(reply["policies"][0]["allowSelf"], true) << "nobody signed in";
  EXPECT_EQ(reply["policies"][0]["active"], true);
  EXPECT_EQ(reply["question"], nullptr);

  // Holding approvals.manage does not change the default: a signed-in member gets false when the
  // draft is silent.
  books().session_actor = test_support::approver("m-1", "Admin", {"approvals.manage"});
  const Json member =
      ok("aiApprovalRule", {bill_request(R"([["50000",["Owner"]]])", "Bills over 50k")});
  EXPECT_EQ(member["policies"][0]["allowSelf"], false) << "a signed-in person";

  // The actor keeps the device owner's identity and changes only the channel it acts through. The
  // default therefore depends on whose session it is, not on the assistant being the one that
  // calls.
  core::Actor owner_assistant = core::device_owner_actor();
  owner_assistant.via = core::ActorVia::assistant();
  books().session_actor = owner_assistant;
  const Json owner =
      ok("aiApprovalRule", {bill_request(R"([["50000",["Owner"]]])", "Bills over 50k")});
  EXPECT_EQ(owner["policies"][0]["allowSelf"], true) << "the assistant for the device owner";
}

TEST_F(ApprovalRuleDraftingTest, StoredRulesAreReplacedAtTheSameThresholdOrNamed) {
  // Stored amounts are minor units, so 10'000'000 is KES 100,000. This is the only active,
  // book-wide bill rule of the four.
  policy("bill", 10'000'000, Json::array({test_support::role_step("Accountant")}));
  // The next three rules each differ in one respect: inactive, tied to a branch, or for journals.
  // None may show up as replaced or overlapping, so a filter that was dropped would add a warning
  // below.
  policy("bill", 20'000'000, Json::array({test_support::role_step("Owner")}),
         Json{{"active", false}});
  policy("bill", 30'000'000, Json::array({test_support::role_step("Owner")}),
         Json{{"branchId", "b-1"}});
  policy("journal", 40'000'000, Json::array({test_support::role_step("Owner")}));

  // 100000 in major units equals the stored 10'000'000, so the rule is listed as replaced and no
  // overlap is reported for it.
  const Json same = ok("aiApprovalRule", {bill_request(R"([["100000",["Owner"]]])", "over 100k")});
  EXPECT_EQ(same["replaces"].size(), 1U);
  EXPECT_EQ(same["replaces"][0]["minAmount"], 10'000'000);
  EXPECT_TRUE(same["warnings"].empty()) << same["warnings"].dump();

  // A threshold of 50,000 misses the stored 100,000, so the stored rule would remain beside the
  // new one and is named in a warning. It is still the Accountant's, since the first draft wrote
  // nothing.
  Json other = bill_request(R"([["50000",["Owner"]]])", "over 50k");
  // Two copies of the Owner's row are sent as the existing rules. If they were used, the warning
  // would speak of the Owner instead of the Accountant.
  other["existing"] = Json::array({same["policies"][0], same["policies"][0]});
  EXPECT_EQ(outcome(other),
            "ready: 5000000=Owner, OVERLAP(An existing rule already covers bills over KES "
            "100,000: Bills over KES 100,000 need approval from an Accountant. People may approve "
            "their own bills.)")
      << "the caller's copy of the rules changes nothing";
}

TEST_F(ApprovalRuleDraftingTest, Refusals) {
  const std::string kFields =
      "INVALID_INPUT: Check the fields, kind and valid dates. Amounts must be whole minor units "
      "greater than zero where required.";
  const std::string kDecimal = "INVALID_INPUT: Use a decimal string within the allowed precision.";
  const std::string kTiers = "INVALID_INPUT: Give between 1 and 6 thresholds.";
  // One tier plus six copies makes seven, one above the limit of 6.
  Json seven = bill_request(R"([["1",["Owner"]]])", "over 1");
  for (int i = 0; i < 6; ++i) seven["draft"]["tiers"].push_back(seven["draft"]["tiers"][0]);
  // A branch of blanks is refused rather than read as no branch, which would widen the rule to the
  // whole book.
  Json blank_branch = bill_request(R"([["1",["Owner"]]])", "over 1");
  blank_branch["draft"]["branchId"] = " ";
  // One typed message plus twenty more makes 21, the smallest count this test expects to be
  // refused.
  Json many_messages = bill_request(R"([["1",["Owner"]]])", "over 1");
  for (int i = 0; i < 20; ++i) many_messages["typedMessages"].push_back("more");
  Json unknown = bill_request(R"([["1",["Owner"]]])", "over 1");
  unknown["draft"]["tiers"][0]["note"] = "x";
  // The order of checks shows in the last case: its draft still has seven tiers, but the missing
  // typedMessages is answered with the fields error, so the shape is settled before tiers are
  // counted. "-5" has its own answer because it is a well-formed decimal, unlike "50,000" or
  // "50.125".
  const struct {
    std::string_view name;
    Json request;
    std::string answer;
  } kCases[] = {
      {"seven tiers", seven, kTiers},
      {"no tiers", bill_request("[]", "over 1"), kTiers},
      {"a thousands comma", bill_request(R"([["50,000",["Owner"]]])", "over 50,000"), kDecimal},
      {"three decimals", bill_request(R"([["50.125",["Owner"]]])", "over 50.125"), kDecimal},
      {"a negative threshold", bill_request(R"([["-5",["Owner"]]])", "over -5"),
       "INVALID_INPUT: Thresholds cannot be negative."},
      {"leave requests", bill_request(R"([["1",["Owner"]]])", "over 1", "leave_request"),
       "INVALID_INPUT: Approval rules cover bills, purchase orders, payment runs, requests, "
       "payroll runs or journals."},
      {"a blank branch", blank_branch, "INVALID_INPUT: Enter a value within the allowed length."},
      {"21 messages", many_messages, "TOO_LARGE: Send fewer messages, rules or roles."},
      {"an unknown field of a tier", unknown, kFields},
      {"no typed messages", Json{{"draft", seven["draft"]}}, kFields},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(outcome(c.request), c.answer) << c.name;
  }
  // The company is removed only after the table, so the cases above run on a complete book.
  exec("DELETE FROM meta WHERE key='company'");
  EXPECT_EQ(outcome(bill_request(R"([["1",["Owner"]]])", "over 1")), "INVALID_INPUT: No company");
}

TEST_F(ApprovalRuleDraftingTest, ASavedReadyDraftIsOneProposedChangeAndAnAskingOneStoresNothing) {
  // The draft says 60000 and the words say 50k, so drafting has to ask and there is nothing to
  // propose.
  const Json asking{{"callId", "call-1"},
                    {"request", bill_request(R"([["60000",["Owner"]]])", "Bills over 50k")}};
  const Json asked = ok("aiApprovalRuleSave", {asking});
  EXPECT_EQ(asked["change"], nullptr);
  EXPECT_EQ(asked["rule"]["status"], "ask");
  EXPECT_EQ(count("SELECT COUNT(*) FROM ai_changesets"), 0);

  // Thresholds are sent highest first, while the operations expected below come lowest first,
  // following the drafted rows.
  const Json ready{
      {"callId", "call-2"},
      {"threadId", "t-1"},
      {"request",
       bill_request(R"([["500000",["Owner"]],["50000",["Approver","Owner"]]])",
                    "Bills over 50k need an Approver and the Owner, over 500k the Owner")}};
  const Json saved = ok("aiApprovalRuleSave", {ready});
  EXPECT_EQ(saved["rule"]["status"], "ready");
  const Json& change = saved["change"];
  EXPECT_EQ(change["status"], "proposed");
  EXPECT_EQ(change["request"]["title"], "Save approval rules");
  EXPECT_EQ(change["request"]["threadId"], "t-1");
  // The amount goes from minor units back to decimal text, 5000000 to "50000.00". Comparing the
  // dump also fixes the order of operations and the absence of extra fields.
  EXPECT_EQ(change["request"]["operations"].dump(),
            R"([{"op":"approval_policy.save","policy":{"allowSelf":true,"approvers":["Approver",)"
            R"("Owner"],"branchId":null,"docKind":"bill","over":"50000.00"}},{"op":)"
            R"("approval_policy.save","policy":{"allowSelf":true,"approvers":["Owner"],)"
            R"("branchId":null,"docKind":"bill","over":"500000.00"}}])");
  EXPECT_EQ(count("SELECT COUNT(*) FROM approval_policies"), 0) << "saved only once applied";
  // Sending the same callId again returns the first proposal, so a repeated call cannot leave two
  // changes to apply.
  EXPECT_EQ(ok("aiApprovalRuleSave", {ready})["change"]["id"], change["id"])
      << "one proposal per call";
  EXPECT_EQ(count("SELECT COUNT(*) FROM ai_changesets"), 1);

  // Applying passes back the preview hash of the proposal together with "tap", the person's own
  // approval.
  const Json applied = ok("aiChangeApply", {change["id"], change["previewHash"], Json("tap")});
  EXPECT_EQ(applied["code"], nullptr) << applied.dump();
  // Once applied, "50000.00" is stored as 5000000 minor units and each approver name has become a
  // role step, in the drafted order.
  EXPECT_EQ(rows_text("SELECT min_amount, steps FROM approval_policies ORDER BY min_amount"),
            R"(5000000 [{"kind":"role","id":"Approver"},{"kind":"role","id":"Owner"}]; )"
            R"(50000000 [{"kind":"role","id":"Owner"}])");
}

TEST(ApprovalRuleTexts, AmountsAndChainSentences) {
  EXPECT_EQ(format_rule_amount(0), "0");
  EXPECT_EQ(format_rule_amount(125'000'000), "1,250,000");
  EXPECT_EQ(format_rule_amount(125'050), "1,250.50");
  // Five minor units must keep their leading zero: 125'005 is 1,250.05, not 1,250.5.
  EXPECT_EQ(format_rule_amount(125'005), "1,250.05");
  // The sign is dropped, so -99'900 reads 999; a caller that can hold negative amounts has to show
  // the sign itself.
  EXPECT_EQ(format_rule_amount(-99'900), "999");
  const AiApprovalPolicyRow bill{"bill", 5'000'000, std::nullopt, {{"Approver"}, {"Owner"}},
                                 true,   true};
  EXPECT_EQ(approval_chain_sentence(bill, "KES"),
            "Bills over KES 50,000 need approval from an Approver, then the Owner. People may "
            "approve their own bills.");
  // A zero threshold reads "All purchase orders" instead of "over KES 0", and allow_self false
  // adds no sentence. A step that is not a built-in role, such as "person m-1", is worded as
  // "someone with the ... role".
  const AiApprovalPolicyRow orders{"purchase_order",         0,     "b-1",
                                   {{"person m-1"}, {"HR"}}, false, true};
  EXPECT_EQ(approval_chain_sentence(orders, "KES"),
            "All purchase orders in branch b-1 need approval from someone with the person m-1 "
            "role, then someone with the HR role.");
}

}  // namespace
}  // namespace tavoro::db
