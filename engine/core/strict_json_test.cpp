/*
 * Runs parse_json_refusing_duplicates over texts at the edges of what it takes: values that must
 * come back whole, repeated names, broken syntax, and texts just inside and just past the bounds.
 * Refusals are compared as whole errors, so the sentence must match as well as the failure. An
 * ASSERT on the result comes before its error or value is read, because reading the one it does
 * not hold is not allowed. The bounds test and the deep-member test share nested(), which writes
 * the deep texts.
 */
#include "core/strict_json.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tavoro::core {
namespace {

TEST(StrictJson, ReadsValuesKeepingMemberOrder) {
  const auto value = parse_json_refusing_duplicates(
      R"({"z":1,"a":[true,null,-2,18446744073709551615,1.5,"t"],"m":{"b":{},"a":[]}})");
  ASSERT_TRUE(value) << value.error().message;
  // Comparing the dumped text checks the member order as well as the values.
  EXPECT_EQ(value->dump(),
            R"({"z":1,"a":[true,null,-2,18446744073709551615,1.5,"t"],"m":{"b":{},"a":[]}})");
  // This is 2^64 - 1, too large for a signed 64-bit integer, so only the unsigned kind keeps it
  // exact.
  EXPECT_TRUE((*value)["a"][3].is_number_unsigned());
  EXPECT_TRUE((*value)["a"][2].is_number_integer());
}

TEST(StrictJson, ReadsScalarsAtTheTop) {
  for (const std::string_view text : {"null", "\"x\"", "0", " 7 ", "[]", "{}"}) {
    const auto value = parse_json_refusing_duplicates(text);
    ASSERT_TRUE(value) << text;
    EXPECT_EQ(*value, core::parse_json(text)) << text;
  }
}

TEST(StrictJson, RefusesAMemberNamedTwiceInOneObject) {
  // Twenty names take the object past the eight members searched one by one, so the second m3 must
  // be caught by the set of names. m3 was read before that set existed, so this also checks that
  // the earlier names are put into it.
  const std::string wide_object_repeat = [] {
    std::string text = "{";
    for (int i = 0; i < 20; ++i)
      text += "\"m" + std::to_string(i) + "\":" + std::to_string(i) + ",";
    return text + "\"m3\":0}";
  }();
  for (const std::string_view text : {
           std::string_view(R"({"a":1,"a":1})"),
           std::string_view(R"({"a":1,"b":{"c":1,"c":2}})"),
           std::string_view(R"([{"x":null},{"y":1,"y":null}])"),
           std::string_view(R"({"a":{"b":1},"c":2,"a":3})"),
           std::string_view(wide_object_repeat),
       }) {
    const auto value = parse_json_refusing_duplicates(text);
    ASSERT_FALSE(value) << text;
    EXPECT_EQ(value.error(), invalid_input(kCheckFields)) << text;
  }
}

TEST(StrictJson, AcceptsTheSameNameInDifferentObjects) {
  const auto value = parse_json_refusing_duplicates(R"({"a":{"a":{"a":1}},"b":[{"a":1},{"a":2}]})");
  ASSERT_TRUE(value);
  EXPECT_EQ((*value)["b"][1]["a"], 2);
}

TEST(StrictJson, WideObjectWithoutRepeatsReadsWhole) {
  std::string text = "{";
  for (int i = 0; i < 300; ++i) {
    if (i > 0) text += ",";
    text += "\"m" + std::to_string(i) + "\":" + std::to_string(i);
  }
  // Past eight members each new name goes through the set, so this shows that 300 different names
  // are not taken for repeats.
  const auto value = parse_json_refusing_duplicates(text + "}");
  ASSERT_TRUE(value);
  EXPECT_EQ(value->size(), 300U);
  EXPECT_EQ((*value)["m299"], 299);
}

TEST(StrictJson, RefusesTextThatIsNotJson) {
  for (const std::string_view text : {
           "",
           "{",
           "{\"a\":1,}",
           "[1,2",
           "{\"a\" 1}",
           "{} {}",
           "nul",
           "'a'",
           "// c\n1",
           "1e400",
           "\"\xff\"",
           "{\"a\":01}",
           "NaN",
       }) {
    const auto value = parse_json_refusing_duplicates(text);
    ASSERT_FALSE(value) << text;
    EXPECT_EQ(value.error(), invalid_input(kNotValidJson)) << text;
  }
}

// Opening `levels` containers, each written as `opening`, and closing them when
// `closing` is given.
std::string nested(std::string_view opening, std::size_t levels, std::string_view closing = "") {
  std::string text;
  text.reserve((opening.size() + closing.size()) * levels + 1);
  for (std::size_t i = 0; i < levels; ++i) text += opening;
  // The innermost 0 gives the last opening its value: two levels of [ with closings make [[0]].
  text += "0";
  for (std::size_t i = 0; !closing.empty() && i < levels; ++i) text += closing;
  return text;
}

TEST(StrictJson, RefusesNestingPastTheBoundBeforeBuildingIt) {
  constexpr std::size_t kMillion = 1'000'000;
  const JsonBounds tight{.max_depth = 3, .refusal = "too deep"};
  // The first two texts are never closed, yet they get the bounds' refusal and not the syntax one:
  // the parse stops at level 513, long before the text ends. In the fifth, the outer object is
  // itself a level, so under a depth of 3 the third bracket is refused.
  const struct {
    std::string text;
    JsonBounds bounds;
    std::string_view refusal;
  } cases[] = {
      {nested("[", kMillion), {}, kInputTooLarge},
      {nested("{\"a\":", kMillion), {}, kInputTooLarge},
      {nested("[", kMillion, "]"), {}, kInputTooLarge},
      {nested("{\"a\":", kMillion, "}"), tight, "too deep"},
      {"{\"x\":1,\"y\":" + nested("[", kMillion, "]") + "}", tight, "too deep"},
      {nested("[", 4, "]"), tight, "too deep"},
      {nested("[", 513, "]"), {}, kInputTooLarge},
  };
  for (const auto& [text, bounds, refusal] : cases) {
    const auto value = parse_json_refusing_duplicates(text, bounds);
    ASSERT_FALSE(value) << text.substr(0, 16);
    EXPECT_EQ(value.error(), invalid_input(refusal)) << text.substr(0, 16);
  }
  // Exactly at the bound is accepted, for arrays at 3 and for objects at the default 512.
  EXPECT_TRUE(parse_json_refusing_duplicates(nested("[", 3, "]"), tight));
  EXPECT_TRUE(parse_json_refusing_duplicates(nested("{\"a\":", 512, "}")));
}

TEST(StrictJson, RefusesTheValueOneOverTheCount) {
  // Containers count as values and member names do not: [1,2,3] is one array and three numbers,
  // four in all, while [1,2,3,4] makes five.
  const JsonBounds four{.max_values = 4, .refusal = "too many"};
  for (const std::string_view text : {"[1,2,3]", R"({"a":{"b":[]}})", R"(["a",{}])"}) {
    EXPECT_TRUE(parse_json_refusing_duplicates(text, four)) << text;
  }
  for (const std::string_view text : {"[1,2,3,4]", R"({"a":{"b":[null,1]}})", "[[[[[]]]]]"}) {
    const auto value = parse_json_refusing_duplicates(text, four);
    ASSERT_FALSE(value) << text;
    EXPECT_EQ(value.error(), invalid_input("too many")) << text;
  }
}

// A member after a deep one must not copy the deep one (an object's members used
// to be copied, recursively, each time the object grew).
TEST(StrictJson, MembersAfterADeepMemberLeaveItWhere) {
  constexpr std::size_t kLevels = 200'000;
  const std::string text =
      "{\"deep\":" + nested("[", kLevels, "]") + ",\"b\":1,\"c\":2,\"d\":{\"e\":3}}";
  // The object around the arrays takes one level, hence the one added.
  const auto value = parse_json_refusing_duplicates(text, {.max_depth = kLevels + 1});
  ASSERT_TRUE(value) << value.error().message;
  EXPECT_EQ(value->size(), 4U);
  EXPECT_EQ((*value)["b"], 1);
  EXPECT_EQ((*value)["d"]["e"], 3);
  EXPECT_TRUE((*value)["deep"].is_array());
}

}  // namespace
}  // namespace tavoro::core
