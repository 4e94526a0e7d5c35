/*
 * Checks two writers, each against its own reference. compact_json is compared byte for byte with
 * the JSON library's writer on hand-picked values, on hard texts and on thousands of generated
 * ones. CompactJsonWriter is then compared with compact_json, so its expected bytes rest on the
 * first group of tests. replay feeds a tree to the writer call by call, while written_as_trees
 * hands the same tree over whole, so both ways in must meet the same bytes and the same UTF-8
 * flag.
 */
#include "core/compact_json.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

namespace tavoro::core {
namespace {

// What the writer must match byte for byte.
std::string library_text(const Json& value) {
  // The replace handler matters: with the library's default one, dump throws on text that is not
  // UTF-8, and the tests on broken text would have nothing to compare with.
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// The view carries its length, so zero bytes inside generated text stay in the value.
Json text(std::string_view bytes) {
  return Json(std::string(bytes));
}

TEST(CompactJsonTest, WritesEveryKindOfValueAsTheLibraryDoes) {
  // Whole floats sit on both sides of the size where the library goes over to an exponent:
  // 999999999999999.0 keeps its digits, 1e15 does not. The largest unsigned number does not fit a
  // signed one, and NaN and infinity come out as null.
  const std::vector<Json> values = {
      Json(nullptr),
      Json(true),
      Json(false),
      Json::object(),
      Json::array(),
      Json(0),
      Json(-1),
      Json(std::numeric_limits<std::int64_t>::min()),
      Json(std::numeric_limits<std::int64_t>::max()),
      Json(std::numeric_limits<std::uint64_t>::max()),
      Json(0.1),
      Json(1.0),
      Json(-0.0),
      Json(1e300),
      Json(5e-324),
      Json(123456.789),
      Json(100.0),
      Json(-5.0),
      Json(0.0),
      Json(12.345),
      Json(1e-5),
      Json(999999999999999.0),
      Json(-999999999999999.0),
      Json(1e15),
      Json(-1e15),
      Json(123456789012345.0),
      Json(4503599627370496.5),
      Json(std::numeric_limits<double>::quiet_NaN()),
      Json(std::numeric_limits<double>::infinity()),
      Json::binary({1, 2, 3}),
      Json::binary({}, 7),
      Json{{"b", 1}, {"a", Json::array({1, "x", nullptr, Json::object()})}, {"", ""}},
      Json::array({Json::array({Json::array()}), Json{{"k", Json{{"v", false}}}}}),
  };
  for (const Json& value : values) EXPECT_EQ(compact_json(value), library_text(value));
}

TEST(CompactJsonTest, EscapesAndKeepsTextAsTheLibraryDoes) {
  std::string controls;
  // Counts from zero, so the text begins with a zero byte and the writer must go by length, not by
  // a terminator.
  for (int byte = 0; byte < 0x20; ++byte) controls.push_back(static_cast<char>(byte));
  const std::vector<std::string> texts = {
      "",
      "plain text",
      controls,
      "\x7f quote \" backslash \\ slash /",
      "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80 \xf4\x8f\xbf\xbf \xef\xbf\xbf",
      // Not UTF-8: a lone continuation, overlong forms, a surrogate, past
      // U+10FFFF, bytes that never lead, and sequences cut short mid-text and at its end.
      "a\x80z",
      "\xc0\x80",
      "\xc1\xbf",
      "\xe0\x80\x80",
      "\xed\xa0\x80",
      "\xf0\x80\x80\x80",
      "\xf4\x90\x80\x80",
      "\xf5\x80\x80\x80",
      "\xff\xfe",
      "\xe2\x82 cut",
      "\xf0\x9f\x98",
      "ok \xc3\xa9 then \xc3 and \"quoted\"\n",
      std::string(600, 'x') + "\xe2\x82" + std::string(600, 'y'),
  };
  for (const std::string& one : texts) {
    const Json value = text(one);
    EXPECT_EQ(compact_json(value), library_text(value)) << library_text(value);
    // As a member name too.
    const Json keyed = {{one, one}};
    EXPECT_EQ(compact_json(keyed), library_text(keyed)) << library_text(keyed);
  }
}

// Texts of bytes drawn mostly from the ones that matter to the writer, so that
// every mix of escapes, sequences and broken sequences is met.
TEST(CompactJsonTest, MatchesTheLibraryOnManyMixedTexts) {
  const unsigned char kBytes[] = {'a',  ' ',  '"',  '\\', '\n', 0x00, 0x1f, 0x7f,
                                  0x80, 0x9f, 0xa0, 0xbf, 0xc2, 0xc3, 0xdf, 0xe0,
                                  0xe1, 0xed, 0xef, 0xf0, 0xf1, 0xf4, 0xf5, 0xff};
  // A fixed start gives the same texts on every run, so a failure can be repeated.
  std::uint64_t state = 0x9e3779b97f4a7c15u;
  const auto next = [&state] {
    // Unsigned arithmetic wraps, which the generator relies on. The low bits of such a sequence
    // repeat after few steps and the remainders taken below depend on them, so only the upper 31
    // bits are handed out.
    state = state * 6364136223846793005u + 1442695040888963407u;
    return static_cast<std::size_t>(state >> 33);
  };
  for (int round = 0; round < 3000; ++round) {
    std::string bytes;
    // From 0 to 11 bytes, so the empty text can come up and a sequence can be cut short by the
    // end.
    const std::size_t length = next() % 12;
    for (std::size_t k = 0; k < length; ++k) {
      bytes.push_back(static_cast<char>(kBytes[next() % sizeof kBytes]));
    }
    const Json value = Json::array({text(bytes), Json{{bytes, 1}}});
    // Stops at the first mismatch, where an EXPECT could report thousands of them.
    ASSERT_EQ(compact_json(value), library_text(value)) << library_text(value);
  }
}

// Drives the writer through the tree's values in order, as a reply written
// straight from its records would.
void replay(CompactJsonWriter& out, const Json& value) {
  // The tree must hold its whole numbers as signed ones: an unsigned number or a binary value
  // falls to the default branch and goes out as null. The literals used below are plain ints,
  // which the library keeps signed.
  switch (value.type()) {
    case Json::value_t::object:
      out.begin_object();
      for (const auto& [key, member] : value.items()) {
        // The recursion writes exactly one value after the key, as the writer asks of its callers.
        out.key(key);
        replay(out, member);
      }
      out.end_object();
      return;
    case Json::value_t::array:
      out.begin_array();
      for (const Json& item : value) replay(out, item);
      out.end_array();
      return;
    case Json::value_t::string:
      out.string(value.get_ref<const std::string&>());
      return;
    case Json::value_t::boolean:
      out.boolean(value.get<bool>());
      return;
    case Json::value_t::number_integer:
      out.integer(value.get<std::int64_t>());
      return;
    case Json::value_t::number_float:
      out.number(value.get<double>());
      return;
    default:
      out.null();
      return;
  }
}

WrittenJson written(const Json& value) {
  CompactJsonWriter out;
  replay(out, value);
  // finish can be called on an rvalue only, hence the move; the writer is not used after it.
  return std::move(out).finish();
}

// The value handed whole as a part among others of the writer's own.
WrittenJson written_as_trees(const Json& value) {
  CompactJsonWriter out;
  out.begin_array();
  // The same tree stands first and last with a number between, so the commas after and before a
  // part handed over whole are both checked: null gives [null,1,null].
  out.value(value);
  out.integer(1);
  out.value(value);
  out.end_array();
  return std::move(out).finish();
}

TEST(CompactJsonWriterTest, WritesTheBytesOfTheTreeItWouldBuild) {
  const std::vector<Json> values = {
      Json(nullptr),
      Json(std::numeric_limits<std::int64_t>::min()),
      Json(-0.0),
      Json(12.5),
      Json(-1e15),
      Json(std::numeric_limits<double>::quiet_NaN()),
      Json::array(),
      Json::object(),
      Json::array({Json::array(), Json::object(), Json::array({Json::array({1})}), 2}),
      Json{{"", ""}, {"q\"\\\n", "\x01\x1f\x7f"}, {"\xC3\xA9", "\xF0\x9F\x93\xA6"}},
      Json::array({Json{{"a", Json::array({true, false, nullptr})}, {"b", Json::object()}},
                   Json{{"n", 3.0}, {"m", -7}}, "x"}),
  };
  for (const Json& value : values) {
    const WrittenJson text = written(value);
    EXPECT_EQ(text.text, compact_json(value));
    EXPECT_TRUE(text.all_text_utf8) << text.text;
    const WrittenJson whole = written_as_trees(value);
    EXPECT_EQ(whole.text, compact_json(Json::array({value, 1, value})));
    EXPECT_TRUE(whole.all_text_utf8) << whole.text;
  }
}

// Text that is not UTF-8 is written with compact_json's replacement, and the
// writer says so, as a key or as a value, however deep.
TEST(CompactJsonWriterTest, SaysWhenSomeTextWasNotUtf8) {
  const std::vector<Json> values = {
      text("\xFF"),
      Json{{"ok", text("bad \xC3")}},
      Json{{"\xED\xA0\x80", 1}},
      Json::array({"fine", Json::array({text("\xF0\x9F\x93")})}),
  };
  for (const Json& value : values) {
    const WrittenJson text = written(value);
    EXPECT_EQ(text.text, compact_json(value));
    EXPECT_FALSE(text.all_text_utf8) << text.text;
    const WrittenJson whole = written_as_trees(value);
    EXPECT_EQ(whole.text, compact_json(Json::array({value, 1, value})));
    // The flag must go down here too, although the test itself makes no string or key call with
    // the bad text.
    EXPECT_FALSE(whole.all_text_utf8) << whole.text;
  }
}

// The buffer must not be cleared first: the text already in it still leads the result.
TEST(CompactJsonTest, AppendsAfterWhatIsThere) {
  std::string out = "reply:";
  append_compact_json(out, Json{{"a", 1}});
  EXPECT_EQ(out, R"(reply:{"a":1})");
}

}  // namespace
}  // namespace tavoro::core
