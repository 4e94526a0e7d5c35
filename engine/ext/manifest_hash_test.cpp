/*
 * Checks the canonical JSON text, the hash taken of it and the manifest hash built on both, from
 * number forms up to whole manifests. Most text cases go through canonical_of, which parses first,
 * so they pin what reading and writing do together.
 */
#include "ext/manifest_hash.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace tavoro::ext {
namespace {

// A refusal comes back as text starting with "refused: ", so the caller's comparison fails and
// shows the message.
std::string canonical_of(std::string_view text) {
  const core::Json value = core::parse_json(text);
  EXPECT_FALSE(value.is_discarded()) << text;
  const auto written = canonical_json(value);
  return written ? *written : "refused: " + written.error().message;
}

TEST(CanonicalJson, NumbersAsTheSchemeWritesThemAfterReading) {
  struct Case {
    std::string_view text;
    std::string_view canonical;
  };
  // Integers keep their digits, while a fraction part makes a double: 9007199254740993 is 2^53 + 1
  // and stays as it is, but with .0 it rounds to 9007199254740992. 1e21 and 1e-7 are where the
  // exponent form begins; 0.000001 is still written out.
  const Case cases[] = {
      {"1.0", "1"},
      {"1e0", "1"},
      {"1e2", "100"},
      {"-0", "0"},
      {"-0.0", "0"},
      {"-1.5", "-1.5"},
      {"0.30000000000000004", "0.30000000000000004"},
      {"4.9406564584124654e-324", "5e-324"},
      {"9007199254740993", "9007199254740993"},
      {"9007199254740993.0", "9007199254740992"},
      {"18446744073709551615", "18446744073709551615"},
      {"-9223372036854775808", "-9223372036854775808"},
      {"1e21", "1e+21"},
      {"1e-7", "1e-7"},
      {"0.000001", "0.000001"},
      {"1.7976931348623157e308", "1.7976931348623157e+308"},
  };
  for (const Case& c : cases) EXPECT_EQ(canonical_of(c.text), c.canonical) << c.text;
  EXPECT_EQ(canonical_json(core::Json(0.1 + 0.2)), "0.30000000000000004");
}

// A plain byte sort cannot pass here: UTF-8 puts U+E000 (EE) before U+1F600 (F0), but the latter's
// first UTF-16 unit, D83D, comes before E000.
TEST(CanonicalJson, MembersSortedNoSpaceAndFixedEscapes) {
  EXPECT_EQ(canonical_of("{ \"b\" : 1,\n  \"a\" : [ true , null , \"x\" ]\n}"),
            R"({"a":[true,null,"x"],"b":1})");
  EXPECT_EQ(canonical_of(R"({"aa": 1, "a": 2, "B": 3})"), R"({"B":3,"a":2,"aa":1})");
  // A character above U+FFFF sorts by its UTF-16 surrogates, before U+E000.
  EXPECT_EQ(canonical_of("{\"\xee\x80\x80\": 1, \"\xf0\x9f\x98\x80\": 2}"),
            "{\"\xf0\x9f\x98\x80\":2,\"\xee\x80\x80\":1}");
  // Tab and newline take their short escapes and NUL the six-character one; DEL and U+00E9 come
  // out as raw UTF-8, and the escaped slash loses its backslash.
  EXPECT_EQ(canonical_of(R"("tab\there\nnul\u0000 del\u007f \u00e9 \/")"),
            "\"tab\\there\\nnul\\u0000 del\x7f \xc3\xa9 /\"");
}

TEST(CanonicalJson, HashIsStableAcrossKeyOrderAndSpacing) {
  const core::Json one = core::parse_json(R"({"id":"x.fleet","version":"1.0.0","n":[1,2.50]})");
  const core::Json two = core::parse_json(
      "{\n  \"n\": [1, 2.5],\n  \"version\": \"1.0.0\",\n  \"id\": \"x.fleet\"\n}");
  const auto hash = canonical_sha256(one);
  ASSERT_TRUE(hash);
  EXPECT_EQ(hash, canonical_sha256(two));
  EXPECT_EQ(hash->size(), 64u);
  EXPECT_EQ(hash->find_first_not_of("0123456789abcdef"), std::string::npos);
  // The SHA-256 of the canonical text {"a":1}.
  EXPECT_EQ(canonical_sha256(core::parse_json(R"({ "a" : 1 })")),
            "015abd7f5cc57a2dd94b7590f04ad8084273905ee33ec5cebeae62276a97f862");
  EXPECT_FALSE(canonical_sha256(core::Json(std::string("\xff"))));
  // As deep as a text may nest: deeper than the journal's own bound.
  std::string deep = std::string(100, '[') + std::string(100, ']');
  EXPECT_EQ(canonical_json(core::parse_json(deep)), deep);
}

TEST(ManifestHash, CoversTheModelNotTheTextItWasReadFrom) {
  // Only this text gives "records", as an empty list; the other leaves the key out. Both models
  // hold an empty list, so the hashes must agree.
  const auto one = read_manifest_text(
      R"({"manifest":1,"id":"x.fleet","version":"1.0.0","catalogue":44,"name":"Fleet",)"
      R"("summary":"Vehicles.","place":"Stock","scopes":["bills.create@1"],"records":[]})");
  const auto two = read_manifest_text(
      "{ \"place\": \"Stock\", \"summary\": \"Vehicles.\",\n  \"name\": \"Fleet\", "
      "\"catalogue\": 44, \"version\": \"1.0.0\",\n  \"id\": \"x.fleet\", \"manifest\": 1,"
      " \"scopes\": [ \"bills.create@1\" ] }");
  ASSERT_TRUE(one);
  ASSERT_TRUE(two);
  const auto hash = manifest_sha256(*one);
  ASSERT_TRUE(hash);
  EXPECT_EQ(hash, manifest_sha256(*two));
  EXPECT_EQ(hash->size(), 64u);
  EXPECT_EQ(hash, canonical_sha256(manifest_to_value(*one)));
  Manifest bumped = *one;
  bumped.version = "1.0.1";
  EXPECT_NE(manifest_sha256(bumped), hash);
}

}  // namespace
}  // namespace tavoro::ext
