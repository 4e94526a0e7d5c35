/*
 * Checks the parser from both ends: accepted texts are read and written back compactly, and
 * refused ones must carry the right fault and place. Writing back goes through tree_text, so a
 * failing row may come from the reader or the writer. Separate tests look at what the compact form
 * does not show directly, such as the kind a number is held in, the depth limit and repeated
 * members.
 */
#include "core/json_text.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <string>

#include "core/compact_text.hpp"

namespace tavoro::core {
namespace {

struct JsonTextCase {
  std::string text;
  std::string compact;
};

TEST(ValueTreeText, ReadsAndWritesTheCompactForm) {
  // Doubles keep a point or an exponent when written, which tells 1e2 (100.0) from a whole 100.
  // The rows at 1e15 and 1e16, and at 0.00001 and 0.000001, sit on either side of the switch to
  // exponent form.
  const JsonTextCase cases[] = {
      {R"({"b":1,"a":2})", R"({"a":2,"b":1})"},
      {" { \"b\" : [ 1 , 2 ] ,\n\t\"a\" : { } } ", R"({"a":{},"b":[1,2]})"},
      {R"({"a":1,"a":2})", R"({"a":2})"},
      {"1.50", "1.5"},
      {"1e2", "100.0"},
      {"-0", "-0.0"},
      {"0", "0"},
      {"0.0", "0.0"},
      {"7", "7"},
      {"-7", "-7"},
      {"18446744073709551615", "18446744073709551615"},
      {"18446744073709551616", "1.8446744073709552e19"},
      {"-9223372036854775808", "-9223372036854775808"},
      {"-9223372036854775809", "-9.223372036854776e18"},
      {"1e15", "1000000000000000.0"},
      {"1e16", "1e16"},
      {"12.34", "12.34"},
      {"-1234.5e-3", "-1.2345"},
      {"0.001234", "0.001234"},
      {"0.00001", "0.00001"},
      {"0.000001", "1e-6"},
      {"0.00000015", "1.5e-7"},
      {"1.5e300", "1.5e300"},
      {R"("\u001f")", R"("\u001f")"},
      {R"("\u0000\b\f\n\r\t\"\\\/")", R"("\u0000\b\f\n\r\t\"\\/")"},
      {"\"caf\xC3\xA9 a/b \x7F\"", "\"caf\xC3\xA9 a/b \x7F\""},
      {R"("\u00e9\ud83d\ude00")", "\"\xC3\xA9\xF0\x9F\x98\x80\""},
      {"[true,false,null,[],{}]", "[true,false,null,[],{}]"},
  };
  for (const auto& [text, compact] : cases) {
    const auto tree = read_value_tree(text);
    // The streamed message is evaluated only when the assertion fails, so error() is not called on
    // a result that holds a value.
    ASSERT_TRUE(tree.has_value()) << text << ": " << describe(tree.error());
    EXPECT_EQ(tree_text(*tree), compact) << text;
  }
}

TEST(ValueTreeText, HoldsEachNumberInItsKind) {
  EXPECT_TRUE(read_value_tree("18446744073709551615")->is_number_unsigned());
  EXPECT_TRUE(read_value_tree("18446744073709551616")->is_number_float());
  EXPECT_TRUE(read_value_tree("-1")->is_number_integer());
  const auto minus_zero = read_value_tree("-0");
  ASSERT_TRUE(minus_zero->is_number_float());
  // Minus zero compares equal to zero, so only the sign bit shows that the sign was kept.
  EXPECT_TRUE(std::signbit(minus_zero->get<double>()));
}

std::string nested_json_arrays(std::size_t depth) {
  return std::string(depth, '[') + std::string(depth, ']');
}

TEST(ValueTreeText, NestsAtMost127Levels) {
  EXPECT_TRUE(read_value_tree(nested_json_arrays(kMaxJsonDepth)).has_value());
  const auto too_deep = read_value_tree(nested_json_arrays(kMaxJsonDepth + 1));
  ASSERT_FALSE(too_deep.has_value());
  EXPECT_EQ(too_deep.error().fault, ReadFault::RecursionLimit);
  // Objects count alike, from the outermost value of the text.
  std::string objects;
  // The innermost 1 adds no level, so 127 objects are just within the limit and the array wrapped
  // around them below makes 128.
  for (std::size_t i = 0; i < kMaxJsonDepth; ++i) objects += R"({"a":)";
  objects += "1" + std::string(kMaxJsonDepth, '}');
  EXPECT_TRUE(read_document(objects).has_value());
  EXPECT_EQ(read_document("[" + objects + "]").error().fault, ReadFault::RecursionLimit);
}

TEST(ValueTreeText, RefusesTextThatIsNotJson) {
  // Each text breaks one rule, yet all must report Syntax, including 1e400, which is well formed
  // but too large for a double.
  const std::string cases[] = {
      "",        "{\"a\":1,}", "[1 2]",       "01",  "1.",    ".5",       "+1",       "1 2",
      "\"\\x\"", "\"a",        "\"\\ud800\"", "nul", "{1:2}", "\"\x01\"", "\"\xC3\"", "1e400",
  };
  for (const std::string& text : cases) {
    const auto tree = read_value_tree(text);
    ASSERT_FALSE(tree.has_value()) << text;
    EXPECT_EQ(tree.error().fault, ReadFault::Syntax) << text;
  }
  // The x is the third byte of the third line; line and column both count from 1.
  const auto placed = read_value_tree("[\n  1,\n  x]");
  EXPECT_EQ(placed.error().line, 3u);
  EXPECT_EQ(placed.error().column, 3u);
}

TEST(DocumentText, KeepsMembersAsWrittenWithRepeats) {
  const auto document = read_document(R"({"b":1,"a":2,"b":3})");
  ASSERT_TRUE(document.has_value());
  std::string names;
  // Joining the names shows order and repeats at once: sorting would give "ab".
  for (const auto& [name, value] : document->items()) names += name;
  EXPECT_EQ(names, "bab");
}

TEST(ValueTreeText, PutMemberKeepsTheOrderByName) {
  Json object = Json::object();
  put_member(object, "op", Json("x"));
  put_member(object, "amount_basis", Json(nullptr));
  put_member(object, "zeta", integer_value(-2));
  put_member(object, "id", integer_value(3));
  put_member(object, "op", Json("y"));
  // dump writes members in stored order, so this shows that put_member itself places each name,
  // and that the second "op" replaces the first value.
  EXPECT_EQ(object.dump(), R"({"amount_basis":null,"id":3,"op":"y","zeta":-2})");
  // A tree built in another order is still written sorted.
  Json unsorted = Json::object();
  // Plain indexing appends in insertion order, leaving b before a in the stored object.
  unsorted["b"] = 1;
  unsorted["a"] = 2.0;
  EXPECT_EQ(tree_text(unsorted), R"({"a":2.0,"b":1})");
}

}  // namespace
}  // namespace tavoro::core
