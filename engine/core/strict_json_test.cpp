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
  EXPECT_EQ(value->dump(),
            R"({"z":1,"a":[true,null,-2,18446744073709551615,1.5,"t"],"m":{"b":{},"a":[]}})");
  EXPECT_TRUE((*value)["a"][3].is_number_unsigned());
  EXPECT_TRUE((*value)["a"][2].is_number_integer());
}

TEST(StrictJson, ReadsScalarsAtTheTop) {
  for (const std::string_view text : {"null", "\"x\"", "0", " 7 ", "[]", "{}"}) {
    const auto value = parse_json_refusing_duplicates(text);
    ASSERT_TRUE(value) << text;
    EXPECT_EQ(*value, Json::parse(text, nullptr, false)) << text;
  }
}

TEST(StrictJson, RefusesAMemberNamedTwiceInOneObject) {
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

}  // namespace
}  // namespace tavoro::core
