// The automatic apply decision under the default policy: one table of plans,
// modes and preferences with the decision each gets, and the policy that lacks
// the person's mode.
#include "db/ai/auto_apply_decision.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "changes/plan_record.hpp"
#include "db/ai/assistant_modes.hpp"
#include "db/base/store.hpp"
#include "db/base/testing/books_fixture.hpp"

namespace tavoro::db {
namespace {

using changes::AiActionClass;
using changes::Plan;
using enum AiAutoApplyDecision;

// A reversible draft invoice of 1,000.00, untainted, in the sales module.
Plan decision_draft_invoice() {
  // Every row of the table starts from this plan and is expected to be Automatic in mode auto
  // before its edit, so the edit, mode or preference of a row accounts for any other answer.
  Plan plan;
  plan.kinds = {"invoice"};
  plan.blocks = {"sales"};
  plan.preview.action_class = AiActionClass::Draft;
  plan.preview.classes = {AiActionClass::Draft};
  // Amounts are in minor units, so 100'000 is 1,000.00, well under the 5'000'000 at which the
  // table expects a tap.
  plan.preview.amount = 100'000;
  plan.preview.reversible = true;
  return plan;
}

// Moves the leading class up but appends to the class list, so raising the base plan to MoneyOut
// leaves classes as {Draft, MoneyOut}.
void decision_raise_to(Plan& plan, AiActionClass action_class) {
  plan.preview.action_class = action_class;
  plan.preview.classes.push_back(action_class);
}

class AutoApplyDecisionTest : public test_support::BooksTest {
 public:
  // Saves through the same context the decision reads from. A failed ASSERT leaves only this
  // helper, so the calling test records the failure and carries on.
  void prefer(AiMode mode, std::vector<std::string> auto_apply = {}) {
    const auto saved =
        save_ai_mode(*ctx, AiPrefs{.auto_apply = std::move(auto_apply), .mode = mode});
    ASSERT_TRUE(saved) << saved.error().message;
  }
};

TEST_F(AutoApplyDecisionTest, DecisionTable) {
  using Edit = std::function<void(Plan&)>;
  // An empty auto_apply list narrows nothing, as the first row shows, while a list that names
  // kinds must cover every kind in the plan: {"invoice"} is not enough once "contact" is added.
  const struct {
    std::string_view name;
    AiMode mode;
    std::vector<std::string> auto_apply;
    Edit edit;
    AiAutoApplyDecision decision;
  } kCases[] = {
      {"a reversible draft below the limit", AiMode::Auto, {}, [](Plan&) {}, Automatic},
      {"one minor unit below the limit",
       AiMode::Auto,
       {},
       [](Plan& p) { p.preview.amount = 4'999'999; },
       Automatic},
      {"exactly the limit", AiMode::Auto, {}, [](Plan& p) { p.preview.amount = 5'000'000; }, Tap},
      {"mode ask", AiMode::Ask, {}, [](Plan&) {}, Tap},
      {"an invoice that goes to eTIMS",
       AiMode::Auto,
       {},
       [](Plan& p) { p.blocks.push_back("etims"); },
       Tap},
      {"auto-apply narrowed to bills", AiMode::Auto, {"bill"}, [](Plan&) {}, Tap},
      {"auto-apply naming invoices", AiMode::Auto, {"bill", "invoice"}, [](Plan&) {}, Automatic},
      {"a kind outside the narrowed list",
       AiMode::Auto,
       {"invoice"},
       [](Plan& p) { p.kinds.push_back("contact"); },
       Tap},
      {"tainted by a statement import",
       AiMode::Auto,
       {},
       [](Plan& p) {
         p.preview.tainted = true;
         p.preview.taint_sources = {changes::AiTaintSource::Statement};
       },
       Tap},
      {"a duplicate found",
       AiMode::Auto,
       {},
       [](Plan& p) { p.preview.duplicates = {"change-1"}; },
       Tap},
      {"a contested value",
       AiMode::Auto,
       {},
       [](Plan& p) { p.preview.intent_mismatches = {"amount"}; },
       Tap},
      {"routed for approval",
       AiMode::Auto,
       {},
       [](Plan& p) { p.preview.approval_required = true; },
       Tap},
      {"a look, tainted and over the limit",
       AiMode::Ask,
       {"bill"},
       [](Plan& p) {
         // The class list is replaced here, not extended, so no Draft remains. Mode ask, the list
         // without invoices, the taint and the amount of 9'000'000 all stand against an automatic
         // apply, yet Look is expected to win over them.
         p.preview.action_class = AiActionClass::Look;
         p.preview.classes = {AiActionClass::Look};
         p.preview.tainted = true;
         p.preview.amount = 9'000'000;
       },
       Look},
      {"money out in mode auto",
       AiMode::Auto,
       {},
       [](Plan& p) { decision_raise_to(p, AiActionClass::MoneyOut); },
       Tap},
      {"money out below the limit, autonomous",
       AiMode::Autonomous,
       {},
       [](Plan& p) { decision_raise_to(p, AiActionClass::MoneyOut); },
       Automatic},
      {"money out above the limit, autonomous",
       AiMode::Autonomous,
       {},
       [](Plan& p) {
         decision_raise_to(p, AiActionClass::MoneyOut);
         p.preview.amount = 5'000'001;
       },
       Tap},
      {"irreversible in mode auto",
       AiMode::Auto,
       {},
       [](Plan& p) {
         // The leading class stays Draft, so the tap has to come from the reversible flag or the
         // class list and not from action_class alone.
         p.preview.reversible = false;
         p.preview.classes.push_back(AiActionClass::Irreversible);
       },
       Tap},
      {"irreversible, autonomous",
       AiMode::Autonomous,
       {},
       [](Plan& p) {
         // These are the same edits as in the row before; only the mode differs, and with it the
         // answer.
         p.preview.reversible = false;
         p.preview.classes.push_back(AiActionClass::Irreversible);
       },
       Automatic},
      {"a payroll file, autonomous",
       AiMode::Autonomous,
       {},
       [](Plan& p) {
         // The amount stays at 100'000, so the limit cannot be what asks for the tap here.
         decision_raise_to(p, AiActionClass::Send);
         p.blocks = {"payroll"};
       },
       Tap},
  };
  // The rows share one book, so each saves its own preferences first and builds a fresh plan. An
  // error from the decision ends the loop, while a wrong answer is reported and the next rows
  // still run.
  for (const auto& c : kCases) {
    prefer(c.mode, c.auto_apply);
    Plan plan = decision_draft_invoice();
    c.edit(plan);
    const auto decision = ai_auto_apply_decision(*ctx, plan);
    ASSERT_TRUE(decision) << c.name << ": " << decision.error().message;
    EXPECT_EQ(*decision, c.decision) << c.name;
  }
}

TEST_F(AutoApplyDecisionTest, ARoleLimitedToAskAlwaysNeedsATap) {
  prefer(AiMode::Autonomous);
  // The auto and autonomous entries would both take a Draft below 9, and the plan's amount is 1.
  // Only falling back to the ask entry, which lists no automatic class, gives Tap.
  const auto policy =
      R"({"defaultRole":{"role":"*","allowedModes":["ask"],"modes":[)"
      R"({"mode":"ask","autoClasses":[],"amountThreshold":0,"neverAutomaticBlocks":[]},)"
      R"({"mode":"auto","autoClasses":["Draft"],"amountThreshold":9,"neverAutomaticBlocks":[]},)"
      R"({"mode":"autonomous","autoClasses":["Draft"],"amountThreshold":9,)"
      R"("neverAutomaticBlocks":[]}]},"roles":[]})";
  ASSERT_TRUE(set_meta_value(*ctx, "ai.policy", policy));
  Plan plan = decision_draft_invoice();
  plan.preview.amount = 1;
  // Comparing the result itself with Tap also fails the test when the decision returned an error,
  // since a result holding an error equals no value.
  EXPECT_EQ(ai_auto_apply_decision(*ctx, plan), Tap) << "the effective mode drops to ask";
}

TEST_F(AutoApplyDecisionTest, APolicyWithoutTheEffectiveModeNeedsReview) {
  // Mode auto is allowed, but the modes list has an entry for ask alone, so the policy says
  // nothing about how to treat auto.
  const auto policy =
      R"({"defaultRole":{"role":"*","allowedModes":["ask","auto"],"modes":[)"
      R"({"mode":"ask","autoClasses":[],"amountThreshold":0,"neverAutomaticBlocks":[]}]},)"
      R"("roles":[]})";
  ASSERT_TRUE(set_meta_value(*ctx, "ai.policy", policy));
  const auto decision = ai_auto_apply_decision(*ctx, decision_draft_invoice());
  ASSERT_FALSE(decision);
  EXPECT_EQ(decision.error().code + ": " + decision.error().message,
            "VERIFY_FAILED: The assistant policy needs review.");
}

}  // namespace
}  // namespace tavoro::db
