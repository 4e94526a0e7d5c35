#include "ext/validate/flow/flow_checks.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace tavoro::ext {
namespace {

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

// A catalogue of two ops: one that posts, and one that cannot be taken back.
Capabilities flow_test_catalogue() {
  Capabilities catalogue;
  catalogue.catalogue = 44;
  catalogue.ops = {flow_test_op("things.post", OpClass::Post, false),
                   flow_test_op("things.pay", OpClass::MoneyOut, true)};
  return catalogue;
}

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
                            .trigger_targets = {},
                            .text_bytes = text.size()};
  check_flow(context);
  order_findings(context.findings);
  std::vector<std::string> out;
  for (const Finding& finding : context.findings) {
    out.push_back(std::string(finding.code()) + " " + finding.pointer + " " + finding.message);
  }
  return out;
}

std::vector<std::string> flow_test_findings(std::string_view workflows) {
  return flow_findings_of_text(std::string(kTrips) + std::string(workflows) + "]}");
}

std::string flow_workflow(std::string_view trigger, std::string_view steps,
                          std::string_view limits = R"({"steps":9,"postings":9,"value":"0"})") {
  return R"({"id":"w","label":"W","trigger":)" + std::string(trigger) + R"(,"steps":[)" +
         std::string(steps) + R"(],"limits":)" + std::string(limits) + "}";
}

std::string flow_message(FindingCode code, std::string_view detail) {
  return new_finding(code, "", detail).message;
}

TEST(FlowChecks, PostingsAndPivotsByWhatStartedTheRun) {
  constexpr std::string_view kCalls =
      R"({"id":"a","call":"things.post@1","onError":"stop"},)"
      R"({"id":"b","branch":{"if":true,"then":[{"id":"c","call":"things.pay@1","onError":"stop"}]}})";
  const std::string created = R"({"record":"x.fleet.trip","created":true})";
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
  EXPECT_TRUE(flow_test_findings(
                  flow_workflow(R"({"record":"x.fleet.trip","transitioned":"approved"})", kCalls))
                  .empty());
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
  EXPECT_TRUE(std::ranges::none_of(from_step, [](const std::string& finding) {
    return finding.starts_with("SYSTEM_FIELD_WRITE");
  }));
  const auto literal = flow_test_findings(flow_workflow(
      R"({"approvalDecided":"x.fleet.trip","status":"approved"})",
      R"({"id":"s","set":{"record":"$record","fields":{"paid_ref":"x"}},"onError":"stop"})"));
  EXPECT_EQ(
      literal,
      (std::vector<std::string>{"SYSTEM_FIELD_WRITE /workflows/0/steps/0/set/fields/paid_ref " +
                                flow_message(FindingCode::SystemFieldWrite, "paid_ref")}));
}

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
  ASSERT_EQ(findings.size(), 1U);
  EXPECT_TRUE(findings.front().starts_with("UNKNOWN_KEY /workflows/0/steps/0/args/extra"))
      << findings.front();
}

TEST(FlowChecks, AnUndoNeedsNoUndoOfItsOwn) {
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
  EXPECT_EQ(step_op_uses(manifest->workflows[0].steps, "/workflows/0/steps"),
            (std::vector<StepOpUse>{
                {"/workflows/0/steps/0/call", "things.post@1"},
                {"/workflows/0/steps/1/branch/then/0/notify", "notify.inApp@1"},
                {"/workflows/0/steps/1/branch/else/0/call", "things.pay@1"},
            }));
  EXPECT_EQ(record_read_op("sales.invoice"), "invoices.get@1");
  EXPECT_EQ(record_read_op("x.fleet.trip"), std::nullopt);

  for (const std::string_view good : {"0", "-12", "12.5", "12.50", "-0.05"}) {
    EXPECT_TRUE(is_money_string(good)) << good;
  }
  for (const std::string_view bad : {"", "-", "5.", ".5", "1.234", "1,00", "+1", " 1", "1e3"}) {
    EXPECT_FALSE(is_money_string(bad)) << bad;
    EXPECT_EQ(money_text_value(bad), std::nullopt) << bad;
  }
  EXPECT_EQ(money_text_value("12.5"), 1250);
  EXPECT_EQ(money_text_value("-0.05"), -5);
  EXPECT_EQ(money_text_value("92233720368547758.07"), 9223372036854775807);
  EXPECT_EQ(money_text_value("-92233720368547758.08"), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(money_text_value("92233720368547758.08"), std::nullopt);
  EXPECT_EQ(money_text_value("100000000000000000000"), std::nullopt);
}

}  // namespace
}  // namespace tavoro::ext
