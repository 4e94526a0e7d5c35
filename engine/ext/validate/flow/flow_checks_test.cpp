/*
 * Runs the flow stage on small manifests built as JSON text and compares the findings, flattened
 * to strings, with the expected ones. Helpers glue a workflow or a list of chained tasks into a
 * manifest, parse it, call `check_flow` directly with a made-up catalogue, and return one "code
 * pointer message" line per finding in sorted order. The first tests cover single workflows and
 * state machines, and the last two cover how many tasks one change sets off across workflows.
 * Since most comparisons are of whole lists, an extra finding fails a test as much as a missing
 * one.
 */
#include "ext/validate/flow/flow_checks.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace tavoro::ext {
namespace {

// Declares no arguments, so any argument given in a call of these ops is an unknown key. With
// major 1, steps and triggers name the op as its name followed by "@1".
Op flow_test_op(std::string name, OpClass op_class, bool pivot) {
  Op op;
  op.name = std::move(name);
  op.major = 1;
  op.since = 1;
  op.op_class = op_class;
  op.workflow = true;
  op.pivot = pivot;
  op.emits = {"thing.done@1"};
  return op;
}

// A catalogue of three ops: one that posts, one that cannot be taken back,
// and one that drafts an invoice, a built-in list tasks may listen to.
Capabilities flow_test_catalogue() {
  Capabilities catalogue;
  catalogue.catalogue = 44;
  // `creates` ties a call of this op to new records of `sales.invoice`: a task that calls it also
  // starts the tasks listening for new invoices. As a Draft op it does not count as a posting, so
  // workflows limited to 0 postings may call it.
  Op invoice = flow_test_op("things.invoice", OpClass::Draft, false);
  invoice.creates = "sales.invoice";
  catalogue.ops = {flow_test_op("things.post", OpClass::Post, false),
                   flow_test_op("things.pay", OpClass::MoneyOut, true), std::move(invoice)};
  catalogue.link_targets = {
      LinkTarget{.id = "sales.invoice", .label = "Invoice", .fields = {}, .triggers = {"created"}}};
  return catalogue;
}

// Stops inside the open `workflows` array, and `flow_test_findings` adds the workflows and the
// closing brackets. Several tests lean on its transitions: `approved` is entered by approvals and
// by `unpay`, which is the undo of `pay`, while `paid` is entered by a workflow. Changing who
// performs a transition changes what those tests prove.
constexpr std::string_view kTrips = R"({"manifest":1,"id":"x.fleet","version":"1.0.0",
  "catalogue":44,"name":"Fleet","summary":"S","place":"Home",
  "records":[{"type":"x.fleet.trip","label":{"one":"Trip","many":"Trips"},
    "permissions":{"view":"x.fleet.view","edit":"x.fleet.edit"},
    "fields":[{"key":"total","type":"money","class":"general","material":true},
              {"key":"paid_ref","type":"text","class":"general","system":true}],
    "states":{"initial":"draft","list":["draft","sent","approved","paid"],"terminal":["paid"],
      "transitions":[{"from":"draft","action":"send","to":"sent"},
                     {"from":"sent","action":"approve","to":"approved","by":"approvals"},
                     {"from":"approved","action":"pay","to":"paid","by":"workflow","undoAction":"unpay"},
                     {"from":"paid","action":"unpay","to":"approved"}]},
    "approval":{"submitAction":"send"},"display":"number"}],
  "workflows":[)";

std::vector<std::string> flow_findings_of_text(const std::string& text) {
  const auto manifest = read_manifest_text(text);
  EXPECT_TRUE(manifest) << describe(manifest.error());
  // An unreadable text gives an empty list, which looks like a manifest without findings. The
  // EXPECT above has failed the test by then, so a caller that expects no findings does not pass
  // by accident.
  if (!manifest) return {};
  const Capabilities catalogue = flow_test_catalogue();
  const core::Json value = manifest_to_value(*manifest);
  const ValidateOptions options;
  const std::optional<std::vector<GoldenTest>> tests;
  ValidationContext context{.findings = {},
                            .manifest = *manifest,
                            .value = value,
                            .catalogue = catalogue,
                            .options = options,
                            .tests = tests,
                            .trigger_targets = trigger_target_types(catalogue),
                            .text_bytes = text.size()};
  check_flow(context);
  // Sorted before flattening, so the expected lists follow the final order of findings and not the
  // order in which the checks ran.
  order_findings(context.findings);
  std::vector<std::string> out;
  for (const Finding& finding : context.findings) {
    out.push_back(std::string(finding.code()) + " " + finding.pointer + " " + finding.message);
  }
  return out;
}

// Takes workflow objects as JSON, separated by commas when there is more than one. Their place in
// the text is the index in the expected pointers, so the first is `/workflows/0`.
std::vector<std::string> flow_test_findings(std::string_view workflows) {
  return flow_findings_of_text(std::string(kTrips) + std::string(workflows) + "]}");
}

// The default limits of 9 steps and 9 postings leave room for the steps used here, so a limit
// finding turns up just where a test passes tighter limits. The id is fixed as `w`, which is the
// detail the trigger loop findings carry.
std::string flow_workflow(std::string_view trigger, std::string_view steps,
                          std::string_view limits = R"({"steps":9,"postings":9,"value":"0"})") {
  return R"({"id":"w","label":"W","trigger":)" + std::string(trigger) + R"(,"steps":[)" +
         std::string(steps) + R"(],"limits":)" + std::string(limits) + "}";
}

// Takes the wording from `new_finding` itself, so the tests pin the code, the pointer and the
// detail, and rewording a finding's general sentence does not break them.
std::string flow_message(FindingCode code, std::string_view detail) {
  return new_finding(code, "", detail).message;
}

TEST(FlowChecks, PostingsAndPivotsByWhatStartedTheRun) {
  constexpr std::string_view kCalls =
      R"({"id":"a","call":"things.post@1","onError":"stop"},)"
      R"({"id":"b","branch":{"if":true,"then":[{"id":"c","call":"things.pay@1","onError":"stop"}]}})";
  const std::string created = R"({"record":"x.fleet.trip","created":true})";
  // The branch counts as a step beside the call inside it, so a, b and c make 3 and meet the limit
  // of 3. `things.post` and `things.pay` both count as postings, which makes 2 against a limit of
  // 1. The payment is also a pivot, and a trip being created is no approval.
  EXPECT_EQ(
      flow_test_findings(flow_workflow(created, kCalls, R"({"steps":3,"postings":1,"value":"0"})")),
      (std::vector<std::string>{
          "LIMIT_ABOVE_BUDGET /workflows/0/limits/postings " +
              flow_message(FindingCode::LimitAboveBudget,
                           "the workflow posts 2 documents, its limit says 1"),
          "PIVOT_BEFORE_APPROVAL /workflows/0/steps/1/branch/then/0/call " +
              flow_message(FindingCode::PivotBeforeApproval, "things.pay@1"),
      }));
  // Started by a human approval, or by entering a state only approvers enter.
  EXPECT_TRUE(
      flow_test_findings(
          flow_workflow(R"({"approvalDecided":"x.fleet.trip","status":"approved"})", kCalls))
          .empty());
  // Two transitions end in `approved`: `approve`, performed by approvals, and `unpay`, done by
  // hand. If `unpay` counted, the state could be entered without an approver and the payment would
  // be refused. It is passed over because `pay` names it as its undo.
  EXPECT_TRUE(flow_test_findings(
                  flow_workflow(R"({"record":"x.fleet.trip","transitioned":"approved"})", kCalls))
                  .empty());
  // A decision is not enough, it has to be the approving one. The default limits allow 9 postings,
  // so the two made here add no finding and the one left is not about limits.
  EXPECT_EQ(flow_test_findings(
                flow_workflow(R"({"approvalDecided":"x.fleet.trip","status":"rejected"})", kCalls))
                .size(),
            1U);
  // The undo back into the approved state is left out of that; a state a
  // workflow enters is no person's decision.
  EXPECT_EQ(flow_test_findings(
                flow_workflow(R"({"record":"x.fleet.trip","transitioned":"paid"})", kCalls))
                .size(),
            1U);
}

TEST(FlowChecks, SelfTriggeringAndSystemFields) {
  // A run after an op that calls the op again.
  EXPECT_EQ(
      flow_test_findings(flow_workflow(R"({"after":"things.post@1"})",
                                       R"({"id":"a","call":"things.post@1","onError":"stop"})")),
      (std::vector<std::string>{"TRIGGER_LOOP /workflows/0/trigger " +
                                flow_message(FindingCode::TriggerLoop, "w")}));
  // A run that moves its record into the state it listens for.
  EXPECT_EQ(flow_test_findings(
                flow_workflow(R"({"record":"x.fleet.trip","transitioned":"paid"})",
                              R"({"id":"a","transition":{"record":"$record","action":"pay"},)"
                              R"("onError":"stop"})"))
                .back(),
            "TRIGGER_LOOP /workflows/0/trigger " + flow_message(FindingCode::TriggerLoop, "w"));
  // A run that submits its record into the state it listens for.
  EXPECT_EQ(flow_test_findings(flow_workflow(R"({"record":"x.fleet.trip","transitioned":"sent"})",
                                             R"({"id":"a","submit":{"record":"$record"},)"
                                             R"("onError":"stop"})"))
                .back(),
            "TRIGGER_LOOP /workflows/0/trigger " + flow_message(FindingCode::TriggerLoop, "w"));
  // A system field takes what a step gave, not a literal.
  const auto from_step = flow_test_findings(
      flow_workflow(R"({"approvalDecided":"x.fleet.trip","status":"approved"})",
                    R"({"id":"p","call":"things.pay@1","onError":"stop"},)"
                    R"({"id":"s","set":{"record":"$record","fields":{"paid_ref":"$steps.p"}},)"
                    R"("onError":"stop"})"));
  // Looks for this one code by prefix, which works because each line begins with the finding's
  // code, and leaves other findings out of the question.
  EXPECT_TRUE(std::ranges::none_of(from_step, [](const std::string& finding) {
    return finding.starts_with("SYSTEM_FIELD_WRITE");
  }));
  const auto literal = flow_test_findings(flow_workflow(
      R"({"approvalDecided":"x.fleet.trip","status":"approved"})",
      R"({"id":"s","set":{"record":"$record","fields":{"paid_ref":"x"}},"onError":"stop"})"));
  // `paid_ref` is marked `system` in the trip's fields. The same trigger and the same write pass
  // above when the value is `$steps.p`, so the literal "x" alone makes the difference.
  EXPECT_EQ(
      literal,
      (std::vector<std::string>{"SYSTEM_FIELD_WRITE /workflows/0/steps/0/set/fields/paid_ref " +
                                flow_message(FindingCode::SystemFieldWrite, "paid_ref")}));
}

// `approve` belongs to approvals, so a workflow step may not perform it. The exact list also shows
// that nothing more is reported about the new trip being in `draft` while `approve` leaves from
// `sent`.
TEST(FlowChecks, TransitionsPerformedByApprovalsAreNoStep) {
  EXPECT_EQ(
      flow_test_findings(flow_workflow(R"({"record":"x.fleet.trip","created":true})",
                                       R"({"id":"t","transition":{"record":"$record",)"
                                       R"("action":"approve"},"onError":"stop"})")),
      (std::vector<std::string>{"TRANSITION_BY_CONFLICT /workflows/0/steps/0/transition/action " +
                                flow_message(FindingCode::TransitionByConflict, "approve")}));
}

TEST(FlowChecks, ACallsArgumentsAreHeldToTheOp) {
  const auto findings = flow_test_findings(
      flow_workflow(R"({"record":"x.fleet.trip","created":true})",
                    R"({"id":"a","call":"things.post@1","args":{"extra":1},"onError":"stop"})"));
  // ASSERT, because `front()` below needs a finding to be there. The message is then matched by
  // its beginning, up to the pointer of the unknown argument, so its wording is left free.
  ASSERT_EQ(findings.size(), 1U);
  EXPECT_TRUE(findings.front().starts_with("UNKNOWN_KEY /workflows/0/steps/0/args/extra"))
      << findings.front();
}

TEST(FlowChecks, AnUndoNeedsNoUndoOfItsOwn) {
  // Builds a manifest with one record type, two states and no workflows, so what comes back is
  // about the transitions given. The tail closes the transitions, the states, the record, the list
  // of records and the manifest, in that order.
  const auto machine = [](std::string_view transitions) {
    return flow_findings_of_text(
        R"({"manifest":1,"id":"x.a","version":"1.0.0","catalogue":44,"name":"A","summary":"S",)"
        R"("place":"Home","records":[{"type":"x.a.b","label":{"one":"B","many":"Bs"},)"
        R"("permissions":{"view":"x.a.v","edit":"x.a.e"},"fields":[],"display":"number",)"
        R"("states":{"initial":"on","list":["on","off"],"terminal":["off"],"transitions":[)" +
        std::string(transitions) + "]}}]}");
  };
  // Undone by hand, the workflow's transition needs no undo named on it.
  EXPECT_TRUE(machine(R"({"from":"on","action":"stop","to":"off","by":"workflow"},)"
                      R"({"from":"off","action":"start","to":"on","undoAction":"stop"})")
                  .empty());
  // The same machine, except that `start` no longer names `stop` as its undo. A way back from
  // `off` to `on` still exists, but it has to be named on one side of the pair. The finding sits
  // on the first transition, the one a workflow performs.
  EXPECT_EQ(machine(R"({"from":"on","action":"stop","to":"off","by":"workflow"},)"
                    R"({"from":"off","action":"start","to":"on"})"),
            (std::vector<std::string>{"MISSING_UNDO /records/0/states/transitions/0/undoAction " +
                                      flow_message(FindingCode::MissingUndo, "stop")}));
  // An undo that leads back to another state does not undo.
  EXPECT_EQ(machine(R"({"from":"on","action":"stop","to":"off","undoAction":"start"},)"
                    R"({"from":"off","action":"start","to":"off"})"),
            (std::vector<std::string>{
                "UNDO_TRANSITION_MISMATCH /records/0/states/transitions/0/undoAction " +
                flow_message(FindingCode::UndoTransitionMismatch, "stop")}));
}

TEST(FlowChecks, StepOpUsesAndMoneyStrings) {
  const auto manifest =
      read_manifest_text(std::string(kTrips) +
                         flow_workflow(R"({"manual":{"record":"x.fleet.trip"}})",
                                       R"({"id":"a","call":"things.post@1"},)"
                                       R"({"id":"b","branch":{"if":true,)"
                                       R"("then":[{"id":"c","notify":{"to":[],"text":""}}],)"
                                       R"("else":[{"id":"d","call":"things.pay@1"}]}})") +
                         "]}");
  ASSERT_TRUE(manifest) << describe(manifest.error());
  // The branch adds no entry of its own, it just lengthens the pointers of the steps inside it,
  // with the then side listed before the else side. The pointer passed in is the prefix of each
  // result, so it must be the place of the step list itself.
  EXPECT_EQ(step_op_uses(manifest->workflows[0].steps, "/workflows/0/steps"),
            (std::vector<StepOpUse>{
                {"/workflows/0/steps/0/call", "things.post@1"},
                {"/workflows/0/steps/1/branch/then/0/notify", "notify.inApp@1"},
                {"/workflows/0/steps/1/branch/else/0/call", "things.pay@1"},
            }));
  // A built-in record type has an operation that reads it, while a block's own type has none, and
  // the answer is then empty and not an error.
  EXPECT_EQ(record_read_op("sales.invoice"), "invoices.get@1");
  EXPECT_EQ(record_read_op("x.fleet.trip"), std::nullopt);

  for (const std::string_view good : {"0", "-12", "12.5", "12.50", "-0.05"}) {
    EXPECT_TRUE(is_money_string(good)) << good;
  }
  for (const std::string_view bad : {"", "-", "5.", ".5", "1.234", "1,00", "+1", " 1", "1e3"}) {
    EXPECT_FALSE(is_money_string(bad)) << bad;
    EXPECT_EQ(money_text_value(bad), std::nullopt) << bad;
  }
  // A single digit after the point is tenths, so "12.5" is 1250 cents and not 1205.
  EXPECT_EQ(money_text_value("12.5"), 1250);
  // The sign has to survive a whole part of zero: taken from the number 0 instead of the text, it
  // would be lost and the result would be 5.
  EXPECT_EQ(money_text_value("-0.05"), -5);
  EXPECT_EQ(money_text_value("92233720368547758.07"), 9223372036854775807);
  // The lowest 64-bit value is one further from zero than the highest, so reading the digits as a
  // positive number and negating it afterwards would overflow on this text. It must still be read,
  // while the same digits without the sign, on the next line, are one cent too many.
  EXPECT_EQ(money_text_value("-92233720368547758.08"), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(money_text_value("92233720368547758.08"), std::nullopt);
  // Too large already in whole units, before the step to cents: 10^20 does not fit in 64 bits even
  // without a sign.
  EXPECT_EQ(money_text_value("100000000000000000000"), std::nullopt);
}

// Five lists l0..l4 with fields a and b, and the given tasks, each listening
// for new records of the list it is given and making `makes` new records of
// the list after it; or listening and acting as written.
struct ChainTask {
  // From 0 to 4. With the default `to`, a task on list 4 that makes records would name a list that
  // is not declared, so the tasks placed there make none.
  int on;
  int makes = 1;
  // Tasks that share a trigger are given different orders, so that their ordering adds no finding
  // to the ones about budgets.
  int order = 0;                  // 0: none
  int to = -1;                    // the list it makes records of; -1: the one after its own
  std::string_view trigger = {};  // empty: new records of list `on`
  // A view, not a copy: the string behind it must live until `chain_findings` has run. When this
  // is set, `makes` and `to` have no effect.
  std::string_view steps = {};    // empty: `makes` new records
};

std::vector<std::string> chain_findings(const std::vector<ChainTask>& tasks) {
  std::string text = R"({"manifest":1,"id":"x.chain","version":"1.0.0","catalogue":44,)"
                     R"("name":"Chain","summary":"S","place":"Home","records":[)";
  for (int list = 0; list < 5; ++list) {
    if (list > 0) text += ",";
    const std::string type = "x.chain.l" + std::to_string(list);
    text += R"({"type":")" + type + R"(","label":{"one":"L","many":"Ls"},)" +
            R"("permissions":{"view":"x.chain.view","edit":"x.chain.edit"},)" +
            R"("fields":[{"key":"note","type":"text"},{"key":"a","type":"text"},)"
            R"({"key":"b","type":"text"}],"display":"note"})";
  }
  text += R"(],"workflows":[)";
  for (std::size_t i = 0; i < tasks.size(); ++i) {
    const ChainTask& task = tasks[i];
    std::string steps;
    for (int k = 0; k < task.makes; ++k) {
      if (k > 0) steps += ",";
      steps += R"({"id":"s)" + std::to_string(k) + R"(","onError":"stop","create":{"record":)" +
               R"("x.chain.l)" + std::to_string(task.to < 0 ? task.on + 1 : task.to) +
               R"(","fields":{}}})";
    }
    if (i > 0) text += ",";
    // The limit of 20 steps is as many as the longest task below has, so a case about what a task
    // sets off gets no finding about the task's own length.
    text += R"({"id":"w)" + std::to_string(i) + R"(","label":"W",)" +
            (task.order ? R"("order":)" + std::to_string(task.order) + "," : "") + R"("trigger":)" +
            (task.trigger.empty()
                 ? R"({"record":"x.chain.l)" + std::to_string(task.on) + R"(","created":true})"
                 : std::string(task.trigger)) +
            R"(,"steps":[)" + (task.steps.empty() ? steps : std::string(task.steps)) +
            R"(],"limits":{"steps":20,"postings":0,"value":"0"}})";
  }
  return flow_findings_of_text(text + "]}");
}

constexpr std::string_view kDraftAnInvoice =
    R"({"id":"s0","onError":"stop","call":"things.invoice@1"})";
constexpr std::string_view kNewInvoice = R"({"record":"sales.invoice","created":true})";

// Tasks that set each other off are held to the engine's budgets together,
// before the block is added: how deep they go, and how many one change starts.
TEST(FlowChecks, TasksThatStartEachOtherStayWithinTheBudgets) {
  const auto over = [](std::string_view pointer, std::string_view detail) {
    return "LIMIT_ABOVE_BUDGET " + std::string(pointer) + " " +
           flow_message(FindingCode::LimitAboveBudget, detail);
  };
  struct Case {
    std::string_view name;
    std::vector<ChainTask> tasks;
    std::vector<std::string> findings;
  };
  // A task on new records of l0 that writes the watched field `a` of its record
  // `sets` times, each write an update of its own.
  const auto setting = [](int sets) {
    std::string steps;
    for (int k = 0; k < sets; ++k) {
      if (k > 0) steps += ",";
      steps += R"({"id":"s)" + std::to_string(k) +
               R"(","onError":"stop","set":{"record":"$record","fields":{"a":"x"}}})";
    }
    return steps;
  };
  // Kept in named variables because the tasks hold views of them: a temporary would be gone by the
  // time the loop at the end reads the cases. Each write starts the watching task once, so 19
  // writes and the first task make 20 runs, and 20 writes make 21.
  const std::string nineteen_sets = setting(19);
  const std::string twenty_sets = setting(20);
  // A branch whose sides make `then` and `otherwise` new records of l1.
  const auto branching = [](int then, int otherwise) {
    // The prefix keeps the step ids of the two sides apart, t0 and e0 for instance, as both sides
    // belong to one workflow.
    const auto making = [](std::string_view side, int count) {
      std::string steps;
      for (int k = 0; k < count; ++k) {
        if (k > 0) steps += ",";
        steps += R"({"id":")" + std::string(side) + std::to_string(k) +
                 R"(","onError":"stop","create":{"record":"x.chain.l1","fields":{}}})";
      }
      return steps;
    };
    return R"({"id":"b","branch":{"if":true,"then":[)" + making("t", then) + R"(],"else":[)" +
           making("e", otherwise) + "]}}";
  };
  // A run takes one side of a branch, so the larger side counts. Five records on either side start
  // three tasks each, 15 runs and the first task, 16 in all; adding both sides up would give 31.
  // Seven against one gives 7 times 3 and 1, which is 22.
  const std::string five_either_way = branching(5, 5);
  const std::string seven_one_way = branching(7, 1);
  const std::vector<ChainTask> three_on_l1 = {{.on = 1, .makes = 0, .order = 1},
                                              {.on = 1, .makes = 0, .order = 2},
                                              {.on = 1, .makes = 0, .order = 3}};
  const auto with_three_on_l1 = [&](const std::string& steps) {
    std::vector<ChainTask> tasks{{.on = 0, .steps = steps}};
    tasks.insert(tasks.end(), three_on_l1.begin(), three_on_l1.end());
    return tasks;
  };
  constexpr std::string_view kWatchA = R"({"record":"x.chain.l0","updated":["a"]})";
  // A task's runs are itself plus, for each task it starts, the number of starts times that task's
  // runs. Over three levels, the middle task has 1 + 3 = 4 runs and the first 1 + 5 * 4 = 21. Two
  // tasks watching different fields of one list have 11 runs each and add up to 22, since one
  // update can change both fields. Tasks that start each other get the depth finding alone,
  // because their runs are left out of the count per change. Making records of a list nobody
  // listens to adds nothing.
  const Case cases[] = {
      {"three deep", {{0}, {1}, {2}}, {}},
      {"nineteen updates of a watched field",
       {{.on = 0, .steps = nineteen_sets}, {.on = 0, .makes = 0, .trigger = kWatchA}},
       {}},
      {"twenty updates of a watched field, each one",
       {{.on = 0, .steps = twenty_sets}, {.on = 0, .makes = 0, .trigger = kWatchA}},
       {over("/workflows/0/trigger", "one change can start 21 tasks from `w0`, the budget is 20")}},
      {"five on either side of a branch, three tasks on each",
       with_three_on_l1(five_either_way),
       {}},
      {"seven on one side of a branch, three tasks on each",
       with_three_on_l1(seven_one_way),
       {over("/workflows/0/trigger", "one change can start 22 tasks from `w0`, the budget is 20")}},
      {"a new record's fields are no update of it",
       {{.on = 0,
         .steps = R"({"id":"s0","onError":"stop","create":{"record":"x.chain.l1",)"
                  R"("fields":{"a":"x"}}})"},
        {.on = 1, .trigger = R"({"record":"x.chain.l1","updated":["a"]})"},
        {.on = 2},
        {.on = 3, .makes = 0}},
       {}},
      {"four deep",
       {{0}, {1}, {2}, {3}},
       {over("/workflows/0/trigger",
             "`w0` starts `w1` starts `w2` starts `w3`: 4 tasks deep, the budget is 3")}},
      {"four deep, listed from the end",
       {{3}, {2}, {1}, {0}},
       {over("/workflows/3/trigger",
             "`w3` starts `w2` starts `w1` starts `w0`: 4 tasks deep, the budget is 3")}},
      {"two that start each other",
       {{.on = 0}, {.on = 1, .to = 0}},
       {over("/workflows/0/trigger",
             "`w0` and `w1` can keep starting each other, the budget is 3")}},
      {"twenty in one change", {{.on = 0, .makes = 19}, {.on = 1, .makes = 0}}, {}},
      {"twenty-one in one change",
       {{.on = 0, .makes = 20}, {.on = 1, .makes = 0}},
       {over("/workflows/0/trigger", "one change can start 21 tasks from `w0`, the budget is 20")}},
      {"twenty-one over three levels",
       {{.on = 0, .makes = 5}, {.on = 1, .makes = 3}, {.on = 2}},
       {over("/workflows/0/trigger", "one change can start 21 tasks from `w0`, the budget is 20")}},
      {"twenty-one on one trigger",
       [] {
         std::vector<ChainTask> many;
         // None of these starts another, so no chain is deeper than one. They pass the budget
         // because a single new record starts all 21 together.
         for (int i = 1; i <= 21; ++i) many.push_back({.on = 4, .makes = 0, .order = i});
         return many;
       }(),
       {over("/workflows/0/trigger", "one change can start 21 tasks from `w0`, the budget is 20")}},
      {"one update of two watched fields",
       {{.on = 0, .makes = 10, .trigger = R"({"record":"x.chain.l0","updated":["a"]})"},
        {.on = 0, .makes = 10, .trigger = R"({"record":"x.chain.l0","updated":["b"]})"},
        {.on = 1, .makes = 0}},
       {over("/workflows/0/trigger", "one change can start 22 tasks from `w0`, the budget is 20")}},
      {"four deep through an update of any field",
       {{.on = 0,
         .steps = R"({"id":"s0","onError":"stop","create":{"record":"x.chain.l1","fields":{}}},)"
                  R"({"id":"s1","onError":"stop","set":{"record":"$steps.s0",)"
                  R"("fields":{"a":"x"}}})"},
        {.on = 1, .trigger = R"({"record":"x.chain.l1","updated":[]})"},
        {.on = 2},
        {.on = 3, .makes = 0}},
       {over("/workflows/0/trigger",
             "`w0` starts `w1` starts `w2` starts `w3`: 4 tasks deep, the budget is 3")}},
      {"four deep through an operation's invoice",
       {{.on = 0, .steps = kDraftAnInvoice},
        {.on = 1, .to = 2, .trigger = kNewInvoice},
        {.on = 2},
        {.on = 3, .makes = 0}},
       {over("/workflows/0/trigger",
             "`w0` starts `w1` starts `w2` starts `w3`: 4 tasks deep, the budget is 3")}},
      {"twenty-one from a person's invoice, after the call and on the new invoice",
       [] {
         std::vector<ChainTask> many;
         for (int i = 1; i <= 11; ++i) {
           many.push_back(
               {.on = 4, .makes = 0, .order = i, .trigger = R"({"after":"things.invoice@1"})"});
         }
         // The orders begin at 1 again because this is another trigger. Creating an invoice
         // through the op is both a call and a new record, so these 10 join the 11 above for 21. A
         // new invoice counted without the call would start 10.
         for (int i = 1; i <= 10; ++i) {
           many.push_back({.on = 4, .makes = 0, .order = i, .trigger = kNewInvoice});
         }
         return many;
       }(),
       {over("/workflows/0/trigger", "one change can start 21 tasks from `w0`, the budget is 20")}},
  };
  for (const Case& c : cases) EXPECT_EQ(chain_findings(c.tasks), c.findings) << c.name;
}

// The decision moves the trip along the approvals' transition in the same
// write: the tasks waiting for the decision and those on the state it leads
// to start under one change, the rejection's state with a rejection only.
TEST(FlowChecks, AnApprovalDecisionStartsItsTasksAndThoseOnItsStateTogether) {
  // Builds `decided` tasks on the decision, then `moved` tasks on the approved state, then one on
  // new invoices. With 11 and 9, the first task has 2 runs through its invoice and the other ten
  // have 1, which makes 12, and the 9 on the state bring it to 21. With 10 and 9 it is 20, just
  // within the budget.
  const auto tasks = [](int decided, std::string_view status, int moved) {
    const std::string decided_trigger =
        R"({"approvalDecided":"x.fleet.trip","status":")" + std::string(status) + R"("})";
    std::string text;
    int order = 0;
    const auto add = [&](std::string_view trigger, std::string_view steps) {
      if (!text.empty()) text += ",";
      // The id takes the number before it is raised and the order takes it after, so `w0` has
      // order 1. An order of 0 is not used, and no two tasks share one, whatever their triggers.
      const std::string index = std::to_string(order++);
      text += R"({"id":"w)" + index + R"(","label":"W","order":)" + std::to_string(order) +
              R"(,"trigger":)" + std::string(trigger) + R"(,"steps":[)" + std::string(steps) +
              R"(],"limits":{"steps":1,"postings":0,"value":"0"}})";
    };
    // The first task drafts an invoice, which one more task listens to.
    for (int i = 0; i < decided; ++i) add(decided_trigger, i == 0 ? kDraftAnInvoice : "");
    for (int i = 0; i < moved; ++i)
      add(R"({"record":"x.fleet.trip","transitioned":"approved"})", "");
    add(kNewInvoice, "");
    return flow_test_findings(text);
  };
  // Reported at `w0`, the first task the decision starts, although the nine tasks on the state and
  // the one on the invoice are part of the count.
  const std::string twenty_one =
      "LIMIT_ABOVE_BUDGET /workflows/0/trigger " +
      flow_message(FindingCode::LimitAboveBudget,
                   "one change can start 21 tasks from `w0`, the budget is 20");
  const struct {
    std::string_view name;
    std::vector<std::string> findings;
    std::vector<std::string> expected;
  } cases[] = {
      {"eleven on the OK, nine on its state, one on the invoice",
       tasks(11, "approved", 9),
       {twenty_one}},
      {"ten on the OK, nine on its state, one on the invoice", tasks(10, "approved", 9), {}},
      {"eleven on a rejection, nine on the OK's state", tasks(11, "rejected", 9), {}},
  };
  // In the last case the 12 runs of the rejection and the 9 on the approved state belong to
  // different decisions, so neither sum nears 20. Added together they would be 21 and the case
  // would fail.
  for (const auto& c : cases) EXPECT_EQ(c.findings, c.expected) << c.name;
}

}  // namespace
}  // namespace tavoro::ext
