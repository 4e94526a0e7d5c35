/*
 * Pins the plan's compact text to fixed bytes and a fixed SHA-256, and checks which inputs read
 * back to the same plan and which are refused. The cases start from one golden text and change a
 * single passage with edited, or rebuild it as an array with positional. Accepted texts are
 * written again and compared with the golden bytes; refused ones are compared by their full error
 * message.
 */
#include "changes/plan_record.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "changes/compact_text.hpp"
#include "changes/json_text.hpp"
#include "changes/testing/plan_fixture.hpp"
#include "changes/testing/text_edits.hpp"
#include "core/sha256.hpp"

namespace tavoro::changes {
namespace plan_test {

using testing::edited;
using testing::fixture_plan;
using testing::fixture_plan_text;

std::string written(const Plan& plan) {
  std::string out;
  write_plan_json(out, plan);
  return out;
}

// The plan's members as the array of its twelve fields in declaration order.
std::string positional(const std::string& text, std::size_t count) {
  // Must list the names in the order of the plan's field table, since the array form carries no
  // names and is matched by place alone.
  static constexpr std::string_view kNames[] = {
      "preview", "steps",  "pre",  "expected",    "post_expected",  "dedup_keys",
      "kinds",   "blocks", "undo", "undo_groups", "completed_undo", "stock_lines"};
  const core::Json tree = read_value_tree(text).value();
  core::Json items = core::Json::array();
  // The index wraps round: a count of 11 drops stock_lines, and a count of 13 adds the preview
  // again as a well-formed element too many.
  for (std::size_t i = 0; i < count; ++i) items.push_back(tree.at(std::string(kNames[i % 12])));
  return tree_text(items);
}

TEST(PlanRecord, FixedPlanGivesItsGoldenBytesAndHash) {
  const std::string text = written(fixture_plan());
  EXPECT_EQ(text, fixture_plan_text());
  EXPECT_EQ(written(fixture_plan()), text);
  // The digest is a second pin on the same bytes. A deliberate change to the text needs both the
  // fixture text and this value updated, and hashes taken over the old text will no longer match.
  EXPECT_EQ(core::to_hex_lower(core::sha256(text)),
            "720babed0cb790b0279b60de0284786f5a47714ce7c1cdc59a8b5ea9cd3b41f5");
}

// Whatever the member order, spacing or form the plan was read from, it
// writes the same bytes: the hash of a plan made afresh matches.
TEST(PlanRecord, EveryReadFormWritesTheSameBytes) {
  const std::string golden = fixture_plan_text();
  // Going through a value tree sorts the members by name, so this text has the same content in
  // another order.
  const std::string sorted = tree_text(read_value_tree(golden).value());
  // The second edit also swaps two members of a nested object, so member order is tested below the
  // top level too.
  const std::string spaced =
      edited(edited(golden, R"({"preview":)", "{ \"preview\" :\n "),
             R"({"amount":250000,"id":"b-1"})", R"({ "id" : "b-1", "amount" : 250000 })");
  // The unknown member holds a `kinds` of its own. It has to be skipped whole, without that inner
  // name counting as a duplicate of the plan's `kinds`.
  const std::string extra =
      edited(golden, R"("kinds":)", R"("later":{"kinds":[1,{"x":null}]},"kinds":)");
  for (const std::string& text : {golden, sorted, spaced, extra, positional(golden, 12)}) {
    const auto plan = read_plan_text(text);
    ASSERT_TRUE(plan.has_value()) << describe(plan.error()) << "\n" << text;
    EXPECT_EQ(*plan, fixture_plan());
    EXPECT_EQ(written(*plan), golden);
  }
}

TEST(PlanRecord, EmptyPlanWritesEmptyListsAndReadsBack) {
  const Plan plan{};
  const std::string text = written(plan);
  // Only the tail is searched for, from `steps` to the closing brace, because the text opens with
  // the preview. An empty list is written as [] and not left out; reading back depends on that,
  // since a missing list is an error.
  EXPECT_NE(text.find(R"("steps":[],"pre":[],"expected":[],"post_expected":[],"dedup_keys":[],)"
                      R"("kinds":[],"blocks":[],"undo":[],"undo_groups":[],"completed_undo":[],)"
                      R"("stock_lines":[]})"),
            std::string::npos)
      << text;
  EXPECT_EQ(read_plan_text(text), plan);
}

struct ErrorCase {
  std::string text;
  std::string error;
};

TEST(PlanRecord, RefusesMalformedPlans) {
  const std::string golden = fixture_plan_text();
  std::string without_stock_lines = edited(golden, R"(,"stock_lines":[[1,1]])", "");
  // The plan's own object and the 127 nested arrays make 128 open levels, which is where the
  // reader gives up. The fault comes from parsing the text, so it carries a line and column.
  std::string deep = edited(golden, R"("post_expected":[[]])",
                            R"("post_expected":)" + std::string(127, '[') + std::string(127, ']'));
  // Some texts have two faults, which fixes the one reported: with both `steps` and `stock_lines`
  // absent, `steps` is named because it is declared first. Faults in the text itself carry a
  // position; faults in the record's shape do not.
  const ErrorCase cases[] = {
      {edited(golden, R"("kinds":)", R"("kinds":[],"kinds":)"), "duplicate field `kinds`"},
      {without_stock_lines, "missing field `stock_lines`"},
      {edited(without_stock_lines, R"("steps":)", R"("later":)"), "missing field `steps`"},
      {positional(golden, 11), "invalid length 11, expected struct Plan with 12 elements"},
      {positional(golden, 13), "trailing characters"},
      {edited(golden, "[[1,1]]", "[[1,1,3]]"), "trailing characters"},
      {edited(golden, "[[1,1]]", "[[1]]"), "invalid length 1, expected a tuple of size 2"},
      {edited(golden, "[[1,1]]", "[[-2,0]]"),
       "invalid value: integer `-2`, expected a whole number not below zero"},
      {edited(golden, "[[1,1]]", "[{}]"), "invalid type: map, expected a tuple of size 2"},
      {edited(golden, "[[0,1],", "[[1.0],"),
       "invalid type: floating point `1.0`, expected a whole number not below zero"},
      {edited(golden, R"("stepCount":7)", R"("stepCount":-7)"),
       "invalid value: integer `-7`, expected a whole number not below zero"},
      {edited(golden, R"("steps":[{"method":"payBill",)", R"("steps":[{"method":1,)"),
       "invalid type: integer `1`, expected a string"},
      {edited(golden, R"("pre":[{)", R"("pre":["x",{)"),
       "invalid type: string \"x\", expected struct Assertion"},
      {deep, "recursion limit exceeded at line 1 column 1193"},
      {R"("plan")", "invalid type: string \"plan\", expected struct Plan"},
      {"", "EOF while parsing a value at line 1 column 0"},
      {golden + "x", "trailing characters at line 1 column 1504"},
  };
  for (const auto& [text, error] : cases) {
    const auto plan = read_plan_text(text);
    ASSERT_FALSE(plan.has_value()) << text;
    EXPECT_EQ(describe(plan.error()), error) << text;
  }
}

}  // namespace plan_test
}  // namespace tavoro::changes
