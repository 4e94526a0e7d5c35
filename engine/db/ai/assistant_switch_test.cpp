// The book's assistant switch: only a JSON boolean saves it, only a person with
// the settings grant, and aiEnabled reads it back while the assistant is off.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "db/base/store.hpp"
#include "db/entry/testing/dispatch_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;

// The code and message joined, the form in which refusal() gives a failed call.
constexpr std::string_view kFields =
    "INVALID_INPUT: Check the fields, kind and valid dates. Amounts must be whole minor units "
    "greater than zero where required.";

class AssistantSwitchTest : public test_support::DispatchTest {
 public:
  // Reads the key itself rather than through aiEnabled, which answers true for a book that never
  // saved it. So "absent" shows that a refused save left nothing behind.
  std::string stored() {
    const auto value = get_meta_value(books(), "ai.enabled");
    EXPECT_TRUE(value);
    return value && *value ? **value : "absent";
  }
};

TEST_F(AssistantSwitchTest, OnlyABooleanFromAPersonWithTheSettingsGrantSavesTheSwitch) {
  // The cases share one book and run in order. The refused ones come first and expect "absent";
  // after the first save that is answered, the key holds a value for every later case.
  const struct {
    std::optional<std::vector<std::string>> grants;  // none: the device owner
    std::string_view args;
    std::string_view outcome;
    std::string_view stored;
  } kCases[] = {
      {std::nullopt, "[\"false\"]", kFields, "absent"},
      {std::nullopt, "[0]", kFields, "absent"},
      {std::nullopt, "[]", kFields, "absent"},
      {std::vector<std::string>{"money.edit"}, "[false]",
       "NO_PERMISSION: Your role cannot change book settings.", "absent"},
      {std::nullopt, "[false]", "answered", "false"},
      {std::vector<std::string>{"settings.edit"}, "[true]", "answered", "true"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.args);
    // Drops the actor of the case before, so that a case without grants runs as the device owner.
    ctx->session_actor.reset();
    if (c.grants) ctx->session_actor = test_support::member_actor(*c.grants);
    EXPECT_EQ(refusal("aiEnabledSave", test_support::json_args(c.args)), c.outcome);
    EXPECT_EQ(stored(), c.stored);
  }
}

// The head holds a member to each method's registry grant before its body, in
// the assistant gate's words rather than HR's.
TEST_F(AssistantSwitchTest, AMemberWithoutTheGrantIsToldInTheAssistantsWords) {
  constexpr std::string_view kGrantLacking =
      "NO_PERMISSION: Your role cannot perform this action. Tell the user what permission is "
      "needed.";
  // Each call here is refused for the grant. The save's argument is a proper boolean because its
  // body parses that first, and a bad one would give the fields message instead.
  const struct {
    std::string_view method;
    std::string_view args;
    std::string_view outcome;
  } kCases[] = {
      {"aiEnabledSave", "[false]", "NO_PERMISSION: Your role cannot change book settings."},
      {"aiPolicySave", "[{}]", kGrantLacking},
      {"aiTeamActivity", "[]", kGrantLacking},
  };
  ctx->session_actor = test_support::member_actor({"sales.view"});
  for (const auto& c : kCases) {
    EXPECT_EQ(refusal(c.method, test_support::json_args(c.args)), c.outcome) << c.method;
  }
}

TEST_F(AssistantSwitchTest, TheSwitchReadsOnUnlessItHoldsFalse) {
  // Must come before the save below: it shows that a book without the key reads as on.
  EXPECT_EQ(ok("aiEnabled", {}), Json(true)) << "never saved";
  const auto saved = call("aiEnabledSave", "[false]");
  ASSERT_TRUE(saved) << saved.error().message;
  EXPECT_EQ(*saved, Json()) << "the save answers null";
  EXPECT_EQ(ok("aiEnabled", {}), Json(false));
  // Set only after the save, which ran with no session actor.
  ctx->session_actor = test_support::actor_via(core::ActorVia::assistant());
  EXPECT_EQ(ok("aiEnabled", {}), Json(false)) << "the assistant may ask while it is off";
  // The same actor is refused another method, so the answer above comes from aiEnabled being
  // exempt and not from the assistant still being on.
  EXPECT_EQ(refusal("aiMode", {}), "MODULE_OFF: The assistant is switched off for this book.");
}

}  // namespace
}  // namespace tavoro::db
