/*
 * Checks the canonical writer byte for byte: member order, string escapes, number forms, limits
 * and errors. Most tests pass a JSON text or a built value through canonical() or failure(), which
 * call journal_canonical_json and check that it succeeded or failed as expected. The last test
 * calls append_canonical_json directly, because only there can the caller's buffer hold a prefix.
 */
#include "core/canonical_json.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace tavoro::core {
namespace {

// A text that does not parse marks the test as failed but still returns the discarded value, so
// the caller runs on.
Json parse(std::string_view text) {
  Json value = core::parse_json(text);
  EXPECT_FALSE(value.is_discarded()) << text;
  return value;
}

// The error is read only when the expectation fails, as gtest evaluates the streamed message on
// that path alone. An empty string then stands in for the text, which no valid value produces.
std::string canonical(const Json& value) {
  const auto text = journal_canonical_json(value);
  EXPECT_TRUE(text) << text.error().message;
  return text ? *text : std::string();
}

// Checks the error code here, so that callers compare the message alone. An unexpected success
// returns an empty message, which fails their comparison too.
std::string failure(const Json& value) {
  const auto text = journal_canonical_json(value);
  EXPECT_FALSE(text);
  if (text) return {};
  EXPECT_EQ(text.error().code, "INVALID_INPUT");
  return text.error().message;
}

constexpr std::string_view kTooLarge = "This input is too large. Split it into smaller parts.";

TEST(CanonicalJson, PublishedExampleOfTheScheme) {
  const Json input = parse(R"({
    "numbers": [333333333.33333329, 1E30, 4.50, 2e-3, 0.000000000000000000000000001],
    "string": "\u20ac$\u000F\u000aA'\u0042\u0022\u005c\\\"\/",
    "literals": [null, true, false]
  })");
  // 333333333.33333329 comes back with the fewest digits that still name the same double, 4.50
  // loses its zero, and the escaped slash is written bare.
  EXPECT_EQ(canonical(input),
            "{\"literals\":[null,true,false],\"numbers\":[333333333.3333333,1e+30,4.5,0.002,1e-27],"
            "\"string\":\"\xE2\x82\xAC$\\u000f\\nA'B\\\"\\\\\\\\\\\"/\"}");
}

TEST(CanonicalJson, MembersSortByUtf16CodeUnits) {
  const Json input = parse(R"({
    "\u20ac": "Euro Sign",
    "\r": "Carriage Return",
    "\ufb33": "Hebrew Letter Dalet With Dagesh",
    "1": "One",
    "\ud83d\ude00": "Emoji: Grinning Face",
    "\u0080": "Control",
    "\u00f6": "Latin Small Letter O With Diaeresis"
  })");
  Json values = Json::array();
  // Json keeps members in the order they were read, so parsing the output again and walking it
  // shows the order in which they were written.
  const Json written = parse(canonical(input));
  for (const auto& [key, value] : written.items()) values.push_back(value);
  EXPECT_EQ(values, parse(R"(["Carriage Return", "One", "Control",
    "Latin Small Letter O With Diaeresis", "Euro Sign", "Emoji: Grinning Face",
    "Hebrew Letter Dalet With Dagesh"])"));
}

TEST(CanonicalJson, NameOrderEdges) {
  struct Case {
    std::string_view input;
    std::string_view expected;
  };
  // In the second case the names start with the bytes EF, F0, ED, EE and F4. Plain byte order
  // would put F0 and F4 last; utf16_less moves them ahead of EE and EF, which gives the values 3,
  // 2, 5, 4, 1.
  const Case cases[] = {
      // Capitals before small letters; a prefix before every longer name.
      {R"({"a":1,"B":2,"ab":3,"":4})", R"({"":4,"B":2,"a":1,"ab":3})"},
      // A surrogate pair sorts between U+D7FF and U+E000, whatever its code point.
      {R"({"\uffff":1,"\ud800\udc00":2,"\ud7ff":3,"\ue000":4,"\udbff\udfff":5})",
       "{\"\xED\x9F\xBF\":3,\"\xF0\x90\x80\x80\":2,\"\xF4\x8F\xBF\xBF\":5,\"\xEE\x80\x80\":4,"
       "\"\xEF\xBF\xBF\":1}"},
      // Nested objects sort too; array order stays.
      {R"({"z":[{"y":1,"x":2},3],"m":{"b":null,"a":true}})",
       R"({"m":{"a":true,"b":null},"z":[{"x":2,"y":1},3]})"},
  };
  for (const auto& c : cases) EXPECT_EQ(canonical(parse(c.input)), c.expected) << c.input;
}

TEST(CanonicalJson, MemberOrderOfTheInputDoesNotMatter) {
  EXPECT_EQ(canonical(parse(R"({"b":[1,{"d":2,"c":3}],"a":"x"})")),
            canonical(parse(R"({"a":"x","b":[1,{"c":3,"d":2}]})")));
}

TEST(CanonicalJson, StringEscapes) {
  // The slash, byte 7F and the two multi-byte characters at the end must pass through unescaped;
  // only controls, the quote and the backslash are escaped.
  const Json input = std::string("\x01\x1f\b\f\n\r\t\"\\/\x7f\xE2\x80\xA8\xC3\xB6");
  EXPECT_EQ(canonical(input), "\"\\u0001\\u001f\\b\\f\\n\\r\\t\\\"\\\\/\x7f\xE2\x80\xA8\xC3\xB6\"");
  // Built by count, because a "\0" literal converted to a string would be empty.
  EXPECT_EQ(canonical(Json(std::string(1, '\0'))), "\"\\u0000\"");
}

TEST(CanonicalJson, IntegersInPlainDecimal) {
  // Both extremes are stored as integers and must not pass through a double, which cannot hold
  // each whole number beyond 2^53 exactly.
  const Json input = Json::array({std::numeric_limits<std::int64_t>::min(),
                                  std::numeric_limits<std::uint64_t>::max(), 0, -1, 42});
  EXPECT_EQ(canonical(input), "[-9223372036854775808,18446744073709551615,0,-1,42]");
}

TEST(CanonicalJson, NumbersInEcmaScriptForm) {
  struct Case {
    // Bit patterns name negative zero, the smallest subnormal and directly adjacent doubles
    // without relying on a decimal parser. The three patterns ending in 4af5 to 4af7 are
    // neighbours that must print differently.
    std::uint64_t ieee_bits;
    std::string_view expected;
  };
  // The scheme's published table of IEEE 754 values.
  const Case cases[] = {
      {0x0000000000000000, "0"},
      {0x8000000000000000, "0"},
      {0x0000000000000001, "5e-324"},
      {0x8000000000000001, "-5e-324"},
      {0x7fefffffffffffff, "1.7976931348623157e+308"},
      {0xffefffffffffffff, "-1.7976931348623157e+308"},
      {0x4340000000000000, "9007199254740992"},
      {0xc340000000000000, "-9007199254740992"},
      {0x4430000000000000, "295147905179352830000"},
      {0x44b52d02c7e14af5, "9.999999999999997e+22"},
      {0x44b52d02c7e14af6, "1e+23"},
      {0x44b52d02c7e14af7, "1.0000000000000001e+23"},
      {0x444b1ae4d6e2ef4e, "999999999999999700000"},
      {0x444b1ae4d6e2ef4f, "999999999999999900000"},
      {0x444b1ae4d6e2ef50, "1e+21"},
      {0x3eb0c6f7a0b5ed8c, "9.999999999999997e-7"},
      {0x3eb0c6f7a0b5ed8d, "0.000001"},
      {0x41b3de4355555553, "333333333.3333332"},
      {0x41b3de4355555554, "333333333.33333325"},
      {0x41b3de4355555555, "333333333.3333333"},
      {0x41b3de4355555556, "333333333.3333334"},
      {0x41b3de4355555557, "333333333.33333343"},
      {0xbecbf647612f3696, "-0.0000033333333333333333"},
      {0x43143ff3c1cb0959, "1424953923781206.2"},
  };
  // For 0x4430000000000000 the shortest form has 17 digits and exponent 20, so the decimal point
  // falls after 21 digits and the writer pads with four zeros.
  for (const auto& c : cases) {
    EXPECT_EQ(canonical(Json(std::bit_cast<double>(c.ieee_bits))), c.expected) << c.expected;
  }
  // Either side of the switches to exponent form.
  const std::pair<double, std::string_view> edges[] = {
      {1e20, "100000000000000000000"}, {1e21, "1e+21"}, {1e-6, "0.000001"}, {1e-7, "1e-7"},
      {1.25e-6, "0.00000125"},         {-1.5, "-1.5"},  {100.0, "100"},
  };
  // 1.25e-6 has the digits 125 and exponent -6, the lowest still written plainly: "0.", five
  // zeros, then 125.
  for (const auto& [value, expected] : edges) EXPECT_EQ(canonical(Json(value)), expected);
}

TEST(CanonicalJson, UnencodableValuesAndNames) {
  constexpr std::string_view kValue = "Cannot encode this value as JSON";
  for (double bad :
       {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity()}) {
    // The bad number comes second, so the writer has already put out "[1," when it fails.
    EXPECT_EQ(failure(Json::array({1, bad})), kValue);
  }
  EXPECT_EQ(failure(Json::binary(std::vector<std::uint8_t>{1, 2})), kValue);
  // Truncated, overlong, a surrogate, above U+10FFFF, a stray continuation byte.
  for (std::string_view bad :
       {"\xE2\x82", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\x80"}) {
    // The valid start makes the check reach the bad bytes after a good run rather than at the
    // first byte.
    const std::string text = "ok" + std::string(bad);
    // The same text is refused as a value and as a name, and the message tells which of the two it
    // was.
    EXPECT_EQ(failure(Json::object({{"k", text}})), kValue);
    EXPECT_EQ(failure(Json::object({{text, 1}})), "Cannot encode JSON key");
  }
}

// Wraps the number 1 in the given count of arrays, so the number itself sits that many levels
// below the top.
Json nested_arrays(int levels) {
  Json value = 1;
  for (int i = 0; i < levels; ++i) value = Json::array({std::move(value)});
  return value;
}

TEST(CanonicalJson, LimitsAreInclusive) {
  // 64 arrays put the innermost value 64 levels below the top.
  EXPECT_TRUE(journal_canonical_json(nested_arrays(64)));
  // The arrays occupy depths 0 to 64 and pass; the number inside them is at depth 65 and is
  // refused.
  EXPECT_EQ(failure(nested_arrays(65)), kTooLarge);

  // 100,000 zeros with commas and brackets take 200,001 bytes, far below the byte limit, so only
  // the element count can refuse the longer array.
  Json elements = Json::array();
  for (int i = 0; i < 100'000; ++i) elements.push_back(0);
  EXPECT_TRUE(journal_canonical_json(elements));
  elements.push_back(0);
  EXPECT_EQ(failure(elements), kTooLarge);

  // Appended to the member vector directly: keyed insertion searches every
  // member and would take minutes.
  Json members = Json::object();
  // The cast relies on the object type being, or deriving from, a vector of members. Going round
  // keyed insertion also skips its duplicate check, so the names must be distinct, as the counter
  // makes them.
  auto& member_vector =
      static_cast<std::vector<Json::object_t::value_type>&>(members.get_ref<Json::object_t&>());
  // The loop includes its bound and so adds 100,001 members, one too many.
  for (int i = 0; i <= 100'000; ++i) member_vector.emplace_back(std::to_string(i), 0);
  EXPECT_EQ(failure(members), kTooLarge);

  // The quotes count towards the limit: 33,554,430 letters plus two fill it exactly, and one
  // letter more is refused. In the last case 8,388,608 control bytes pass the check made before
  // writing, but at six bytes each they come to 50,331,648.
  constexpr std::size_t max_output_bytes = 33'554'432;
  const auto text = journal_canonical_json(Json(std::string(max_output_bytes - 2, 'x')));
  ASSERT_TRUE(text);
  EXPECT_EQ(text->size(), max_output_bytes);
  EXPECT_EQ(failure(Json(std::string(max_output_bytes - 1, 'x'))), kTooLarge);
  // Escapes grow the text past the limit only once written.
  EXPECT_EQ(failure(Json(std::string(max_output_bytes / 4, '\x01'))), kTooLarge);
}

TEST(CanonicalJson, AppendLeavesThePrefixAndRestoresItOnFailure) {
  std::string out = "prefix:";
  ASSERT_TRUE(append_canonical_json(parse(R"({"b":1,"a":2})"), out));
  EXPECT_EQ(out, R"(prefix:{"a":2,"b":1})");
  out = "prefix:";
  // Two good elements are written after the prefix before the bad byte fails, so the writer must
  // cut the buffer back to where it started.
  EXPECT_FALSE(append_canonical_json(Json::array({1, "ok", std::string("\xFF")}), out));
  EXPECT_EQ(out, "prefix:");
}

}  // namespace
}  // namespace tavoro::core
