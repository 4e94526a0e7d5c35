/*
 * Feeds plain_json a table of texts and checks which it builds and which it hands back as nothing.
 * Each value it builds must match what parse_json gives for the same text, in its dump and in the
 * type of every nested value.
 */
#include "core/record_text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tavoro::core {
namespace {

// The dump alone can't tell a signed 1 from an unsigned 1, so the types are compared as well.
// Sizes are matched before the loop because only `one` is tested against its end.
bool same_types(const Json& a, const Json& b) {
  if (a.type() != b.type() || a.size() != b.size()) return false;
  if (!a.is_structured()) return true;
  for (auto one = a.begin(), other = b.begin(); one != a.end(); ++one, ++other) {
    if (!same_types(*one, *other)) return false;
  }
  return true;
}

// A text of plain pieces builds the parser's very value (types included);
// any other text is left to the parser.
TEST(PlainJson, BuildsThePlainTextsTheParserReadsAlikeAndLeavesTheRest) {
  struct Case {
    std::string text;
    bool plain;
  };
  // The 21-digit number is too large for 64 bits, and the 600 nested arrays are too deep.
  const Case cases[] = {
      {R"({"z":1,"a":[true,false,null,"t",{}],"m":{"b":{},"c":[[]]}})", true},
      {" {\n\t\"a\" : [ 1 , 2 ] }\r\n", true},
      {R"("text")", true},
      {"0", true},
      {R"({"a":"\u00e9"})", false},
      {"{\"a\":\"\xc3\xa9\"}", false},
      {R"({"a":1,"a":2})", false},
      {R"({"a":-1})", false},
      {R"({"a":1.5})", false},
      {R"({"a":1e3})", false},
      {R"({"a":123456789012345678901})", false},
      {R"({"a":1}x)", false},
      {R"({"a":1)", false},
      {R"({"a" 1})", false},
      {R"([1,])", false},
      {"", false},
      {std::string(600, '[') + std::string(600, ']'), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<Json> plain = plain_json(c.text);
    ASSERT_EQ(plain.has_value(), c.plain);
    if (!plain) continue;
    const Json parsed = parse_json(c.text);
    EXPECT_EQ(plain->dump(), parsed.dump());
    EXPECT_TRUE(same_types(*plain, parsed));
  }
}

}  // namespace
}  // namespace tavoro::core
