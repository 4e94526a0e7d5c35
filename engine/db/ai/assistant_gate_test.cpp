/*
 * Checks the assistant's method gate at two depths: ai_check_method called directly, as for a plan
 * step, and whole calls sent through the dispatcher as the assistant. Both depend on the fixture's
 * ctx->session_actor, which each case sets first; no actor stands for the device owner. The
 * table-driven cases compare a single "CODE: message" string, so a changed code and a changed
 * wording both fail. Another test ties the exclusion list to the registry's AiCeiling marks.
 */
#include "db/ai/assistant_gate.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/registry.hpp"
#include "db/entry/testing/dispatch_fixture.hpp"
#include "db/workflows/workflows.hpp"

namespace tavoro::db {
namespace {

using test_support::actor_via;
using test_support::DispatchTest;

constexpr std::string_view kRoleCannot =
    "NO_PERMISSION: Your role cannot perform this action. Tell the user what permission is needed.";
constexpr std::string_view kNotAvailable =
    "AI_CEILING: This action is not available through the assistant.";

// The registry marks the excluded methods it holds; the list also names
// methods only a host serves, which the registry does not know.
TEST(AssistantExclusions, TheRegistryMarksEveryExcludedRowItHolds) {
  for (const core::MethodEntry& entry : core::method_table()) {
    // These are excluded by prefix, whether or not their row carries the mark, so the equality
    // below is not asked of them.
    if (entry.name.starts_with("import") || entry.name.starts_with("sync")) continue;
    // Equality fails both ways: for a marked row the list lacks, and for a listed row left
    // unmarked.
    EXPECT_EQ(is_ai_excluded_method(entry.name), entry.has(core::MethodFact::AiCeiling))
        << entry.name;
  }
  for (std::string_view host_method : {"deleteBook", "inviteMember", "decide_approval"}) {
    // Shows that the loop above cannot have covered this name; once the registry gains such a row,
    // this fails.
    EXPECT_EQ(core::find_method(host_method), nullptr);
    EXPECT_TRUE(is_ai_excluded_method(host_method)) << host_method;
  }
}

class AssistantGate : public DispatchTest {
 protected:
  std::string checked(std::string_view method) {
    const auto done = ai_check_method(*ctx, method);
    return done ? "passes" : done.error().code + ": " + done.error().message;
  }
  // Replaces the whole actor, so grants never add up from one case to the next.
  void as_assistant(std::vector<std::string> grants) {
    ctx->session_actor = actor_via(core::ActorVia::assistant(), std::move(grants));
  }
};

// The step gate the step runner, the planners and the change file apply.
TEST_F(AssistantGate, EachStepPassesTheMethodGate) {
  const struct {
    // Not the same as an empty list, which would sign in a member holding no grants.
    std::optional<std::vector<std::string>> grants;  // none: nobody signed in
    std::string_view method;
    std::string_view outcome;
  } cases[] = {
      {{{"settings.edit"}}, "importDatabase", kNotAvailable},
      {std::nullopt, "importDatabase", kNotAvailable},
      {std::nullopt, "syncApply", kNotAvailable},
      {std::nullopt, "deleteBook", kNotAvailable},
      {std::nullopt, "getInvoice",
       "OUT_OF_COVERAGE: This action is not in the assistant catalogue."},
      {{{"sales.edit"}}, "recordMoney", kRoleCannot},
      {{{"money.edit"}}, "recordInvoicePayment", kRoleCannot},
      {{{"sales.edit", "money.edit"}}, "recordInvoicePayment", "passes"},
      {std::nullopt, "payrollBankFile", "passes"},
  };
  for (const auto& c : cases) {
    if (c.grants) {
      ctx->session_actor = test_support::member_actor(*c.grants);
    } else {
      // Without this, the payrollBankFile row would run as the member of the row before it.
      ctx->session_actor.reset();
    }
    EXPECT_EQ(checked(c.method), c.outcome) << c.method;
  }
}

// The dispatcher head for the assistant's own calls: the excluded methods, the
// grant-held methods, the free list, and a refusal for everything else.
TEST_F(AssistantGate, TheAssistantCallsOnlyWhatItIsGiven) {
  // The recordMoney row holds money.edit and is still refused: here the assistant calls it
  // directly, not as a plan step.
  const struct {
    std::vector<std::string> grants;
    std::string_view method;
    // A JSON array of the call's arguments: "[]" passes none, "[{}]" one empty object.
    std::string_view args;
    std::string_view outcome;
  } cases[] = {
      {{"settings.edit"}, "deleteBook", "[]", kNotAvailable},
      {{"team.manage"}, "inviteMember", "[]", kNotAvailable},
      {{"settings.edit"},
       "updateCompany",
       "[{}]",
       "OUT_OF_COVERAGE: This method is not available through the assistant."},
      {{"sales.edit"},
       "createCreditNote",
       "[{}]",
       "OUT_OF_COVERAGE: This method is not available through the assistant."},
      {{}, "aiApprovalRule", "[{}]", kRoleCannot},
      {{}, "aiBillCapture", "[{}]", kRoleCannot},
      {{"money.edit"}, "aiCreateContact", "[{}]", kRoleCannot},
      {{"money.edit"},
       "recordMoney",
       "[{}]",
       "AI_CEILING: Propose a change and use the approval pipeline."},
      {{}, "aiThreadTaint", R"(["t-1",["import"]])", "answered"},
  };
  set_module("approvals", true);
  for (const auto& c : cases) {
    as_assistant(c.grants);
    EXPECT_EQ(refusal(c.method, test_support::json_args(c.args)), c.outcome) << c.method;
  }
}

TEST_F(AssistantGate, TheGrantCheckIsExact) {
  // Must run before an actor is set below.
  EXPECT_TRUE(ai_require_permission(*ctx, "money.edit")) << "the device owner";
  ctx->session_actor = test_support::member_actor({"money.view"});
  ctx->session_actor->role = "Owner";
  EXPECT_TRUE(ai_require_permission(*ctx, ""));
  EXPECT_FALSE(ai_require_permission(*ctx, "money.edit")) << "the role name grants nothing";
  // "money." is a prefix of the held "money.view", so a prefix match would wrongly pass here.
  EXPECT_FALSE(ai_require_permission(*ctx, "money."));
  EXPECT_TRUE(ai_require_permission(*ctx, "money.view"));
}

}  // namespace
}  // namespace tavoro::db
