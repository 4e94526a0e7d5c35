// The tasks of blocks switched on together, held to the run budgets as the
// engine runs them: one change starts the tasks of every block at once.
#include "ext/validate/task_chains.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavoro::ext {
namespace {

// Every operation gets major version 1, which is why the tasks below name their calls with "@1".
// Passing creates makes the call also bring about a new record of that target.
Op chain_op(std::string name, std::optional<std::string> creates = std::nullopt) {
  Op op;
  op.name = std::move(name);
  op.major = 1;
  op.since = 1;
  op.op_class = OpClass::Draft;
  op.workflow = true;
  op.creates = std::move(creates);
  return op;
}

// Four calls, the first of which drafts an invoice.
Capabilities chain_catalogue() {
  // Carries the same catalogue number, 44, that block() writes into its manifests.
  Capabilities catalogue;
  catalogue.catalogue = 44;
  catalogue.ops = {chain_op("things.invoice", "sales.invoice"), chain_op("things.a"),
                   chain_op("things.b"), chain_op("things.c")};
  // The id equals what things.invoice creates, and "created" is the trigger on_new_invoice listens
  // to. That ties the call to the tasks waiting for a new invoice.
  catalogue.link_targets = {
      LinkTarget{.id = "sales.invoice", .label = "Invoice", .fields = {}, .triggers = {"created"}}};
  return catalogue;
}

struct Task {
  std::string trigger;
  std::string call;  // empty: no steps
};

Task on_new_invoice() {
  return {R"({"record":"sales.invoice","created":true})", ""};
}

// after_call("things.a@1") yields the trigger {"after":"things.a@1"}; a second argument becomes
// the task's single step and so can start further tasks.
Task after_call(std::string_view op, std::string call = "") {
  return {R"({"after":")" + std::string(op) + R"("})", std::move(call)};
}

std::vector<Task> times(int count, const Task& task) {
  return std::vector<Task>(static_cast<std::size_t>(count), task);
}

// A block of the tasks, each with an order of its own among all blocks.
Manifest block(std::string_view id, const std::vector<Task>& tasks) {
  // Static, so the count runs on from one call to the next and two blocks do not repeat an order.
  static int next_order = 0;
  std::string text = R"({"manifest":1,"id":")" + std::string(id) +
                     R"(","version":"1.0.0","catalogue":44,"name":"B","summary":"S",)"
                     R"("place":"Home","workflows":[)";
  for (std::size_t i = 0; i < tasks.size(); ++i) {
    if (i > 0) text += ",";
    const std::string steps =
        tasks[i].call.empty() ? ""
                              : R"({"id":"s0","onError":"stop","call":")" + tasks[i].call + R"("})";
    text += R"({"id":"w)" + std::to_string(i) + R"(","label":"W","order":)" +
            std::to_string(++next_order) + R"(,"trigger":)" + tasks[i].trigger + R"(,"steps":[)" +
            steps + R"(],"limits":{"steps":1,"postings":0,"value":"0"}})";
  }
  // The expectation does not stop the test when the text cannot be read, so an empty manifest is
  // returned instead of dereferencing a failed result.
  auto manifest = read_manifest_text(text + "]}");
  EXPECT_TRUE(manifest) << describe(manifest.error());
  return manifest ? *manifest : Manifest{};
}

// The cases sit on both sides of each budget. Seven, seven and seven tasks make 21 runs and pass
// the limit, while seven, seven and six make 20 and stay within it. A call that drafts an invoice
// counts its own listeners and those of the new invoice together: 10 + 10 + 1 is 21. For depth, a
// chain of three tasks is allowed and a fourth is too many, whichever block is switched on last.
TEST(TaskChains, TheBlocksSwitchedOnCountTogether) {
  // The last two cases start from 21 tasks, already over the limit. A new block that listens to a
  // different call is not blamed, but one more task on the same change is.
  const struct {
    std::string_view name;
    std::vector<Manifest> others;
    Manifest switching_on;
    std::optional<ChainBudget> passed;
  } cases[] = {
      {"three blocks of seven tasks on a new invoice",
       {block("x.a", times(7, on_new_invoice())), block("x.b", times(7, on_new_invoice()))},
       block("x.c", times(7, on_new_invoice())),
       ChainBudget::RunsPerChange},
      {"seven, seven and six",
       {block("x.a", times(7, on_new_invoice())), block("x.b", times(7, on_new_invoice()))},
       block("x.c", times(6, on_new_invoice())),
       std::nullopt},
      {"the call that drafts the invoice starts them too",
       {block("x.a", times(10, after_call("things.invoice@1"))),
        block("x.b", times(10, on_new_invoice()))},
       block("x.c", times(1, on_new_invoice())),
       ChainBudget::RunsPerChange},
      {"one task that drafts an invoice for twenty others",
       {block("x.a", times(10, on_new_invoice())), block("x.b", times(10, on_new_invoice()))},
       block("x.c", {after_call("things.a@1", "things.invoice@1")}),
       ChainBudget::RunsPerChange},
      {"another change's tasks are not this one's",
       {block("x.a", times(10, on_new_invoice())), block("x.b", times(10, on_new_invoice()))},
       block("x.c", times(10, after_call("things.a@1"))),
       std::nullopt},
      {"three deep across three blocks",
       {block("x.a", {after_call("things.a@1", "things.b@1")}),
        block("x.b", {after_call("things.b@1", "things.c@1")})},
       block("x.c", {after_call("things.c@1")}),
       std::nullopt},
      {"four deep across four blocks, the last switched on last",
       {block("x.a", {after_call("things.a@1", "things.b@1")}),
        block("x.b", {after_call("things.b@1", "things.c@1")}),
        block("x.c", {after_call("things.c@1", "things.invoice@1")})},
       block("x.d", {on_new_invoice()}),
       ChainBudget::Depth},
      {"four deep, the first switched on last",
       {block("x.b", {after_call("things.b@1", "things.c@1")}),
        block("x.c", {after_call("things.c@1", "things.invoice@1")}),
        block("x.d", {on_new_invoice()})},
       block("x.a", {after_call("things.a@1", "things.b@1")}),
       ChainBudget::Depth},
      {"a change already past the budget is not the new block's",
       {block("x.a", times(21, on_new_invoice()))},
       block("x.b", times(3, after_call("things.a@1"))),
       std::nullopt},
      {"a change already past the budget that the new block adds to",
       {block("x.a", times(21, on_new_invoice()))},
       block("x.b", times(1, on_new_invoice())),
       ChainBudget::RunsPerChange},
  };
  const Capabilities catalogue = chain_catalogue();
  for (const auto& c : cases) {
    // The case name is printed on failure, since the loop alone would not tell which row went
    // wrong.
    EXPECT_EQ(chain_budget_passed_with(c.switching_on, c.others, catalogue), c.passed) << c.name;
  }
}

}  // namespace
}  // namespace tavoro::ext
