/*
 * Pins the exact text the form writer produces and the ordered pairs the reader returns, including
 * repeated names, empty pairs and malformed percent signs.
 */
#include "desktop/platform/form_urlencoded.hpp"

#include <gtest/gtest.h>

namespace tavoro::desktop::platform {
namespace {

TEST(FormUrlencoded, WritesAsBrowsersDo) {
  EXPECT_EQ(form_urlencode({{"challenge", "aZ09-_.*"}, {"redirect", "loopback:51234"}}),
            "challenge=aZ09-_.*&redirect=loopback%3A51234");
  // The last two bytes are one letter in UTF-8; each is encoded by itself, giving "%C3%A9".
  EXPECT_EQ(form_urlencode({{"a b", "x+y/z~\xC3\xA9"}}), "a+b=x%2By%2Fz%7E%C3%A9");
  EXPECT_EQ(form_urlencode({}), "");
}

TEST(FormUrlencoded, ReadsPairsInOrder) {
  struct Case {
    const char* text;
    FormFields fields;
  };
  const Case cases[] = {
      {"a=1&b=2", {{"a", "1"}, {"b", "2"}}},  {"&&a=1&", {{"a", "1"}}},
      {"flag&x=", {{"flag", ""}, {"x", ""}}}, {"x=a=b", {{"x", "a=b"}}},
      {"c%6Fde=%41+b", {{"code", "A b"}}},    {"x=%4&y=%zz%", {{"x", "%4"}, {"y", "%zz%"}}},
      {"k=1&k=2", {{"k", "1"}, {"k", "2"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(form_urldecode(c.text), c.fields) << c.text;
}

}  // namespace
}  // namespace tavoro::desktop::platform
