// The owner policy through the engine's entry: the default a new book answers,
// the save rules (one table of policies and their answers), whose limits a
// member may change, and a stored policy that no longer reads.
#include "db/ai/owner_policy.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "db/entry/testing/dispatch_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;

// The same policy as kPolicyStoredDefault, with the keys in alphabetical order. It is parsed
// before use and is the starting point of the edits below, so a change here shifts every save
// case.
constexpr std::string_view kPolicyDefaultTree =
    R"({"defaultRole":{"allowedModes":["ask","auto","autonomous"],"modes":[)"
    R"({"amountThreshold":5000000,"autoClasses":[],"mode":"ask",)"
    R"("neverAutomaticBlocks":["payroll","payment_runs","etims"]},)"
    R"({"amountThreshold":5000000,"autoClasses":["Draft","Post"],"mode":"auto",)"
    R"("neverAutomaticBlocks":["payroll","payment_runs","etims"]},)"
    R"({"amountThreshold":5000000,"autoClasses":["Draft","Post","Setup","MoneyOut","Send",)"
    R"("Critical","Irreversible"],"mode":"autonomous",)"
    R"("neverAutomaticBlocks":["payroll","payment_runs","etims"]}],"role":"*"},"roles":[]})";

// Compared as raw text with the stored row, so the key order counts: role, allowedModes, modes,
// and within a mode: mode, autoClasses, amountThreshold, neverAutomaticBlocks.
constexpr std::string_view kPolicyStoredDefault =
    R"({"defaultRole":{"role":"*","allowedModes":["ask","auto","autonomous"],"modes":[)"
    R"({"mode":"ask","autoClasses":[],"amountThreshold":5000000,)"
    R"("neverAutomaticBlocks":["payroll","payment_runs","etims"]},)"
    R"({"mode":"auto","autoClasses":["Draft","Post"],"amountThreshold":5000000,)"
    R"("neverAutomaticBlocks":["payroll","payment_runs","etims"]},)"
    R"({"mode":"autonomous","autoClasses":["Draft","Post","Setup","MoneyOut","Send",)"
    R"("Critical","Irreversible"],"amountThreshold":5000000,)"
    R"("neverAutomaticBlocks":["payroll","payment_runs","etims"]}]},"roles":[]})";

// One answer for several faults: a mode list of the wrong length, allowed modes without ask or
// more than three, and a role name that is repeated or equals the default's label.
constexpr std::string_view kPolicyUniqueRoles =
    "INVALID_INPUT: Use unique roles, allow Ask, and configure each of the three modes once.";
// Differs from the answer above in that the count of modes is right but one of them is repeated.
constexpr std::string_view kPolicyEachModeOnce = "INVALID_INPUT: Configure each mode once.";
constexpr std::string_view kPolicyThreshold =
    "INVALID_INPUT: Use a non-negative amount threshold. Ask mode always requires confirmation.";
constexpr std::string_view kPolicyLength =
    "INVALID_INPUT: Enter a value within the allowed length.";
constexpr std::string_view kPolicyFields =
    "INVALID_INPUT: Check the fields, kind and valid dates. Amounts must be whole minor units "
    "greater than zero where required.";
constexpr std::string_view kPolicyOwnLimits =
    "NO_PERMISSION: Only the owner can change the AI limits for your role or the Owner.";

// Parses anew on each call, so a test can edit its tree without touching the one another case
// gets.
Json policy_default_tree() {
  return core::parse_json(kPolicyDefaultTree);
}

// The default role's entry under another name, as an element of `roles`.
Json policy_role_named(std::string_view name) {
  // The copy keeps the default's modes and allowed modes, so the named role starts with exactly
  // the limits it had without an entry of its own.
  Json role = policy_default_tree()["defaultRole"];
  role["role"] = name;
  return role;
}

class OwnerPolicyTest : public test_support::DispatchTest {
 public:
  // Folds success and failure into one text, which lets the table below hold "saved" and the error
  // answers in the same column.
  std::string save(const Json& policy) {
    const auto reply = run("aiPolicySave", {policy});
    return reply ? "saved" : reply.error().code + ": " + reply.error().message;
  }

  // Reads the row directly, past aiPolicy, because aiPolicy answers the default for a missing row
  // and could not show whether anything was written. A value that is not text also gives "(none)".
  std::string stored() {
    const auto value = query_scalar(db(), "SELECT value FROM meta WHERE key='ai.policy'");
    return value && std::holds_alternative<std::string>(*value) ? std::get<std::string>(*value)
                                                                : "(none)";
  }

  // The member stays signed in for all later calls of the test, until another sign-in replaces it
  // or session_actor is reset.
  void sign_in_as(std::string role, std::vector<std::string> grants) {
    core::Actor member = test_support::member_actor(std::move(grants));
    member.role = std::move(role);
    ctx->session_actor = std::move(member);
  }
};

TEST_F(OwnerPolicyTest, ANewBookAnswersTheDefaultAndSavingItUnchangedStoresIt) {
  EXPECT_EQ(ok("aiPolicy", {}).dump(), policy_default_tree().dump());
  EXPECT_EQ(stored(), "(none)") << "the default is not written to the book";
  EXPECT_EQ(ok("aiPolicySave", {policy_default_tree()}).dump(), policy_default_tree().dump());
  EXPECT_EQ(stored(), kPolicyStoredDefault) << "fields in record order, compact";
  // Exactly one audit row is expected: the reads before the save leave none under this action. The
  // empty role list comes back from json_extract as the text [].
  EXPECT_EQ(rows_text("SELECT action, json_extract(detail,'$.policy.roles') FROM audit_log "
                      "WHERE action='ai.policy.save'"),
            "ai.policy.save []");
  // This time the answer comes from the stored row, so it shows that writing and reading back lose
  // nothing.
  EXPECT_EQ(ok("aiPolicy", {}).dump(), policy_default_tree().dump());
}

TEST_F(OwnerPolicyTest, SaveRules) {
  using Edit = std::function<void(Json&)>;
  // The return type must be spelled as a reference: with a deduced type the lambda would return a
  // copy, and the edits would never reach the policy.
  auto modes = [](Json& policy) -> Json& { return policy["defaultRole"]["modes"]; };
  const Json ask = policy_default_tree()["defaultRole"]["modes"][0];
  const Json automatic = policy_default_tree()["defaultRole"]["modes"][1];
  const struct {
    std::string_view name;
    Edit edit;
    std::string_view answer;
  } kCases[] = {
      {"modes ask, ask, auto",
       [&](Json& p) {
         // Three entries satisfy the count, so what is left to refuse is the repeated ask.
         modes(p) = Json::array({ask, ask, automatic});
       },
       kPolicyEachModeOnce},
      {"only two modes",
       [&](Json& p) {
         modes(p) = Json::array({ask, automatic});
       },
       kPolicyUniqueRoles},
      {"allowed modes without ask",
       [](Json& p) {
         p["defaultRole"]["allowedModes"] = Json::array({"auto", "autonomous"});
       },
       kPolicyUniqueRoles},
      {"ask allowed twice",
       [](Json& p) {
         // A repeat among the allowed modes is accepted as long as ask is there, unlike a repeat
         // among the configured modes.
         p["defaultRole"]["allowedModes"] = Json::array({"ask", "ask"});
       },
       "saved"},
      {"four allowed modes",
       [](Json& p) {
         // Ask is present, so the length is what fails: three allowed modes pass in the default,
         // four do not.
         p["defaultRole"]["allowedModes"] = Json::array({"ask", "auto", "autonomous", "ask"});
       },
       kPolicyUniqueRoles},
      {"ask with a class", [&](Json& p) { modes(p)[0]["autoClasses"] = Json::array({"Draft"}); },
       kPolicyThreshold},
      {"auto with all eight classes, Look included",
       [&](Json& p) {
         modes(p)[1]["autoClasses"] = Json::array(
             {"Look", "Draft", "Post", "Setup", "MoneyOut", "Send", "Critical", "Irreversible"});
       },
       "saved"},
      {"nine classes, one repeated",
       [&](Json& p) {
         // Eight class names exist in the case above; the ninth element can only be a repeat, and
         // the list is refused where eight were saved.
         modes(p)[1]["autoClasses"] = Json::array({"Look", "Draft", "Post", "Setup", "MoneyOut",
                                                   "Send", "Critical", "Irreversible", "Draft"});
       },
       kPolicyThreshold},
      {"threshold 0", [&](Json& p) { modes(p)[2]["amountThreshold"] = 0; }, "saved"},
      {"threshold -1", [&](Json& p) { modes(p)[2]["amountThreshold"] = -1; }, kPolicyThreshold},
      {"Clerk and clerk are two roles",
       [](Json& p) {
         // Role names are compared with case, so these two do not collide, while the next case
         // repeats one spelling and does.
         p["roles"] = Json::array({policy_role_named("Clerk"), policy_role_named("clerk")});
       },
       "saved"},
      {"Clerk twice",
       [](Json& p) {
         p["roles"] = Json::array({policy_role_named("Clerk"), policy_role_named("Clerk")});
       },
       kPolicyUniqueRoles},
      {"a role named as the default's label",
       [](Json& p) { p["roles"] = Json::array({policy_role_named("*")}); }, kPolicyUniqueRoles},
      {"201 roles",
       [](Json& p) {
         // The names r0 to r200 are all different, so the uniqueness rule cannot be what refuses
         // them; 201 is one past the limit.
         for (int i = 0; i < 201; ++i)
           p["roles"].push_back(policy_role_named("r" + std::to_string(i)));
       },
       "TOO_LARGE: Configure at most 200 roles."},
      {"a blank role name", [](Json& p) { p["roles"] = Json::array({policy_role_named("  ")}); },
       kPolicyLength},
      {"a block name of 65 bytes",
       [&](Json& p) { modes(p)[1]["neverAutomaticBlocks"].push_back(std::string(65, 'b')); },
       kPolicyLength},
      {"a blank block name", [&](Json& p) { modes(p)[1]["neverAutomaticBlocks"].push_back(""); },
       kPolicyLength},
      {"an unknown field", [](Json& p) { p["extra"] = true; }, kPolicyFields},
      {"a missing field", [](Json& p) { p.erase("roles"); }, kPolicyFields},
      {"an unknown mode", [](Json& p) { p["defaultRole"]["allowedModes"][1] = "always"; },
       kPolicyFields},
      {"a mode as a one-key object, a record as its array of fields",
       [&](Json& p) {
         // The reader takes other spellings of the same data: a mode may be an object whose one
         // key is its name, with null as the value.
         modes(p)[0]["mode"] = Json{{"ask", nullptr}};
         // The elements stand in record order: mode auto, classes Draft, threshold 100, no blocks.
         // Reordering the record's fields would change what such an array means.
         modes(p)[1] = Json::array({"auto", Json::array({"Draft"}), 100, Json::array()});
       },
       "saved"},
  };
  // Each case edits a fresh default, but all save into one book, so a policy saved by one case is
  // the stored one when the next runs. The case name in the message tells which row failed.
  for (const auto& c : kCases) {
    Json policy = policy_default_tree();
    c.edit(policy);
    EXPECT_EQ(save(policy), c.answer) << c.name;
  }
}

TEST_F(OwnerPolicyTest, AMemberMayChangeOtherRolesButNotTheirOwnOrTheOwners) {
  // Clerk has no entry in the policy at this point, so the default role's limits apply to this
  // member.
  sign_in_as("Clerk", {"team.manage"});
  Json sales = policy_default_tree();
  sales["roles"] = Json::array({policy_role_named("Sales")});
  sales["roles"][0]["allowedModes"] = Json::array({"ask"});
  EXPECT_EQ(save(sales), "saved") << "Sales is neither Clerk nor Owner";

  // The edits below start from the policy just saved, so each save differs from the stored limits
  // in one respect and the answer can be put down to it.
  Json relabelled = sales;
  relabelled["defaultRole"]["role"] = "everyone";
  EXPECT_EQ(save(relabelled), "saved") << "the default's label limits nobody";

  Json wider = sales;
  // Raises the threshold of auto from 5000000 to 9000000. Neither Clerk nor Owner has an entry in
  // `roles`, so the change would reach both.
  wider["defaultRole"]["modes"][1]["amountThreshold"] = 9000000;
  EXPECT_EQ(save(wider), kPolicyOwnLimits) << "the default is the entry of both Clerk and Owner";

  Json own_entry = sales;
  // The check compares the limits that apply, not the text: Clerk moves from the default to an
  // equal copy of it, and nothing changes for them.
  own_entry["roles"].push_back(policy_role_named("Clerk"));
  EXPECT_EQ(save(own_entry), "saved") << "an element with the limits that applied before";
  // Element 1 is Clerk, after Sales. The edit only narrows Clerk's modes and is still refused: a
  // member may not tighten their own limits either.
  own_entry["roles"][1]["allowedModes"] = Json::array({"ask"});
  EXPECT_EQ(save(own_entry), kPolicyOwnLimits);

  sign_in_as("Clerk", {});
  // The method is called directly, not through run, so the refusal has to come from its own
  // permission check.
  const Json args[] = {sales};
  const auto refused = ai_policy_save_method(*ctx, args);
  // Must be an ASSERT: the next lines read error(), which a successful result does not have.
  ASSERT_FALSE(refused) << "team.manage is needed";
  EXPECT_EQ(refused.error().code + ": " + refused.error().message,
            "NO_PERMISSION: Your role cannot perform this action. Tell the user what permission "
            "is needed.");

  // With no session actor the caller counts as the device owner. The same policy that was refused
  // to Clerk is then saved.
  ctx->session_actor.reset();
  EXPECT_EQ(save(wider), "saved") << "the device owner changes everything";
}

// A member the team gave no role is not the owner: the default role's limits
// hold them, and the Owner's entry stays the owner's to change.
TEST_F(OwnerPolicyTest, AMemberWithoutARoleIsNotTheOwner) {
  core::Actor member = test_support::member_actor({"team.manage"});
  member.role.reset();
  ctx->session_actor = std::move(member);
  Json owner = policy_default_tree();
  owner["roles"] = Json::array({policy_role_named("Owner")});
  // The new entry differs from the default that held for Owner until now, so saving it would
  // change the Owner's limits.
  owner["roles"][0]["allowedModes"] = Json::array({"ask"});
  EXPECT_EQ(save(owner), kPolicyOwnLimits) << "the Owner's entry";
  Json wider = policy_default_tree();
  wider["defaultRole"]["modes"][1]["amountThreshold"] = 9000000;
  EXPECT_EQ(save(wider), kPolicyOwnLimits) << "the default role's entry holds them";
  // The default entry is untouched and Sales is someone else's role, so neither this member's
  // limits nor the Owner's move.
  Json sales = policy_default_tree();
  sales["roles"] = Json::array({policy_role_named("Sales")});
  sales["roles"][0]["allowedModes"] = Json::array({"ask"});
  EXPECT_EQ(save(sales), "saved");
  EXPECT_EQ(stored().find("\"role\":\"Owner\""), std::string::npos);
}

TEST_F(OwnerPolicyTest, OnlyAPersonSavesThePolicy) {
  // The actor holds team.manage, so a missing grant cannot explain the refusal; what differs is
  // that the request comes through the assistant.
  ctx->session_actor = test_support::actor_via(core::ActorVia::assistant(), {"team.manage"});
  const Json args[] = {policy_default_tree()};
  const auto reply = ai_policy_save_method(*ctx, args);
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error().code + ": " + reply.error().message,
            "AI_CEILING: Only a person can change assistant settings.");
  EXPECT_EQ(stored(), "(none)");
}

TEST_F(OwnerPolicyTest, ADamagedStoredPolicyFailsEveryReaderUntilOneIsSaved) {
  // Three kinds of damage: valid JSON with a field of the wrong type, text that is not JSON, and
  // an object that gives the same key twice.
  for (std::string_view damaged :
       {R"({"defaultRole":1,"roles":[]})", "not json", R"({"roles":[],"roles":[]})"}) {
    // Written straight into meta, since the save rules would not let such a value in. OR REPLACE
    // is needed from the second round on, when the key already exists.
    exec("INSERT OR REPLACE INTO meta(key,value) VALUES('ai.policy','" + std::string(damaged) +
         "')");
    EXPECT_EQ(refusal("aiPolicy", {}),
              "STORAGE_ERROR: Your books could not be read or saved. Check your storage and try "
              "again.")
        << damaged;
    // Only the code is compared: "STORAGE_ERROR:" is 14 characters long.
    EXPECT_EQ(refusal("aiMode", {}).substr(0, 14), "STORAGE_ERROR:") << damaged;
  }
  // The last damaged text is still stored here, so the save must succeed without being able to
  // read the old policy.
  EXPECT_EQ(save(policy_default_tree()), "saved") << "a damaged policy does not block the owner";
  EXPECT_EQ(ok("aiMode", {})["effective"], "auto");
}

}  // namespace
}  // namespace tavoro::db
