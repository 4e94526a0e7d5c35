/*
 * Pins the exact bytes of the JSON writer, since a change of form would alter the records built
 * with it. The number and string forms are tested through the free functions, commas and nesting
 * through a `JsonWriter` driven by hand and then by a parsed value. The last test covers the
 * character counting and cutting of the neighbouring text helpers.
 */
#include "etims-agent/json/ordered_writer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>

#include "etims-agent/json/text_chars.hpp"

namespace tavoro::etims {
namespace {

std::string number_text(double value) {
  std::string out;
  append_json_number(out, value);
  return out;
}

TEST(OrderedWriter, NumbersAreShortestWithAFraction) {
  struct Case {
    double value;
    const char* text;
  };
  // The table sits on the edges of the fixed form: 0.00001 is the lowest magnitude written without
  // an exponent, and 1e16 the first large one written with it. Negative zero keeps its sign.
  const Case cases[] = {
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {1160.0, "1160.0"},
      {116.5, "116.5"},
      {0.5, "0.5"},
      {3.0, "3.0"},
      {1.38, "1.38"},
      {33.33, "33.33"},
      {0.1 + 0.2, "0.30000000000000004"},
      {-12.75, "-12.75"},
      {1234567.89, "1234567.89"},
      {9007199254740991.0, "9007199254740991.0"},
      {1e15, "1000000000000000.0"},
      {1e16, "1e16"},
      {1.5e-7, "1.5e-7"},
      {0.00001, "0.00001"},
      {std::numeric_limits<double>::infinity(), "null"},
      {std::nan(""), "null"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(number_text(c.value), c.text) << c.value;
    // "null" is not a number to `std::stod`, which would throw on it.
    if (std::isfinite(c.value)) {
      // The text reads back to the same double.
      EXPECT_EQ(std::stod(number_text(c.value)), c.value) << c.text;
    }
  }
}

TEST(OrderedWriter, StringsEscapeOnlyQuotesBackslashesAndControls) {
  std::string out;
  // The explicit length of 14 keeps the closing NUL byte in the input; without it the string would
  // end before that byte. 0x7F is expected back unescaped.
  append_json_string(out, std::string("a\"b\\c\b\t\n\f\r\x01\x1f\x7f\0", 14) + "é€");
  EXPECT_EQ(out, "\"a\\\"b\\\\c\\b\\t\\n\\f\\r\\u0001\\u001f\x7f\\u0000é€\"");
}

TEST(OrderedWriter, MembersAndValuesInWrittenOrderWithoutSpaces) {
  JsonWriter out;
  out.begin_object();
  out.key("z");
  // The smallest 64-bit integer is written as a subtraction because 9223372036854775808 alone does
  // not fit the signed type.
  out.integer(-9223372036854775807 - 1);
  out.key("a");
  out.begin_array();
  out.number(1.0);
  out.boolean(false);
  out.null();
  out.begin_object();
  out.end_object();
  out.begin_array();
  out.end_array();
  out.end_array();
  out.key("m");
  out.string("");
  out.end_object();
  EXPECT_EQ(out.text(), R"({"z":-9223372036854775808,"a":[1.0,false,null,{},[]],"m":""})");
}

TEST(OrderedWriter, AKeptValueKeepsItsMemberOrderAndTheAgentsNumberForm) {
  // 18446744073709551615 is the largest unsigned 64-bit number, so it goes through the unsigned
  // branch. "zeta" before "alpha" shows that members are not sorted.
  const core::Json value = core::parse_json(
      R"({"zeta":1,"alpha":[2.0,18446744073709551615,"x",null,true],"mid":{"b":0.5,"a":1160.0}})");
  JsonWriter out;
  out.value(value);
  EXPECT_EQ(
      out.text(),
      R"({"zeta":1,"alpha":[2.0,18446744073709551615,"x",null,true],"mid":{"b":0.5,"a":1160.0}})");
}

TEST(TextChars, LimitsCountCharactersNotBytes) {
  const std::string accented = "Ésèà";  // four characters, seven bytes
  EXPECT_EQ(accented.size(), 7u);
  EXPECT_EQ(char_count(accented), 4u);
  EXPECT_EQ(take_chars(accented, 2), "És");
  // With a count equal to the length no further character starts, so the loop runs out and the
  // whole text comes back.
  EXPECT_EQ(take_chars(accented, 4), accented);
  EXPECT_EQ(take_chars(accented, 60), accented);
  EXPECT_EQ(take_chars("€uro", 1), "€");
  EXPECT_EQ(take_chars("abc", 0), "");

  std::string sixty;
  for (int i = 0; i < 60; ++i) sixty += "é";
  EXPECT_EQ(char_count(sixty), 60u);
  EXPECT_EQ(take_chars(sixty, 60), sixty);  // never cut by bytes
  std::string seventy_five(75, 'n');
  EXPECT_EQ(take_chars(seventy_five, 60), std::string(60, 'n'));
}

}  // namespace
}  // namespace tavoro::etims
