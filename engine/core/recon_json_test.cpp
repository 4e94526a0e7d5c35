/*
 * Pins the compact JSON text byte for byte: string escapes, member order, number forms and
 * refusals. Accepted values go through recon_json_text, which starts from an empty string. Refused
 * ones go through append_recon_json with text already in place, to show that a failure leaves that
 * text alone.
 */
#include "core/recon_json.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <string>

namespace tavoro::core {
namespace {

TEST(ReconJson, StringsKeepAllButQuotesBackslashesAndControls) {
  struct Case {
    const char* name;
    std::string text;
    std::string written;
  };
  // The NUL case is built by count, since a C string would end before it.
  const Case cases[] = {
      {"quote and backslash", "a\"b\\c", R"("a\"b\\c")"},
      {"named controls", "\b\t\n\f\r", R"("\b\t\n\f\r")"},
      {"other controls in lower-case hex", std::string("\x01\x1f", 2), R"("\u0001\u001f")"},
      {"nul", std::string(1, '\0'), R"("\u0000")"},
      {"solidus and DEL raw", "a/b\x7f", "\"a/b\x7f\""},
      {"non-ASCII raw", "\xc3\xa9\xf0\x9f\x98\x80", "\"\xc3\xa9\xf0\x9f\x98\x80\""},
      {"U+2028 raw", "\xe2\x80\xa8", "\"\xe2\x80\xa8\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(recon_json_text(Json(c.text)), c.written) << c.name;
  }
}

TEST(ReconJson, MembersGoInByteOrderAtEveryLevel) {
  Json inner = Json::object();
  // Z (5A) sorts before z (7A), and below a comes before ab as its prefix; both pairs of checks
  // depend on bytes, not on insertion order.
  inner["z"] = 1;
  inner["Z"] = 2;
  Json value = Json::object();
  value["b"] = Json::array({inner, 3});
  value["a"] = nullptr;
  value["ab"] = true;
  EXPECT_EQ(recon_json_text(value), R"({"a":null,"ab":true,"b":[{"Z":2,"z":1},3]})");

  // U+FF61 (EF BD A1) comes before U+1F600 (F0 9F 98 80) by bytes; by UTF-16
  // units the surrogate pair (D83D) would come first.
  Json wide = Json::object();
  wide["\xf0\x9f\x98\x80"] = 1;
  wide["\xef\xbd\xa1"] = 2;
  EXPECT_EQ(recon_json_text(wide), "{\"\xef\xbd\xa1\":2,\"\xf0\x9f\x98\x80\":1}");
}

TEST(ReconJson, NumbersAndRefusals) {
  // The third number fits only the unsigned kind; 2.0 and -0.0 are doubles that come out as
  // integers.
  EXPECT_EQ(recon_json_text(Json::array(
                {-9007199254740991, 0, 18446744073709551615ULL, 2.0, -0.0, 0.5, false})),
            "[-9007199254740991,0,18446744073709551615,2,0,0.5,false]");

  struct Case {
    const char* name;
    Json value;
    std::string message;
  };
  Json deep = Json::array();
  // Each turn adds one level, so the innermost array ends at depth 65, one past the limit.
  for (int i = 0; i < 65; ++i) deep = Json::array({deep});
  Json bad_name = Json::object();
  bad_name["\xff"] = 1;
  const Case cases[] = {
      {"text not UTF-8", Json(std::string("\xc3")), "Cannot encode this value as JSON"},
      {"name not UTF-8", bad_name, "Cannot encode this value as JSON"},
      {"not finite", Json(std::nan("")), "Cannot encode this value as JSON"},
      {"nested too deep", deep, std::string(kInputTooLarge)},
  };
  for (const Case& c : cases) {
    // The deep case has appended 65 opening brackets by the time it is refused, so the check on
    // out below proves they were removed.
    std::string out = "kept";
    const Status written = append_recon_json(c.value, out);
    ASSERT_FALSE(written) << c.name;
    EXPECT_EQ(written.error().message, c.message) << c.name;
    EXPECT_EQ(out, "kept") << c.name;
  }
}

}  // namespace
}  // namespace tavoro::core
