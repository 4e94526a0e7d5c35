/*
 * Checks the JSON form of workflow steps from both sides: what is written back after reading, and
 * which message a refused text gives. Further cases fix the choice of a step's kind and the depth
 * to which branches may nest. The shared helpers take tables of cases, so a new rule usually needs
 * just one more row. Expected messages list keys in table order, and a change to the step tables
 * shows up here.
 */
#include "ext/workflow_step.hpp"

#include <gtest/gtest.h>

#include "core/json_text.hpp"
#include "ext/testing/manifest_reading.hpp"

namespace tavoro::ext {
namespace {

// Null optional keys vanish, while empty maps and lists stay. The map case gives `km` twice and
// keeps the later value, 3; its keys come back sorted, also inside the nested `day` object. The
// last case reads a step and its `set` as arrays, by place.
TEST(WorkflowSteps, StepsWriteBackTheirPresentKeysAndMapsInByteOrder) {
  const testing::RoundTrip cases[] = {
      {R"({"id":"s"})", R"({"id":"s"})"},
      {R"({"id":"s","call":null,"args":null,"onError":null})", R"({"id":"s"})"},
      {R"({"id":"s","call":"bills.create@1","args":{}})",
       R"({"id":"s","call":"bills.create@1","args":{}})"},
      {R"({"id":"s","create":{"record":"x.f.trip","fields":{"km":2,"km":3,"day":{"b":1,"a":2}}}})",
       R"({"id":"s","create":{"record":"x.f.trip","fields":{"day":{"a":2,"b":1},"km":3}}})"},
      {R"({"id":"s","transition":{"record":"$record","action":"send","set":null}})",
       R"({"id":"s","transition":{"record":"$record","action":"send"}})"},
      {R"({"id":"s","branch":{"if":null}})", R"({"id":"s","branch":{"if":null,"then":[]}})"},
      {R"({"id":"s","notify":{"to":[{},{"role":"$slot.r","creator":"$record"}],"text":"Hi"}})",
       R"({"id":"s","notify":{"to":[{},{"role":"$slot.r","creator":"$record"}],"text":"Hi"}})"},
      {R"({"id":"s","notify":{"to":[],"text":"Hi"}})",
       R"({"id":"s","notify":{"to":[],"text":"Hi"}})"},
      {R"(["s",null,null,null,null,["$record",{}],null,null,null,{"stop":null}])",
       R"({"id":"s","set":{"record":"$record","fields":{}},"onError":"stop"})"},
  };
  testing::expect_round_trips<RecordKind<Step>>(cases);
}

TEST(WorkflowSteps, ReadersRefuseByTheSharedRules) {
  // The wording is compared too, including the key lists and the element counts. An array may be
  // refused for its length alone: `submit` has one key, so two values are too many, and a step has
  // ten, so eleven are.
  const testing::Refusal cases[] = {
      {R"({"call":"a@1"})", "missing field `id`"},
      {R"({"id":1})", "invalid type: integer `1`, expected a string"},
      {R"({"id":"s","onError":"Todo"})", "unknown variant `Todo`, expected one of `todo`, `stop`"},
      {R"({"id":"s","wait":1})",
       "unknown field `wait`, expected one of `id`, `call`, `args`, `create`, `transition`, "
       "`set`, `submit`, `notify`, `branch`, `onError`"},
      {R"({"id":"s","create":{"record":"r","fields":null}})", "invalid type: null, expected a map"},
      {R"({"id":"s","set":{"record":"r","fields":null}})", "invalid type: null, expected a map"},
      {R"({"id":"s","notify":{"to":null,"text":"t"}})", "invalid type: null, expected a sequence"},
      {R"({"id":"s","notify":{"to":[{"boss":"$record"}],"text":"t"}})",
       "unknown field `boss`, expected one of `role`, `person`, `employee`, `managerOf`, "
       "`creator`"},
      {R"({"id":"s","branch":{"if":true,"then":null}})", "invalid type: null, expected a sequence"},
      {R"({"id":"s","branch":{"if":true,"else":null}})", "invalid type: null, expected a sequence"},
      {R"({"id":"s","branch":{"then":[]}})", "missing field `if`"},
      {R"({"id":"s","branch":{"if":1,"when":2}})",
       "unknown field `when`, expected one of `if`, `then`, `else`"},
      {R"({"id":"s","create":"x.f.trip"})",
       R"(invalid type: string "x.f.trip", expected struct CreateStep)"},
      {R"({"id":"s","submit":["r",1]})",
       "invalid length 2, expected struct SubmitStep with 1 element"},
      {R"(["s",null,null,null,null,null,null,null,null,null,null])",
       "invalid length 11, expected struct Step with 10 elements"},
  };
  testing::expect_refused<RecordKind<Step>>(cases);
  // A repeated key in a record is refused, unlike a repeated name inside a map such as `fields`.
  testing::expect_duplicate_refused<RecordKind<Step>>(R"({"id":"s","call":"a@1","call":"b@1"})",
                                                      "call");
}

// The rows put a later action first in the text, or pair two actions, to show that text order has
// no say.
TEST(WorkflowSteps, AStepsKindIsItsFirstActionInTheFixedOrder) {
  const std::pair<std::string_view, std::optional<StepKind>> cases[] = {
      {R"({"id":"s"})", std::nullopt},
      {R"({"id":"s","args":{}})", std::nullopt},
      {R"({"id":"s","notify":{"to":[],"text":"t"},"call":"a@1"})", StepKind::Call},
      {R"({"id":"s","create":{"record":"r","fields":{}},"branch":{"if":true}})", StepKind::Branch},
      {R"({"id":"s","submit":{"record":"r"},"set":{"record":"r","fields":{}}})", StepKind::Set},
      {R"({"id":"s","notify":{"to":[],"text":"t"}})", StepKind::Notify},
  };
  for (const auto& [text, kind] : cases) {
    EXPECT_EQ(step_kind(read_text_as<RecordKind<Step>>(text).value()), kind) << text;
  }
}

// Branches within branches as deep as text may nest, then one level past it.
std::string nested_branches(std::size_t depth) {
  // Depth 0 gives the leaf alone; depth 1 gives
  // `{"id":"s","branch":{"if":true,"then":[{"id":"leaf"}]}}`.
  std::string text;
  for (std::size_t level = 0; level < depth; ++level)
    text += R"({"id":"s","branch":{"if":true,"then":[)";
  text += R"({"id":"leaf"})";
  // Each round closes what one round above opened: the list, the branch and the step.
  for (std::size_t level = 0; level < depth; ++level) text += "]}}";
  return text;
}

TEST(WorkflowSteps, BranchesNestAsDeepAsTheReaderAdmitsAndNoFurther) {
  // Each level is a step, its branch and its list: three levels of JSON.
  const std::size_t deepest = (core::kMaxJsonDepth - 1) / 3;
  // The 1 taken off the limit is the leaf's own object. Were the limit 10, `deepest` would be 3,
  // using 3 * 3 + 1 = 10 levels.
  const std::string deep = nested_branches(deepest);
  const testing::RoundTrip trips[] = {{deep, deep}};
  // The text can be its own expected output because `then` is always written and the empty `else`
  // is left out.
  testing::expect_round_trips<RecordKind<Step>>(trips);
  const auto read = testing::read_tree_of<RecordKind<Step>>(deep);
  ASSERT_TRUE(read) << describe(read.error());
  EXPECT_EQ(step_kind(*read), StepKind::Branch);

  // Division drops a remainder of at most two levels, and one more branch needs three, so this
  // passes the limit whatever its value.
  const std::string too_deep = nested_branches(deepest + 1);
  const auto from_text = read_text_as<RecordKind<Step>>(too_deep);
  ASSERT_FALSE(from_text);
  // Checking the fault itself shows that depth caused the refusal, not some slip in the built
  // text.
  EXPECT_EQ(from_text.error().fault, core::ReadFault::RecursionLimit);
}

}  // namespace
}  // namespace tavoro::ext
