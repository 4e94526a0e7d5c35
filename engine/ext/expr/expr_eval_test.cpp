/*
 * Runs expressions from JSON text through parsing, compiling and evaluating against one fixed
 * sample record, and compares the outcome as a short string. Since values, refusals and failures
 * all become strings, most tests are plain tables of an expression and its expected text. Separate
 * tests build expressions around the depth and node limits and turn computed values into minor
 * units of money.
 */
#include "ext/expr/expr_eval.hpp"

#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>

#include "ext/expr/expr_decimal.hpp"

namespace tavoro::ext {
namespace {

// The optional is dereferenced unchecked, so the text must be a numeric one that fits an exact
// decimal.
ExprValue number(std::string_view text) {
  return ExprValue::of_number(*decimal_from_text(text));
}

// An environment backed by a map whose keys are whole references, with the "$". A name that is not
// in the map answers null rather than an error, which is how the cases get a missing value.
class RecordEnvironment : public ExprEnvironment {
 public:
  std::map<std::string, ExprValue, std::less<>> values;
  core::Result<ExprValue> reference(const ExprReference& reference) const override {
    const auto found = values.find(reference.text);
    if (found == values.end()) return ExprValue::null();
    return found->second;
  }
  core::Result<ExprValue> lookup(std::string_view op, std::string_view field) const override {
    // One lookup has an answer; every other one fails, which lets a case check that an error from
    // the environment comes out of evaluate unchanged.
    if (op == "budgets.remaining@1" && field == "remaining") return number("250.00");
    return std::unexpected(core::storage_error());
  }
  // Fixed, so that date cases do not depend on the clock: it lies 7 days after the sample's due
  // date of 2026-12-25.
  std::string today() const override { return "2027-01-01"; }
};

// The scales matter as much as the values: total has 2 places and rate has 3, so their product
// shows 5. Dividing by the share of 3 gives quotients that do not end, which exercises the cut and
// the rounding.
RecordEnvironment sample_record() {
  RecordEnvironment env;
  env.values["$record.total"] = number("1000.00");
  env.values["$record.status"] = ExprValue::of_text("open");
  env.values["$record.due"] = ExprValue::of_date("2026-12-25");
  env.values["$param.rate"] = number("0.125");
  env.values["$param.share"] = number("3");
  env.values["$record.flag"] = ExprValue::of_boolean(true);
  return env;
}

// The value as a short text: numbers in their digits, so a scale is seen.
std::string shown(const ExprValue& value) {
  // Texts are quoted and dates get a prefix, so a value of the wrong kind cannot pass for the
  // right one. A list puts a comma after every item, the last included, as the expected strings
  // do.
  switch (value.kind) {
    case ExprValueKind::Null:
      return "null";
    case ExprValueKind::Boolean:
      return value.boolean ? "true" : "false";
    case ExprValueKind::Number:
      return decimal_text(value.number);
    case ExprValueKind::Text:
      return "'" + value.text + "'";
    case ExprValueKind::Date:
      return "date " + value.text;
    case ExprValueKind::List: {
      std::string text = "[";
      for (const ExprValue& item : value.items) text += shown(item) + ",";
      return text + "]";
    }
    case ExprValueKind::Object:
      return value.object->dump();
  }
  return "?";
}

// The prefix tells which stage failed: "refused: " comes from compile, while an error code such as
// INVALID_INPUT in front of the message comes from evaluate.
std::string evaluated(std::string_view expression_text) {
  const RecordEnvironment env = sample_record();
  const auto compiled = CompiledExpression::compile(core::parse_json(expression_text));
  if (!compiled) return "refused: " + compiled.error().message;
  const auto value = compiled->evaluate(env);
  if (!value) return value.error().code + ": " + value.error().message;
  return shown(*value);
}

TEST(ExprEvaluation, OperatorsOverExactDecimalsTextsAndDates) {
  struct Case {
    std::string_view expression;
    std::string_view value;
  };
  // Expected numbers are compared digit by digit, so a changed scale fails a case even when the
  // value is equal. For 2 / 3 the quotient is cut to 0.666666666666666666 and only then rounded to
  // 0.67. The list case shows that an object with two operator names stays a literal, and that an
  // impossible day is still held as a date.
  const Case cases[] = {
      {R"({"eq": ["$record.status", "open"]})", "true"},
      {R"({"ne": ["$record.status", "open"]})", "false"},
      {R"({"eq": ["$record.total", 1000]})", "true"},
      {R"({"eq": ["$record.missing", null]})", "true"},
      {R"({"eq": ["$record.total", null]})", "false"},
      {R"({"gt": ["$record.total", "999.995"]})", "true"},
      {R"({"lte": ["$record.due", "2026-12-25"]})", "true"},
      {R"({"lt": ["$record.due", {"today": null}]})", "true"},
      {R"({"gt": ["$record.missing", 0]})", "false"},
      {R"({"in": ["$record.status", ["draft", "open"]]})", "true"},
      {R"({"in": ["pe", "$record.status"]})", "true"},
      {R"({"in": ["$record.status", "$record.missing"]})", "false"},
      {R"({"all": [true, "$record.flag"]})", "true"},
      {R"({"all": [true, "$record.missing"]})", "false"},
      {R"({"any": [false, "$record.flag"]})", "true"},
      {R"({"not": "$record.flag"})", "false"},
      {R"({"not": [false, false]})", "true"},
      {R"({"exists": ["$record.total", "$record.status"]})", "true"},
      {R"({"exists": "$record.missing"})", "false"},
      {R"({"add": ["0.1", 0.2]})", "0.3"},
      {R"({"sub": ["$record.total", "1000.005"]})", "-0.005"},
      {R"({"mul": ["$record.total", "$param.rate"]})", "125.00000"},
      {R"({"round": {"mul": ["$record.total", "$param.rate"]}})", "125.00"},
      {R"({"round": {"div": ["$record.total", "$param.share"]}})", "333.33"},
      {R"({"round": {"div": [2, "$param.share"]}})", "0.67"},
      {R"({"round": {"div": [-2, "$param.share"]}})", "-0.67"},
      {R"({"round": "0.125"})", "0.13"},
      {R"({"round": "-0.125"})", "-0.13"},
      {R"({"round": "0.124"})", "0.12"},
      {R"({"concat": ["Total ", "$record.total", " due ", "$record.due", "$record.missing"]})",
       "'Total 1000.00 due 2026-12-25'"},
      {R"({"daysBetween": ["$record.due", {"today": []}]})", "7"},
      {R"({"daysBetween": [{"today": []}, "$record.due"]})", "-7"},
      {R"({"sub": [{"lookup": {"op": "budgets.remaining@1", "field": "remaining"}}, 50]})",
       "200.00"},
      {R"(["a", 1, "2024-02-30", {"foo": 1}, {"eq": 1, "ne": 2}])",
       R"(['a',1,date 2024-02-30,{"foo":1},{"eq":1,"ne":2},])"},
      {R"("-0012.50")", "-12.50"},
  };
  // The expression is streamed into the message because it is what identifies the failing row;
  // EXPECT_EQ lets the remaining rows run.
  for (const Case& c : cases) EXPECT_EQ(evaluated(c.expression), c.value) << c.expression;
}

TEST(ExprEvaluation, FailuresSayWhatCannotBeWorkedOut) {
  struct Case {
    std::string_view expression;
    std::string_view failure;
  };
  // Most rows compile and fail only in evaluate. The last two are refused by compile, one for a
  // text of 42 digits and one for a JSON float that would need 300 zeros. The mul row has two
  // factors at scale 0, so trimming trailing zeros cannot help and the product of about 10^40 does
  // not fit.
  const Case cases[] = {
      {R"({"div": ["$record.total", 0]})",
       "INVALID_INPUT: The expression's `div` divides by zero."},
      {R"({"add": ["$record.total", "$record.missing"]})",
       "INVALID_INPUT: The expression's `add` needs a number, got no value."},
      {R"({"mul": ["$record.status", 2]})",
       "INVALID_INPUT: The expression's `mul` needs a number, got a text."},
      {R"({"add": [1]})", "INVALID_INPUT: The expression's `add` takes 2 operands, got 1."},
      {R"({"round": [1, 2]})", "INVALID_INPUT: The expression's `round` takes 1 operands, got 2."},
      {R"({"gt": ["$record.status", 1]})",
       "INVALID_INPUT: The expression's `gt` orders only numbers or dates."},
      {R"({"daysBetween": ["2024-02-30", "2024-03-01"]})",
       "INVALID_INPUT: The expression's `daysBetween` needs a calendar date."},
      {R"({"all": [true, 1]})",
       "INVALID_INPUT: The expression's `all` takes yes or no values, got a number."},
      {R"({"concat": ["a", [1]]})",
       "INVALID_INPUT: The expression's `concat` cannot print a list."},
      {R"({"in": [1, 2]})", "INVALID_INPUT: The expression's `in` needs a list."},
      {R"({"mul": ["99999999999999999999", "99999999999999999999"]})",
       "INVALID_INPUT: The expression's `mul` gives a number too large to hold."},
      {R"({"lookup": {"op": "contacts.get@1", "field": "name"}})",
       "STORAGE_ERROR: Your books could not be read or saved. Check your storage and try again."},
      {R"("123456789012345678901234567890123456789012")",
       "refused: A number in this expression has more digits than can be worked with exactly."},
      {"1e300",
       "refused: A number in this expression has more digits than can be worked with exactly."},
  };
  for (const Case& c : cases) EXPECT_EQ(evaluated(c.expression), c.failure) << c.expression;
}

TEST(ExprEvaluation, DeepOrLargeExpressionsAreRefusedBeforeEvaluating) {
  std::string deep = "true";
  // Eight negations cancel out, so the value is still true; one more wrapper below puts the
  // literal at depth 9.
  for (int i = 0; i < 8; ++i) deep = R"({"not": )" + deep + "}";
  EXPECT_EQ(evaluated(deep), "true");  // the literal sits at depth 8
  EXPECT_EQ(evaluated(R"({"not": )" + deep + "}"),
            "refused: This expression is nested more than 8 levels deep.");
  // Far past any stack a recursive reader would survive.
  std::string very_deep(100000, '[');
  very_deep += std::string(100000, ']');
  // The text has to parse in full before compile sees it. Compile then turns back at depth 9, with
  // ten calls of node on the stack instead of 100000.
  EXPECT_EQ(evaluated(very_deep), "refused: This expression is nested more than 8 levels deep.");
  std::string wide = "[";
  // The loop and the line after it give 201 ones, and the list itself is a node too. The count
  // passes 200 at the two-hundredth one; a list of 199 ones would just fit.
  for (int i = 0; i < 200; ++i) wide += "1,";
  wide += "1]";
  EXPECT_EQ(evaluated(wide), "refused: This expression has more than 200 parts.");
}

TEST(ExprEvaluation, ComputedValuesBecomeWholeMinorUnits) {
  // Rounding to two places comes before the step to minor units: 1234.565 becomes 1234.57 and then
  // 123457, and -0.005 becomes -0.01 and then -1.
  EXPECT_EQ(minor_units_of_value(number("1234.565")), 123457);
  EXPECT_EQ(minor_units_of_value(number("-0.005")), -1);
  // of_text makes a text value directly, without the step in compile that would read "12" as a
  // number, so it is refused as an amount.
  EXPECT_EQ(minor_units_of_value(ExprValue::of_text("12")).error().code, "INVALID_AMOUNT");
  // This value is a number with just two places, so it is refused for its size and not for its
  // kind or rounding.
  EXPECT_EQ(minor_units_of_value(number("90071992547409.92")).error().code, "INVALID_AMOUNT");
}

}  // namespace
}  // namespace tavoro::ext
