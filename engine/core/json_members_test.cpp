/*
 * Checks the scanner that delimits object members without parsing them, and plain_integer, which
 * reads a single token. Each test runs a table of inputs paired with the expected answer, where an
 * empty optional means the text must be refused or the member is absent. The tables mix accepted
 * texts with near misses, so a scanner that loses track of quotes, brackets or nesting level fails
 * on at least one row.
 */
#include "core/json_members.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavoro::core {
namespace {

TEST(ObjectMembers, NamesAndValueTextsInTheirOrderOrNothing) {
  using Members = std::vector<std::pair<std::string, std::string>>;
  // An empty Members and nullopt differ here: {} is an object with no members, while [1] is not an
  // object at all.
  const std::vector<std::pair<std::string, std::optional<Members>>> cases = {
      {R"({"id":"l-1","n":-1.5e3,"o":{"a":[1,{"b":"}"}]},"s":"x\"]","t":true,"z":null})",
       Members{{"id", R"("l-1")"},
               {"n", "-1.5e3"},
               {"o", R"({"a":[1,{"b":"}"}]})"},
               {"s", R"("x\"]")"},
               {"t", "true"},
               {"z", "null"}}},
      {" { \"a\" : [ ] ,\n\"a\":{} } ", Members{{"a", "[ ]"}, {"a", "{}"}}},
      {"{}", Members{}},
      {R"({"\u0061":1})", std::nullopt},  // a name with an escape
      {"[1]", std::nullopt},
      {R"({"a":1} {})", std::nullopt},
      {R"({"a":[1})", std::nullopt},
      {R"({"a":"1})", std::nullopt},
      {R"({"a":})", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [text, expected] : cases) {
    const auto members = object_members(text);
    // Stops the test on a mismatch, so the dereferences of members and expected below happen only
    // when both hold a value.
    ASSERT_EQ(members.has_value(), expected.has_value()) << text;
    if (!members) continue;
    Members read;
    for (const JsonMember& member : *members) {
      read.emplace_back(member.name, member.value);
    }
    EXPECT_EQ(read, *expected) << text;
  }
  // The views in the result point into a string literal, which lives for the whole program.
  const auto repeated = object_members(R"({"a":1,"a":2})");
  ASSERT_TRUE(repeated);
  EXPECT_EQ(find_member(*repeated, "a"), "1") << "the first, as SQLite picks";
  EXPECT_EQ(find_member(*repeated, "b"), std::nullopt);
}

// A member's value is found as written at the object's own level only: a name
// inside a string, a nested object or an array is never taken for it.
TEST(MemberText, AnswersTheValueOfTheObjectsOwnMemberAsWritten) {
  struct Case {
    std::string_view text;
    std::string_view name;
    std::optional<std::string_view> value;
  };
  const Case cases[] = {
      {R"({"a":{"gross":1},"gross":25})", "gross", "25"},
      {R"({"note":"\"gross\":9","gross" : -7 })", "gross", "-7"},
      {R"({"list":[{"gross":1}],"result":{"gross":2,"employerCost":3}})", "result",
       R"({"gross":2,"employerCost":3})"},
      {R"({"id":"e-1\u00e9","x":[1,[2]]})", "id", R"("e-1\u00e9")"},
      {R"({"x":[1,[2]]})", "x", "[1,[2]]"},
      {" {\n \"a\" : null }", "a", "null"},
      {R"({"a":1})", "b", std::nullopt},
      {R"({})", "a", std::nullopt},
      {R"([{"a":1}])", "a", std::nullopt},
      {R"({"\u0061":1})", "a", std::nullopt},
      {R"({"a":{"b":1})", "c", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(member_text(c.text, c.name), c.value);
  }
}

// The limit is on digits, not on the range of int64: the 19-digit row would fit the type and is
// still refused. Minus zero reads as plain 0 here, whereas read_value_tree holds it as a double.
TEST(PlainInteger, ReadsOnlyTheWholeNumbersJsonWritesExactly) {
  const std::pair<std::string_view, std::optional<std::int64_t>> cases[] = {
      {"0", 0},      {"-7", -7},  {"123456789012345678", 123456789012345678},
      {"01", {}},    {"-", {}},   {"1234567890123456789", {}},
      {"1.5", {}},   {"1e3", {}}, {"", {}},
      {"\"1\"", {}}, {"-0", 0},
  };
  for (const auto& [token, expected] : cases) EXPECT_EQ(plain_integer(token), expected) << token;
}

}  // namespace
}  // namespace tavoro::core
