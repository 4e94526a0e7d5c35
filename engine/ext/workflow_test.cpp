/*
 * Checks how workflows and their triggers are read, written, refused, compared and sorted into
 * kinds. Most cases are rows of JSON text beside the expected text, message or kind. A common
 * opening with a manual trigger keeps workflow rows down to the members under test, while trigger
 * rows are read on their own. The identity cases build on the written form: texts that read as the
 * same trigger must give the same string.
 */
#include "ext/workflow.hpp"

#include <gtest/gtest.h>

#include "ext/testing/manifest_reading.hpp"

namespace tavoro::ext {
namespace {

// Ends in a comma, so at least one member has to follow; an empty addition would leave `,}`, which
// is not JSON.
constexpr std::string_view kWorkflowStart = R"({"id":"w","label":"W","trigger":{"manual":{}},)";

std::string workflow_with(std::string_view members) {
  return std::string(kWorkflowStart) + std::string(members) + "}";
}

TEST(Workflows, WorkflowsWriteBackWhatTheyHoldAndNoneNever) {
  // Serves as the expected text for two inputs, one with its optional keys set to null and one in
  // array form, since both hold the same workflow.
  const std::string minimal = workflow_with(R"("steps":[])");
  std::vector<testing::RoundTrip> trips{
      {workflow_with(R"("order":null,"when":null,"steps":[],"limits":null)"), minimal},
      {workflow_with(R"("steps":[],"limits":{"value":"50.00","postings":1,"steps":3})"),
       workflow_with(R"("steps":[],"limits":{"steps":3,"postings":1,"value":"50.00"})")},
      {R"(["w","W",null,{"manual":{}},null,[]])", minimal},
  };
  // These conditions look empty but are values. Only null counts as no condition, so a test for
  // truth instead of presence would lose them.
  for (const std::string_view condition : {"false", "0", "{}"}) {
    const std::string text =
        std::string(kWorkflowStart) + R"("when":)" + std::string(condition) + R"(,"steps":[]})";
    trips.push_back({text, text});
  }
  testing::expect_round_trips<RecordKind<Workflow>>(trips);
}

// Writing goes by presence: `"created":false` and `"updated":[]` survive, null keys do not. `days`
// is the exception, where null is itself a value. The array case stops after three places, which
// is allowed because the other keys are optional.
TEST(Workflows, TriggersWriteBackThePresentKeysOnlyFalseAndEmptyListsIncluded) {
  const testing::RoundTrip cases[] = {
      {R"({})", R"({})"},
      {R"({"manual":{}})", R"({"manual":{}})"},
      {R"({"manual":null,"created":null,"updated":null})", R"({})"},
      {R"({"created":false,"record":"x.f.trip"})", R"({"record":"x.f.trip","created":false})"},
      {R"({"record":"x.f.trip","updated":[]})", R"({"record":"x.f.trip","updated":[]})"},
      {R"({"record":"x.f.trip","dateReached":{"days":null,"field":"due"}})",
       R"({"record":"x.f.trip","dateReached":{"field":"due","days":null}})"},
      {R"([null,"x.f.trip",true])", R"({"record":"x.f.trip","created":true})"},
  };
  testing::expect_round_trips<RecordKind<Trigger>>(cases);
}

TEST(Workflows, ReadersRefuseByTheSharedRules) {
  // 4294967296 is one more than a u32 can hold, and -1 is below its range, so both are invalid
  // values; 1.5 is no integer and is refused as a wrong type. The four-element array ends before
  // the required `steps`, and its message names the full count of seven.
  const testing::Refusal workflows[] = {
      {workflow_with(R"("steps":null)"), "invalid type: null, expected a sequence"},
      {R"({"id":"w","label":"W","trigger":null,"steps":[]})",
       "invalid type: null, expected struct Trigger"},
      {R"({"id":"w","label":"W","steps":[]})", "missing field `trigger`"},
      {workflow_with(R"("order":-1,"steps":[])"), "invalid value: integer `-1`, expected u32"},
      {workflow_with(R"("order":4294967296,"steps":[])"),
       "invalid value: integer `4294967296`, expected u32"},
      {workflow_with(R"("order":1.5,"steps":[])"),
       "invalid type: floating point `1.5`, expected u32"},
      {R"(["w","W",null,{}])", "invalid length 4, expected struct Workflow with 7 elements"},
      {workflow_with(R"("steps":[],"limits":{"steps":1,"postings":1,"value":"1","cap":2})"),
       "unknown field `cap`, expected one of `steps`, `postings`, `value`, `notify`"},
      {workflow_with(R"("steps":[],"limits":{"steps":1,"value":"1"})"), "missing field `postings`"},
      {R"("w")", R"(invalid type: string "w", expected struct Workflow)"},
  };
  testing::expect_refused<RecordKind<Workflow>>(workflows);
  // The nested records have required keys of their own: a schedule without `tz` is refused
  // although `schedule` itself is optional.
  const testing::Refusal triggers[] = {
      {R"({"on":"x"})",
       "unknown field `on`, expected one of `after`, `record`, `created`, `transitioned`, "
       "`updated`, `dateReached`, `approvalDecided`, `status`, `schedule`, `manual`"},
      {R"({"schedule":{"cron":"0 * * * *"}})", "missing field `tz`"},
      {R"({"record":"r","dateReached":{"field":"due"}})", "missing field `days`"},
      {R"({"record":"r","created":"yes"})", R"(invalid type: string "yes", expected a boolean)"},
      {R"({"record":"r","updated":"km"})", R"(invalid type: string "km", expected a sequence)"},
  };
  testing::expect_refused<RecordKind<Trigger>>(triggers);
  const auto later = testing::expect_duplicate_refused<RecordKind<Workflow>>(
      R"({"id":"w","label":"W","trigger":{"manual":{}},"trigger":{"after":"a@1"},"steps":[]})",
      "trigger");
  // The returned workflow holds the second of the two triggers, the one with `after`, not the
  // manual one.
  EXPECT_EQ(later.trigger.after, "a@1");
}

ReadResult<Trigger> trigger_from(std::string_view text) {
  return read_text_as<RecordKind<Trigger>>(text);
}

// The identity comes from the value, not from the source text, so `created` before `record` gives
// the same string as the reverse. The third comparison repeats this for a trigger read from a JSON
// tree.
TEST(Workflows, EqualTriggersHaveOneIdentityWhateverTheirKeyOrder) {
  const auto created_first = trigger_from(R"({"created":true,"record":"x.fleet.trip"})");
  const auto record_first = trigger_from(R"({"record":"x.fleet.trip","created":true})");
  ASSERT_TRUE(created_first);
  ASSERT_TRUE(record_first);
  EXPECT_EQ(trigger_identity(*created_first), R"({"record":"x.fleet.trip","created":true})");
  EXPECT_EQ(trigger_identity(*created_first), trigger_identity(*record_first));
  EXPECT_EQ(trigger_identity(testing::read_tree_of<RecordKind<Trigger>>(
                                 R"({"created":true,"record":"x.fleet.trip"})")
                                 .value()),
            trigger_identity(*record_first));

  // Lists keep their order and numbers their form, so these differ.
  const std::pair<std::string_view, std::string_view> different[] = {
      {R"({"record":"r","updated":["a","b"]})", R"({"record":"r","updated":["b","a"]})"},
      {R"({"record":"r","dateReached":{"field":"d","days":3}})",
       R"({"record":"r","dateReached":{"field":"d","days":3.0}})"},
  };
  // Comparison is by text, not by meaning: 3 and 3.0 are equal as numbers but make two identities,
  // and so do the lists a, b and b, a.
  for (const auto& [one, other] : different) {
    EXPECT_NE(trigger_identity(trigger_from(one).value()),
              trigger_identity(trigger_from(other).value()))
        << one;
  }
}

// The rows with no kind mark the edges: `record` alone, `created` set to false, and `created`
// without a `record`. Rows with two candidates show which one wins: an empty `updated` list still
// beats `"created":true`, and `transitioned` beats `updated`.
TEST(Workflows, ATriggersKindIsTheFirstPresentInTheFixedOrder) {
  const std::pair<std::string_view, std::optional<TriggerKind>> cases[] = {
      {R"({})", std::nullopt},
      {R"({"record":"r"})", std::nullopt},
      {R"({"record":"r","created":false})", std::nullopt},
      {R"({"created":true})", std::nullopt},
      {R"({"record":"r","created":true})", TriggerKind::RecordCreated},
      {R"({"record":"r","created":true,"updated":[]})", TriggerKind::RecordUpdated},
      {R"({"record":"r","updated":["a"],"transitioned":"sent"})", TriggerKind::RecordTransitioned},
      {R"({"record":"r","dateReached":{"field":"d","days":1}})", TriggerKind::DateReached},
      {R"({"after":"bills.create@1","manual":{}})", TriggerKind::After},
      {R"({"record":"r","approvalDecided":"r","status":"approved"})", TriggerKind::ApprovalDecided},
      {R"({"schedule":{"cron":"0 * * * *","tz":"book"},"manual":{}})", TriggerKind::Schedule},
      {R"({"manual":{}})", TriggerKind::Manual},
  };
  for (const auto& [text, kind] : cases) {
    // The text is added to the failure output because all rows share this one check.
    EXPECT_EQ(trigger_kind(trigger_from(text).value()), kind) << text;
  }
}

}  // namespace
}  // namespace tavoro::ext
