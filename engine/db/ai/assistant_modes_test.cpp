// Each person's mode and preferences through the engine's entry: the defaults,
// the effective mode per role under a policy, which modes a save may select,
// the auto-apply kinds, and that a save through the assistant is refused.
#include "db/ai/assistant_modes.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "db/entry/testing/dispatch_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;

// Written as "CODE: message", the form save_mode and save_prefs give a refusal, so one comparison
// covers both the code and the text.
constexpr std::string_view kModesRoleRefused =
    "NO_PERMISSION: Your role cannot select this assistant mode. Ask an owner to change the AI "
    "policy.";
constexpr std::string_view kModesKindRefused =
    "INVALID_INPUT: Only draft and posting kinds can be enabled for auto-apply.";

// The helpers turn replies and refusals into short strings, so a test can compare a whole outcome
// in one line.
class AssistantModesTest : public test_support::DispatchTest {
 public:
  void SetUp() override {
    DispatchTest::SetUp();
    // Clerks may only ask; Sales may ask or go automatic; everyone else keeps
    // the default's three modes.
    Json policy = ok("aiPolicy", {});
    // Each role entry starts as a copy of the default one, so only its name and allowed modes
    // differ from it.
    Json clerk = policy["defaultRole"];
    clerk["role"] = "Clerk";
    clerk["allowedModes"] = Json::array({"ask"});
    Json sales = clerk;
    sales["role"] = "Sales";
    sales["allowedModes"] = Json::array({"ask", "auto"});
    policy["roles"] = Json::array({clerk, sales});
    ok("aiPolicySave", {policy});
  }

  // The id decides which preferences row is used and the role decides which policy entry applies;
  // no role at all falls to the default entry.
  void sign_in_as(std::string id, std::optional<std::string> role) {
    core::Actor member = test_support::member_actor({});
    member.id = std::move(id);
    member.role = std::move(role);
    ctx->session_actor = std::move(member);
  }

  // "selected/effective [allowed modes]".
  std::string mode_state() {
    const Json state = ok("aiMode", {});
    return state["selected"].get<std::string>() + "/" + state["effective"].get<std::string>() +
           " " + state["allowedModes"].dump();
  }

  // Drops the mode state in the reply; tests that need it call mode_state() afterwards.
  std::string save_mode(std::string_view mode) {
    const auto reply = run("aiModeSave", {Json(mode)});
    return reply ? "saved" : reply.error().code + ": " + reply.error().message;
  }

  // Takes raw JSON text, so a test can leave out fields, add unknown ones or use the array form.
  std::string save_prefs(std::string_view prefs) {
    const auto reply = run("aiPrefsSave", {core::parse_json(prefs)});
    return reply ? reply->dump() : reply.error().code + ": " + reply.error().message;
  }
};

TEST_F(AssistantModesTest, DefaultsAndTheEffectiveModeOfEachRole) {
  EXPECT_EQ(ok("aiPrefs", {}).dump(),
            R"({"autoApply":[],"mode":"auto","noticeSeen":false,"shareNames":false})");
  EXPECT_EQ(mode_state(), R"(auto/auto ["ask","auto","autonomous"])") << "the device owner";
  // Role names match by exact case: "clerk" is not "Clerk" and gets the default's three modes.
  // Clerk shows the two modes apart, with "auto" still selected and "ask" in effect.
  const struct {
    std::optional<std::string> role;
    std::string_view state;
  } kRoles[] = {
      {"Clerk", R"(auto/ask ["ask"])"},
      {"Sales", R"(auto/auto ["ask","auto"])"},
      {"clerk", R"(auto/auto ["ask","auto","autonomous"])"},
      {std::nullopt, R"(auto/auto ["ask","auto","autonomous"])"},
  };
  for (const auto& c : kRoles) {
    sign_in_as("m-" + c.role.value_or("none"), c.role);
    EXPECT_EQ(mode_state(), c.state) << c.role.value_or("(no role)");
  }
  sign_in_as("m-clerk", "Clerk");
  EXPECT_EQ(ok("aiMode", {})["policy"]["role"], "Clerk") << "the entry itself";
}

// The order of the saves matters, since each one is measured against the mode the last successful
// save left. A refused save leaves the stored mode as it was.
TEST_F(AssistantModesTest, ASaveMaySelectOnlyWhatTheRoleAllowsExceptAskAndTheStoredMode) {
  sign_in_as("m-clerk", "Clerk");
  // There is no row yet, so the default "auto" stands as the stored mode and Clerk may save it
  // though the role allows only "ask".
  EXPECT_EQ(save_mode("auto"), "saved") << "the stored mode already is auto";
  EXPECT_EQ(save_mode("autonomous"), kModesRoleRefused);
  EXPECT_EQ(save_mode("ask"), "saved");
  EXPECT_EQ(mode_state(), R"(ask/ask ["ask"])");
  EXPECT_EQ(save_mode("auto"), kModesRoleRefused) << "now a change of mode";
  EXPECT_EQ(save_prefs(R"({"autoApply":[],"noticeSeen":true,"shareNames":false})"),
            kModesRoleRefused)
      << "a left-out mode is auto, a change from ask";

  // A new id has no row and starts from "auto" again, whatever m-clerk has stored.
  sign_in_as("m-sales", "Sales");
  EXPECT_EQ(save_mode("autonomous"), kModesRoleRefused);
  EXPECT_EQ(
      save_prefs(R"({"autoApply":["invoice","bill"],"noticeSeen":true,"shareNames":true})"),
      R"({"autoApply":["invoice","bill"],"mode":"auto","noticeSeen":true,"shareNames":true})");
  EXPECT_EQ(save_mode("ask"), "saved");
  EXPECT_EQ(ok("aiPrefs", {}).dump(),
            R"({"autoApply":["invoice","bill"],"mode":"ask","noticeSeen":true,"shareNames":true})")
      << "a mode save keeps the rest as stored";
  // Reads the row itself, to show that the kept fields are in the stored text and not only in the
  // reply.
  EXPECT_EQ(rows_text("SELECT prefs FROM ai_prefs WHERE user_id='m-sales'"),
            R"({"autoApply":["invoice","bill"],"mode":"ask","noticeSeen":true,"shareNames":true})");

  ctx->session_actor.reset();
  EXPECT_EQ(mode_state(), R"(auto/auto ["ask","auto","autonomous"])")
      << "each person keeps their own row";
}

// No mode is given in the table's cases and "auto" is stored by default, so the role check stays
// out of the way and each answer comes from the kinds alone.
TEST_F(AssistantModesTest, AutoApplyKindsAndArguments) {
  std::string many = "[";
  // Builds 51 entries, one over the limit. "budget" alone is refused as a kind, so the TOO_LARGE
  // answer also shows that the count is checked before the kinds.
  for (int i = 0; i < 51; ++i) many += std::string(i ? "," : "") + "\"budget\"";
  many += "]";
  // The list of "approval_policy" and "invoice" shows that a good kind does not carry a bad one
  // through. The last case holds kinds that must all pass together.
  const struct {
    std::string auto_apply;
    std::string_view answer;
  } kCases[] = {
      {R"(["budget"])", kModesKindRefused},
      {R"(["payroll_file"])", kModesKindRefused},
      {R"(["invoice.create"])", kModesKindRefused},
      {R"(["approval_policy","invoice"])", kModesKindRefused},
      {many, "TOO_LARGE: Choose fewer auto-apply kinds."},
      {R"([" "])", "INVALID_INPUT: Enter a value within the allowed length."},
      {R"(["asset","payment_run","stock","journal","payment","purchase_order","request",)"
       R"("categorise","transaction","quote","contact"])",
       "ok"},
  };
  for (const auto& c : kCases) {
    const std::string answer = save_prefs(R"({"autoApply":)" + c.auto_apply +
                                          R"(,"noticeSeen":false,"shareNames":false})");
    // A successful save answers with a JSON object and a refusal starts with its code, so the
    // first character tells them apart.
    EXPECT_EQ(answer.starts_with("{") ? "ok" : answer, c.answer) << c.auto_apply;
  }
  // A missing field, an unknown field and an unknown mode word all get this one message.
  const std::string_view kModesFields =
      "INVALID_INPUT: Check the fields, kind and valid dates. Amounts must be whole minor units "
      "greater than zero where required.";
  EXPECT_EQ(save_prefs(R"({"autoApply":[],"noticeSeen":false})"), kModesFields);
  EXPECT_EQ(save_prefs(R"({"autoApply":[],"noticeSeen":false,"shareNames":false,"x":1})"),
            kModesFields);
  // "autonomous" is a real change of mode here, and passes because the device owner has the
  // default's three modes.
  EXPECT_EQ(save_prefs(R"([[],{"autonomous":null},false,false])").substr(0, 1), "{")
      << "the array form and a mode as a one-key object";
  EXPECT_EQ(save_mode("sometimes"), kModesFields);
}

// Calls the functions directly, so the refusal has to come from them and not from the dispatch in
// front. The defaults equal what is stored, so the comparison of modes alone would let this save
// through.
TEST_F(AssistantModesTest, SavesThroughTheAssistantAreRefusedEvenWhenNothingChanges) {
  ctx->session_actor = test_support::actor_via(core::ActorVia::assistant());
  const AiPrefs defaults{.auto_apply = {}, .mode = AiMode::Auto};
  const auto saved = save_ai_mode(*ctx, defaults);
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().code + ": " + saved.error().message,
            "AI_CEILING: Only a person can change assistant settings.");
  const Json mode[] = {Json("auto")};
  // Refused before its transaction opens, while save_ai_mode is refused within one.
  EXPECT_EQ(ai_mode_save_method(*ctx, mode).error().code, "AI_CEILING");
  // Neither refused save may leave a row behind.
  EXPECT_EQ(count("SELECT COUNT(*) FROM ai_prefs"), 0);
}

TEST_F(AssistantModesTest, DamagedStoredPreferencesAreAStorageError) {
  // Valid JSON, but noticeSeen and shareNames are missing, so it fails as a record and not as a
  // document.
  exec(R"(INSERT INTO ai_prefs(user_id,prefs) VALUES('device-owner','{"autoApply":[]}'))");
  EXPECT_EQ(refusal("aiPrefs", {}).substr(0, 14), "STORAGE_ERROR:");
  // Kept as a number it is no text cell; kept as the text 7 it is JSON but no preferences record.
  // Either way the load fails, and aiMode passes that on.
  exec("UPDATE ai_prefs SET prefs=7");
  EXPECT_EQ(refusal("aiMode", {}).substr(0, 14), "STORAGE_ERROR:");
}

}  // namespace
}  // namespace tavoro::db
