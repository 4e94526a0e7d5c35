/*
 * Checks how operation catalogue records are read from JSON text: defaults, words, the array form,
 * and the messages for refused input. Single records are read through read_text_as, the whole
 * document through read_capabilities_text. Refusals go through one helper that takes the reader as
 * a parameter and compares messages without their position. Nothing is written back, so accepted
 * input is checked by its members alone.
 */
#include "ext/operation_catalogue.hpp"

#include <gtest/gtest.h>

#include "ext/testing/manifest_reading.hpp"

namespace tavoro::ext {
namespace {

// Has the six required keys of an Op and no others, and ends in the closing brace that op_with
// removes.
constexpr std::string_view kMinimalOp =
    R"({"name":"invoices.create","major":1,"since":41,"class":"Draft","permission":"sales.edit",)"
    R"("label":"Draft an invoice"})";

// Appends members before the closing brace. They must not be empty, and a key that kMinimalOp
// already has becomes a duplicate, which the first refusal case uses.
std::string op_with(std::string_view members) {
  std::string text(kMinimalOp);
  text.pop_back();
  return text + "," + std::string(members) + "}";
}

// Any callable that takes the text and returns a result will do as `read`. A failed ASSERT returns
// from this helper alone: the remaining cases are skipped, but the calling test goes on. Such an
// assertion also requires the return type void.
void expect_text_refused(const std::vector<testing::Refusal>& cases, auto read) {
  for (const testing::Refusal& c : cases) {
    const auto result = read(c.text);
    ASSERT_FALSE(result) << c.text;
    EXPECT_EQ(testing::unplaced(result.error()), c.message) << c.text;
  }
}

TEST(OperationCatalogue, AnOpReadsItsDefaultsAndItsWords) {
  const auto minimal = read_text_as<RecordKind<Op>>(kMinimalOp);
  ASSERT_TRUE(minimal) << describe(minimal.error());
  // The members not set below keep the struct's own defaults, so the comparison also proves that
  // keys left out of the text are read as those defaults.
  Op expected;
  expected.name = "invoices.create";
  expected.major = 1;
  expected.since = 41;
  expected.op_class = OpClass::Draft;
  expected.permission = "sales.edit";
  expected.label = "Draft an invoice";
  EXPECT_EQ(*minimal, expected);

  // All 13 values of an Op in key order. The nulls stand for `undo` and `creates`, which are
  // optional and so read as no value. Zero for `major` and `since` and an empty `permission` are
  // accepted, and the class is given as an object with a single key.
  const auto spelled = read_text_as<RecordKind<Op>>(
      R"(["a.b",0,0,{"Look":null},"","A",true,true,null,["a.made@1"],null,)"
      R"([{"name":"lines","type":"lines","required":true,"role":null,)"
      R"("lines":[["x","lines",null,false,"party",false,[["y","priceBasis"]]]]}],)"
      R"([{"name":"total","type":"money","figure":true}]])");
  ASSERT_TRUE(spelled) << describe(spelled.error());
  EXPECT_EQ(spelled->major, 0U);
  EXPECT_EQ(spelled->op_class, OpClass::Look);
  EXPECT_EQ(spelled->permission, "");
  EXPECT_TRUE(spelled->workflow && spelled->pivot);
  ASSERT_EQ(spelled->args.size(), 1U);
  EXPECT_EQ(spelled->args[0].role, std::nullopt);
  // This line is an array inside an object, with its seven values in OpArg order: null for `to`,
  // false for `required`, then `party`. Its own line gives just name and type and leaves the other
  // five to their defaults.
  const OpArg& line = spelled->args[0].lines.at(0);
  EXPECT_EQ(line.role, ArgRole::Party);
  EXPECT_EQ(line.lines.at(0).type, OpValueType::PriceBasis);
  EXPECT_TRUE(spelled->result.at(0).figure);
}

TEST(OperationCatalogue, AnOpIsRefusedByTheSharedRules) {
  // The first case reports the repeated key and not the size of 65536, because the key is checked
  // before its value. The cases after it therefore start from a fresh object to reach the value.
  // They stop at the first fault met, although later required keys are missing too.
  expect_text_refused(
      {
          {op_with(R"("major":65536)"), "duplicate field `major`"},
          {R"({"name":"a","major":65536})", "invalid value: integer `65536`, expected u16"},
          {R"({"name":"a","major":1.0})", "invalid type: floating point `1.0`, expected u16"},
          {R"({"name":"a","major":1,"since":-1})", "invalid value: integer `-1`, expected u32"},
          {R"({"name":"a","major":1,"since":1,"class":"look"})",
           "unknown variant `look`, expected one of `Look`, `Draft`, `Post`, `Setup`, `MoneyOut`, "
           "`Send`, `Critical`, `Irreversible`"},
          {R"({"name":"a","major":1,"since":1,"class":"Look","label":"A"})",
           "missing field `permission`"},
          {op_with(R"("emits":null)"), "invalid type: null, expected a sequence"},
          {op_with(R"("args":null)"), "invalid type: null, expected a sequence"},
          {op_with(R"("args":[{"name":"a","type":"lines","lines":null}])"),
           "invalid type: null, expected a sequence"},
          {op_with(R"("args":[{"name":"a","type":"ref","role":"Party"}])"),
           "unknown variant `Party`, expected one of `party`, `recipient`"},
          {op_with(R"("workflow":null)"), "invalid type: null, expected a boolean"},
          {op_with(R"("description":"x")"),
           "unknown field `description`, expected one of `name`, `major`, `since`, `class`, "
           "`permission`, `label`, `workflow`, `pivot`, `undo`, `emits`, `creates`, `args`, "
           "`result`"},
      },
      read_text_as<RecordKind<Op>>);
}

TEST(OperationCatalogue, TargetFieldsKeepTheirClassAsTextAndNeedIt) {
  // Four values are enough, since the fifth, `taint`, is optional. `pay` is in no word list and is
  // kept as it was given.
  const auto field = read_text_as<RecordKind<TargetField>>(R"(["total","money",null,"pay"])");
  ASSERT_TRUE(field) << describe(field.error());
  EXPECT_EQ(field->field_class, "pay");
  EXPECT_EQ(field->to, std::nullopt);
  const auto tainted = read_text_as<RecordKind<TargetField>>(
      R"({"key":"supplier","type":"ref","to":"contacts.supplier","class":"general",)"
      R"("taint":"Attachment"})");
  ASSERT_TRUE(tainted) << describe(tainted.error());
  EXPECT_EQ(tainted->taint, Taint::Attachment);
  // Three values end at `to`, before the required `class`. The message counts all 5 keys, optional
  // ones included.
  expect_text_refused(
      {
          {R"(["total","money","x"])",
           "invalid length 3, expected struct TargetField with 5 elements"},
          {R"({"key":"k","type":"money","class":"general","taint":"attachment"})",
           "unknown variant `attachment`, expected one of `Statement`, `Attachment`, `Import`, "
           "`ForeignAuthor`, `Inbound`, `FactoryDraft`"},
      },
      read_text_as<RecordKind<TargetField>>);
}

// The closing brace is left off, so each use adds its own ending: a brace, a brace and more text,
// or a further key. The first link target leaves out `fields` and `triggers`, and the second gives
// its field as an array.
constexpr std::string_view kCatalogue =
    R"({"catalogue":44,"roles":["Owner"],"blocks":[{"id":"hr","name":"People"}],)"
    R"("taxClasses":["standard"],"slotKinds":["role"],)"
    R"("linkTargets":[{"id":"dimension.*","label":"Dimension"},)"
    R"({"id":"sales.invoice","label":"Invoice","fields":[["total","money",null,"general"]],)"
    R"("triggers":["created","dateReached"]}],"ops":[])";

TEST(OperationCatalogue, TheWholeDocumentReadsFromItsTextAlone) {
  // The line break after the last brace shows that white space may follow the document.
  const auto read = read_capabilities_text(std::string(kCatalogue) + "}\n");
  ASSERT_TRUE(read) << describe(read.error());
  EXPECT_EQ(read->catalogue, 44U);
  // The extra parentheses are needed because the macro would otherwise split its arguments at the
  // comma inside the braces.
  EXPECT_EQ(read->blocks, (std::vector<BlockInfo>{{"hr", "People"}}));
  ASSERT_EQ(read->link_targets.size(), 2U);
  EXPECT_TRUE(read->link_targets[0].fields.empty());
  EXPECT_EQ(read->link_targets[1].triggers, (std::vector<std::string>{"created", "dateReached"}));

  // A second value after the document is refused even though the first is complete. In the last
  // case the repeated `roles` is reported ahead of the required keys that are missing.
  expect_text_refused(
      {
          {std::string(kCatalogue) + "} {}", "trailing characters"},
          {std::string(kCatalogue) + R"(,"extra":1})",
           "unknown field `extra`, expected one of `catalogue`, `roles`, `blocks`, `taxClasses`, "
           "`slotKinds`, `linkTargets`, `ops`"},
          {R"({"catalogue":1,"roles":[],"blocks":[],"slotKinds":[],"linkTargets":[],"ops":[]})",
           "missing field `taxClasses`"},
          {R"({"catalogue":1,"roles":[],"roles":[]})", "duplicate field `roles`"},
      },
      read_capabilities_text);
}

}  // namespace
}  // namespace tavoro::ext
