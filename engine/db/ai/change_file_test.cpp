// aiChangeFile: the file a proposed change's preview computed, or the one its
// step produced once applied, for the person holding the current preview; no
// file for a step that makes none, a position past the plan, or a change that
// was rejected, undone or failed. aiPayrollFile picks the payroll file method.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "db/ai/change_store.hpp"
#include "db/bank/testing/bank_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;

// Every test starts from one proposed change with two operations, a cash inflow and a withholding
// file, and asks for a step's file by change id, preview hash and position. SetUp also keeps what
// the preview expects of the file step, so a test can compare replies with it.
class ChangeFileTest : public test_support::BankTest {
 public:
  void SetUp() override {
    BankTest::SetUp();
    set_module("withholding", true);
    const Json takings = {
        {"op", "transaction.create"}, {"date", "2024-02-10"},       {"accountId", account("1020")},
        {"amount", "250.00"},         {"direction", "in"},          {"categoryId", account("4000")},
        {"details", "Till"},          {"amount_basis", "inclusive"}};
    const Json filing = {
        {"op", "wht.itax_csv"}, {"from", "2024-01-01"}, {"to", "2024-01-31"}, {"kind", "income"}};
    change = ok("aiChangeSave", {Json{{"callId", "call-1"},
                                      {"title", "Takings and return"},
                                      {"operations", Json::array({takings, filing})}}});
    const auto stored =
        load_stored_change(books(), change["id"].get<std::string>(), "device-owner");
    ASSERT_TRUE(stored) << stored.error().message;
    // The positions are looked up by method, so the tests do not depend on the order in which the
    // planner puts the steps. Each match overwrites the one before, which leaves both fields at
    // the last position of their sort.
    for (std::size_t i = 0; i < stored->plan.steps.size(); ++i) {
      (stored->plan.steps[i].method == "withholdingItaxCsv" ? file_step : other_step) = i;
    }
    preview_file = stored->plan.expected.at(file_step);
  }

  // An empty hash stands for the change's current preview hash, so a test passes one only when it
  // wants a mismatch.
  core::Result<Json> file(std::size_t position, std::string_view hash = {}) {
    return run("aiChangeFile",
               {change["id"], hash.empty() ? change["previewHash"] : Json(hash), position});
  }

  // Folds a reply into one text, either "CODE: message" or "answered", so a call that succeeds by
  // mistake shows up as a plain mismatch.
  std::string refused(std::size_t position, std::string_view hash = {}) {
    const auto reply = file(position, hash);
    return reply ? "answered" : reply.error().code + ": " + reply.error().message;
  }

  Json change;
  std::size_t file_step = 0;
  std::size_t other_step = 0;
  Json preview_file;
};

TEST_F(ChangeFileTest, TheFileIsThePreviewsUntilAppliedThenTheStepsOwn) {
  ASSERT_TRUE(preview_file.is_object() || preview_file.is_string()) << preview_file.dump();
  const std::int64_t audits = count("SELECT COUNT(*) FROM audit_log");
  const auto proposed = file(file_step);
  ASSERT_TRUE(proposed) << proposed.error().message;
  EXPECT_EQ(*proposed, preview_file);
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_log"), audits) << "reviewing writes nothing";

  ok("aiChangeApply", {change["id"], change["previewHash"], "tap"});
  // The stored result is overwritten with a marker that differs from the preview. Reading the
  // marker back shows that an applied change answers from its receipt, at the step's own position,
  // and neither from the preview nor from a new run. For file_step 1 the path is $.results[1].
  exec("UPDATE ai_changesets SET receipt=json_set(receipt,'$.results[" + std::to_string(file_step) +
       "]','as produced')");
  const auto applied = file(file_step);
  ASSERT_TRUE(applied) << applied.error().message;
  EXPECT_EQ(*applied, Json("as produced"));
}

TEST_F(ChangeFileTest, OnlyTheCurrentPreviewsFileStepsOfALiveChangeOpen) {
  EXPECT_EQ(refused(file_step, "0000"),
            "STALE: Open the current preview before reviewing this file.");
  EXPECT_EQ(refused(other_step), "NOT_FOUND: This step does not produce a file.");
  // The greater of the two positions is the plan's last one, so adding 1 gives the first position
  // past the plan: steps 0 and 1 make it 2.
  EXPECT_EQ(refused(std::max(file_step, other_step) + 1), "NOT_FOUND: File step not found.");
  EXPECT_EQ(refusal("aiChangeFile", {"nobody", change["previewHash"], 0}),
            "NOT_FOUND: Change not found.");
  EXPECT_EQ(refusal("aiChangeFile", {change["id"], change["previewHash"], -1}),
            "INVALID_INPUT: Check the fields, kind and valid dates. Amounts must be whole minor "
            "units greater than zero where required.");
  EXPECT_EQ(refusal("aiChangeFile", {change["id"], 7, 0}), "INVALID_INPUT: Enter a text value");

  // The module was on when the change was proposed, so this shows that it is checked again on
  // reading. It goes back on before the role check, which would otherwise meet the same refusal.
  set_module("withholding", false);
  EXPECT_EQ(refused(file_step).substr(0, 10), "MODULE_OFF");
  set_module("withholding", true);
  ctx->session_actor = test_support::member_actor({"money.view"});
  ctx->session_actor->id = "device-owner";  // the change's owner, without the tax grant
  EXPECT_EQ(refused(file_step),
            "NO_PERMISSION: Your role cannot perform this action. Tell the user what permission "
            "is needed.");
  ctx->session_actor.reset();

  for (const std::string_view status : {"rejected", "undone", "failed"}) {
    // Only the status column changes between rounds, so the refusal can come from nothing else.
    exec("UPDATE ai_changesets SET status='" + std::string(status) + "'");
    EXPECT_EQ(refused(file_step), "CONFLICT: This change is no longer available for file review.")
        << status;
  }
  // The change still has the status "failed" from the loop's last round, so getting AI_CEILING
  // here also shows that the actor is checked before the status.
  ctx->session_actor = test_support::actor_via(core::ActorVia::assistant());
  EXPECT_EQ(refused(file_step), "AI_CEILING: This action is not available through the assistant.");
}

TEST_F(ChangeFileTest, APayrollFileNamesOneOfTheSixFiles) {
  set_module("payroll", true);
  // The last three outcomes come from calling the target method directly with the arguments
  // aiPayrollFile should pass on, so equal refusals show the right choice of method without a real
  // payroll run. A number as file counts as missing, and "NSSF" is refused because the names are
  // matched by case.
  const struct {
    Json asked;
    std::string outcome;
  } kCases[] = {
      {Json{{"runId", "r-1"}}, "MISSING_VALUE: Provide file."},
      {Json{{"file", 5}, {"runId", "r-1"}}, "MISSING_VALUE: Provide file."},
      {Json{{"file", "NSSF"}, {"runId", "r-1"}},
       "INVALID_INPUT: Choose paye, nssf, shif, ahl, bank or mpesa."},
      {Json{{"file", "ahl"}, {"runId", "r-1"}},
       refusal("payrollStatutoryFile", {Json{{"runId", "r-1"}, {"kind", "ahl"}}})},
      {Json{{"file", "bank"}, {"runId", "r-1"}},
       refusal("payrollBankFile", {Json{{"runId", "r-1"}, {"bank", nullptr}}})},
      {Json{{"file", "mpesa"}, {"runId", "r-1"}},
       refusal("payrollMpesaFile", {Json{{"runId", "r-1"}}})},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(refusal("aiPayrollFile", {c.asked}), c.outcome) << c.asked.dump();
  }
}

}  // namespace
}  // namespace tavoro::db
