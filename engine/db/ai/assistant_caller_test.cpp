// The assistant as the caller of its own change methods through the entry: the
// book context and today are read past its method gate, while every step it
// runs still goes through the gate with the person's grants.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "db/ai/testing/change_fixture.hpp"
#include "db/entry/testing/dispatch_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;

const std::vector<std::string> kMoneyGrants = {"money.view", "money.edit"};
constexpr std::string_view kCallerRoleCannot =
    "NO_PERMISSION: Your role cannot perform this action. Tell the user what permission is "
    "needed.";

class AssistantCaller : public test_support::ChangeTest {
 public:
  void as_assistant(std::vector<std::string> grants) {
    books().session_actor = test_support::actor_via(core::ActorVia::assistant(), std::move(grants));
  }

  // Takings the person typed, so that nothing in the change needs a second
  // look and the person's policy lets it through without a tap.
  Json typed_takings(std::string_view call_id) {
    return Json{{"callId", call_id},
                {"title", "Takings"},
                {"typedMessages", Json::array({"Record till takings of 250.00 on 2024-02-10"})},
                {"operations", Json::array({takings()})}};
  }

  std::string auto_apply(const Json& change) {
    const auto reply = run("aiChangeApply", {change["id"], change["previewHash"], Json("auto")});
    if (!reply) return reply.error().code + ": " + reply.error().message;
    const Json& outcome = *reply;
    return outcome["code"].is_null() ? outcome["change"]["status"].get<std::string>()
                                     : outcome["code"].get<std::string>();
  }
};

TEST_F(AssistantCaller, ProposesAppliesAndUndoesAMoneyChangeWithThePersonsGrants) {
  as_assistant(kMoneyGrants);
  const Json change = ok("aiChangeSave", {typed_takings("call-1")});
  ASSERT_EQ(change["status"], "proposed");
  ASSERT_EQ(auto_apply(change), "applied");
  EXPECT_EQ(ok("aiChangeGet", {change["id"]})["receipt"]["entryIds"].size(), 1U);
  EXPECT_EQ(ok("aiUnreviewed", {}), Json::array({change["id"]})) << "applied by itself";

  const Json undo = ok("aiChangeUndo", {change["id"]});
  ASSERT_EQ(undo["status"], "proposed");
  EXPECT_EQ(undo["preview"]["summary"], "Recorded reversal of this change only");
  // The undo reverses a posting, which only the person approves.
  books().session_actor = test_support::member_actor({"money.view", "money.edit", "reports.view"});
  EXPECT_EQ(ok("aiChangeApply", {undo["id"], undo["previewHash"], Json("tap")})["change"]["status"],
            "applied");
  EXPECT_EQ(status_of(change), "undone");
}

TEST_F(AssistantCaller, WithoutTheGrantsTheChangeAndItsStepsAreStillRefused) {
  as_assistant({});
  EXPECT_EQ(refusal("aiChangeSave", {typed_takings("call-1")}), kCallerRoleCannot);

  // Proposed with the grants, applied once the step's grant is gone: the gate
  // refuses the step and nothing is recorded.
  as_assistant(kMoneyGrants);
  const Json change = ok("aiChangeSave", {typed_takings("call-2")});
  as_assistant({"money.view"});
  const std::int64_t entries = count("SELECT COUNT(*) FROM entries");
  EXPECT_EQ(auto_apply(change), kCallerRoleCannot);
  EXPECT_EQ(status_of(change), "proposed");
  EXPECT_EQ(count("SELECT COUNT(*) FROM entries"), entries);
}

}  // namespace
}  // namespace tavoro::db
