/*
 * Checks the shape of state machines and the two lookups on them. states_with and written_with
 * wrap the same transitions in an input and in its expected output, so a case spells out only the
 * transition it is about. The shared helpers then compare the written JSON or the exact error
 * text.
 */
#include "ext/record_states.hpp"

#include <gtest/gtest.h>

#include "ext/testing/manifest_reading.hpp"

namespace tavoro::ext {
namespace {

using StatesKind = RecordKind<States>;
using testing::Refusal;
using testing::RoundTrip;

// Four cases expect this one text, since a bad `from` is reported alike whatever is wrong inside
// it.
constexpr std::string_view kOneOrMany = "data did not match any variant of untagged enum OneOrMany";

// States of a draft that is sent, with `transitions` as given.
std::string states_with(std::string_view transitions) {
  return R"({"initial":"draft","list":["draft","sent"],"transitions":[)" +
         std::string(transitions) + "]}";
}

std::string written_with(std::string_view transitions) {
  // Differs from the input of states_with by the empty `terminal` and `editableIn`, which are
  // written even though they were not given.
  return R"({"initial":"draft","list":["draft","sent"],"terminal":[],"transitions":[)" +
         std::string(transitions) + R"(],"editableIn":[]})";
}

// `"draft"` and `["draft"]` mean the same single state, yet each must come back as it was given,
// and an empty list stays an empty list.
TEST(StatesShape, EveryListIsWrittenAndFromKeepsItsForm) {
  // Written keys follow the table, so `by` comes before `note` although the input has them the
  // other way round. Arrays may stop early: `["draft","send","sent"]` covers the three required
  // keys of a transition, and four elements are enough for the states because only `editableIn` is
  // left.
  const RoundTrip trips[] = {
      {states_with(""), written_with("")},
      {R"({"initial":"d","list":[],"terminal":[],"transitions":[],"editableIn":[]})",
       R"({"initial":"d","list":[],"terminal":[],"transitions":[],"editableIn":[]})"},
      {states_with(R"({"from":"draft","action":"send","to":"sent"})"),
       written_with(R"({"from":"draft","action":"send","to":"sent"})")},
      {states_with(R"({"from":["draft"],"action":"send","to":"sent"})"),
       written_with(R"({"from":["draft"],"action":"send","to":"sent"})")},
      {states_with(R"({"from":[],"action":"send","to":"sent"})"),
       written_with(R"({"from":[],"action":"send","to":"sent"})")},
      // A false note and null optional keys are not written back; a true note is.
      {states_with(R"({"from":"draft","action":"send","to":"sent","note":false,"perm":null,)"
                   R"("by":null,"undoAction":null},{"from":"sent","action":"back","to":"draft",)"
                   R"("note":true,"by":{"workflow":null}})"),
       written_with(R"({"from":"draft","action":"send","to":"sent"},)"
                    R"({"from":"sent","action":"back","to":"draft","by":"workflow","note":true})")},
      {states_with(R"(["draft","send","sent"])"),
       written_with(R"({"from":"draft","action":"send","to":"sent"})")},
      {R"(["draft",["draft","sent"],[],[]])",
       R"({"initial":"draft","list":["draft","sent"],"terminal":[],"transitions":[],)"
       R"("editableIn":[]})"},
  };
  testing::expect_round_trips<StatesKind>(trips);
}

TEST(StatesShape, RefusesWhatIsNotAStateMachine) {
  // Three elements are too few for the states, since the required `transitions` is the fourth. A
  // transition array of two lacks `to` in the same way. Only `from` takes a list of states, so
  // `"to":["sent"]` is refused with the ordinary string message.
  const Refusal refusals[] = {
      {R"({"initial":"draft","list":["draft"]})", "missing field `transitions`"},
      {R"({"list":[],"transitions":[]})", "missing field `initial`"},
      {R"("draft")", R"(invalid type: string "draft", expected struct States)"},
      {R"({"initial":"d","list":[],"transitions":[],"terminal":null})",
       "invalid type: null, expected a sequence"},
      {states_with(R"({"from":7,"action":"send","to":"sent"})"), std::string(kOneOrMany)},
      {states_with(R"({"from":null,"action":"send","to":"sent"})"), std::string(kOneOrMany)},
      {states_with(R"({"from":{"draft":null},"action":"send","to":"sent"})"),
       std::string(kOneOrMany)},
      {states_with(R"({"from":["draft",1],"action":"send","to":"sent"})"), std::string(kOneOrMany)},
      {states_with(R"({"from":"draft","action":"send","to":["sent"]})"),
       "invalid type: sequence, expected a string"},
      {states_with(R"({"from":"draft","action":"send","to":"sent","note":null})"),
       "invalid type: null, expected a boolean"},
      {states_with(R"({"from":"draft","action":"send","to":"sent","by":"Workflow"})"),
       "unknown variant `Workflow`, expected one of `approvals`, `workflow`"},
      {states_with(R"({"from":"draft","action":"send","to":"sent","label":"Send"})"),
       "unknown field `label`, expected one of `from`, `action`, `to`, `perm`, `by`, `note`, "
       "`undoAction`"},
      {states_with(R"({"from":"draft","to":"sent"})"), "missing field `action`"},
      {states_with(R"(["draft","send"])"),
       "invalid length 2, expected struct Transition with 7 elements"},
      {states_with(R"("send")"), R"(invalid type: string "send", expected struct Transition)"},
      {R"(["draft",["draft"],[]])", "invalid length 3, expected struct States with 5 elements"},
  };
  testing::expect_refused<StatesKind>(refusals);
}

TEST(StatesShape, ATransitionIsFoundByItsExactAction) {
  // Both transitions have the action `send`, so the lookup has to choose between them.
  const auto states =
      read_text_as<StatesKind>(states_with(R"({"from":"draft","action":"send","to":"sent"},)"
                                           R"({"from":["sent","draft"],"action":"send","to":"x"})"))
          .value();
  // Comparing addresses proves that the first of the two is returned, and that it is the element
  // itself, not a copy.
  EXPECT_EQ(find_transition(states, "send"), &states.transitions[0]);
  EXPECT_EQ(find_transition(states, "Send"), nullptr);
  EXPECT_EQ(from_states(states.transitions[0]), std::vector<std::string>{"draft"});
  // The list form keeps its given order, `sent` before `draft`.
  EXPECT_EQ(from_states(states.transitions[1]), (std::vector<std::string>{"sent", "draft"}));
  // A repeated key is refused inside a nested transition as well, even though the first `perm` is
  // null and would by itself count as unset.
  testing::expect_duplicate_refused<StatesKind>(
      states_with(R"({"from":"draft","action":"send","to":"sent","perm":null,"perm":"x.a.b"})"),
      "perm");
}

}  // namespace
}  // namespace tavoro::ext
