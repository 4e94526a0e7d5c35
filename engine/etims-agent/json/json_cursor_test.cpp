// The records' text reader takes exactly the JSON the core's strict parser takes.
#include "etims-agent/json/json_cursor.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "core/strict_json.hpp"
#include "etims-agent/records/issue_records.hpp"

namespace tavoro::etims {
namespace {

// A record of optional members only, so any value under an unknown name is
// skipped, and checked, by the reader alone.
bool record_reads(const std::string& text) {
  return read_record_text<Customer>(text).has_value();
}

// Gets the same depth bound as the records' reader, so a difference in the answers comes from the
// parsers and not from their settings.
bool core_reads(const std::string& text) {
  core::JsonBounds bounds;
  bounds.max_depth = kMaxRecordDepth;
  return core::parse_json_refusing_duplicates(text, bounds).has_value();
}

TEST(JsonCursor, TakesWhatTheCoresStrictParserTakes) {
  // These are ordinary literals: a single backslash puts the byte itself in the text, as the tab
  // in "a\tb", while a doubled one leaves a JSON escape for the reader to decode.
  const char* values[] = {
      "1",
      "-0",
      "0.5",
      "-12.75e-3",
      "1E+5",
      "1e400",
      "1e-400",
      "18446744073709551616",
      "01",
      "1.",
      ".5",
      "1e",
      "-",
      "+1",
      "0x10",
      "\"a\\u00e9\"",
      "\"\\ud83d\\ude00\"",
      "\"\\ud83d\"",
      "\"\\ude00\"",
      "\"\\ud83dx\"",
      "\"\\x\"",
      "\"\\u12\"",
      "\"a\tb\"",
      "\"\xff\"",
      "\"\xc0\xaf\"",
      "\"\xed\xa0\x80\"",
      "\"\xf0\x9f\x98\x80\"",
      "\"\xf4\x90\x80\x80\"",
      "\"\xe2\x82\"",
      "\"abc",
      "{}",
      "[]",
      "[1,2,]",
      "[,]",
      "[1 2]",
      "{\"a\":1,\"a\":2}",
      "{\"a\":{\"b\":1,\"b\":1}}",
      "[{\"a\":1},{\"a\":1}]",
      "{\"a\" 1}",
      "{\"a\":1,}",
      "{1:2}",
      "true",
      "tru",
      "false",
      "null",
      "nul",
      "nulls",
      "[[[[]]]]",
      "\"\\/\\b\\f\\n\\r\\t\"",
  };
  // Expects agreement with the core rather than a fixed answer, so a change in what either side
  // takes shows up here.
  for (const char* value : values) {
    const std::string text = std::string(R"({"junk":)") + value + "}";
    EXPECT_EQ(record_reads(text), core_reads(text)) << text;
  }
  // Faults of the whole text, such as something after the closing brace or no text at all, are
  // expected to be refused outright.
  for (const std::string& text : {std::string(R"({"junk":1} x)"), std::string(R"({"junk":1}{})"),
                                  std::string(R"({"junk":1,"junk":2})"), std::string("")}) {
    EXPECT_FALSE(record_reads(text)) << text;
  }
  EXPECT_TRUE(record_reads(" \n\t{\"junk\":1}\r\n "));
}

TEST(JsonCursor, NestingIsBoundedAsInTheCore) {
  // The outer object takes one level itself, so `depth` arrays nest `depth + 1` deep: the first
  // two depths fit, the last is one too many.
  for (const std::size_t depth : {kMaxRecordDepth - 2, kMaxRecordDepth - 1, kMaxRecordDepth}) {
    const std::string text =
        R"({"junk":)" + std::string(depth, '[') + std::string(depth, ']') + "}";
    EXPECT_EQ(record_reads(text), core_reads(text)) << depth;
    // Pins the bound itself; the comparison above would also pass if both sides were off by the
    // same amount.
    EXPECT_EQ(record_reads(text), depth + 1 <= kMaxRecordDepth) << depth;
  }
}

TEST(JsonCursor, StringsAreDecodedToTheirUtf8) {
  // A raw literal, so the escapes reach the reader undecoded. The name mixes an escaped é with one
  // written directly, and both must come out as C3 A9; the surrogate pair must become the four
  // bytes F0 9F 98 80.
  auto read =
      read_record_text<Customer>(R"({"name":"a\u00e9\n\ud83d\ude00\/\"\\ é","pin":"P051234567X"})");
  ASSERT_TRUE(read) << read.error().what;
  EXPECT_EQ(read->name, "a\xc3\xa9\n\xf0\x9f\x98\x80/\"\\ \xc3\xa9");
  EXPECT_EQ(read->pin, "P051234567X");
}

}  // namespace
}  // namespace tavoro::etims
