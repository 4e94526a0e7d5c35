// The canonical text of a cloud station issue and its digest.
#include "etims-agent/station/issue_digest.hpp"

#include <gtest/gtest.h>

namespace tavoro::etims {
namespace {

// The parser decides which numbers are integers and which are doubles, so 1 and 1.0 reach the
// digest as different types. Text that does not parse is reported here, since it would otherwise
// be written as null.
core::Json parsed(std::string_view text) {
  core::Json value = core::parse_json(text);
  EXPECT_FALSE(value.is_discarded()) << text;
  return value;
}

TEST(IssueDigestJson, WritesEachValueInTheDigestsForm) {
  struct Case {
    std::string_view given;
    std::string_view canonical;
  };
  // The number rows sit on both sides of each change of layout: 1e15 is written out while 1e16 is
  // not, and 1e-5 is written out while 1e-6 is not. The integers include the largest unsigned and
  // the smallest signed 64-bit value.
  const Case cases[] = {
      {R"({"b":1,"a":{"d":[],"c":{}},"B":2})", R"({"B":2,"a":{"c":{},"d":[]},"b":1})"},
      {R"({"é":1,"z":2})", R"({"z":2,"é":1})"},  // bytes, not letters
      {R"(["tab\there","q\"b\\s","\u0001\u001f","\b\f\n\r","/ é \u007f"])",
       R"(["tab\there","q\"b\\s","\u0001\u001f","\b\f\n\r","/ é )"
       "\x7f"
       R"("])"},
      {"[1, -7, 18446744073709551615, -9223372036854775808, true, false, null]",
       "[1,-7,18446744073709551615,-9223372036854775808,true,false,null]"},
      {"[1.0, 100.0, -0.0, 0.0, 2.5, 0.1, 1e15, 1e16, 1.5e-7, 1e-5, 1e-6, 1.2345678901234568e17]",
       "[1.0,100.0,-0.0,0.0,2.5,0.1,1000000000000000.0,1e16,1.5e-7,0.00001,1e-6,"
       "1.2345678901234568e17]"},
      {"[123456.789, 0.000123, 5e300, 2.2250738585072014e-308]",
       "[123456.789,0.000123,5e300,2.2250738585072014e-308]"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(issue_digest_json(parsed(c.given)), c.canonical) << c.given;
  }
}

// The text is checked before its hash, so a failure shows whether the layout or the hashing
// changed. The first input has members out of order at two depths and no original; the second has
// an original reference, written as a string.
TEST(IssueDigest, IsTheSha256OfTheThreeMembersInOrder) {
  struct Case {
    Issue issue;
    std::string_view text;
    std::string_view digest;  // printf '%s' '<text>' | openssl dgst -sha256
  };
  const Case cases[] = {
      {Issue{"cloud_x", DocKind::Sale, std::nullopt,
             core::RawJson(parsed(R"({"name":"Duka \"1\"\n\u0001",)"
                                  R"("lines":[{"unitPrice":11600,"quantity":1.0}],)"
                                  R"("a":[1,2.5,{"b":null,"a":true}]})"))},
       R"({"input":{"a":[1,2.5,{"a":true,"b":null}],"lines":[{"quantity":1.0,"unitPrice":11600}],)"
       R"("name":"Duka \"1\"\n\u0001"},"kind":"sale","originalRef":null})",
       "4af2f79900f14c1dc1ae8e9942fda3a01fa041e78e0c746983c07a407e43397a"},
      {Issue{"cloud_y", DocKind::CreditNote, "inv-1", core::RawJson(parsed(R"({"x":1})"))},
       R"({"input":{"x":1},"kind":"credit_note","originalRef":"inv-1"})",
       "fce62888a32aa5724fb8e10e83b0f1923dfba40f871682fddb2c3476072d502e"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(issue_digest_text(c.issue), c.text);
    EXPECT_EQ(issue_digest(c.issue), c.digest);
  }
}

}  // namespace
}  // namespace tavoro::etims
