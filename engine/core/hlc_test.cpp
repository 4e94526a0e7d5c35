/*
 * Pins the stamp text, the refusals and the clock steps to exact values. Formatting and parsing
 * are checked against each other and against literal texts, so a change of layout that both shared
 * would still show. The observe and tick tests run tables of cases, each on a fresh copy of its
 * start clock, so no case depends on the one before. Error messages are spelled out instead of
 * taken from the header's constants, which makes a change of wording fail here.
 */
#include "core/hlc.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace tavoro::core {
namespace {

TEST(Hlc, FormatsToThirtyOneCharactersAndParsesBack) {
  const auto text = format_hlc(SyncClock{"ab12cd34", 5, 0});
  EXPECT_EQ(text, "000000000000005.000000.ab12cd34");
  EXPECT_EQ(parse_hlc(*text), (SyncClock{"ab12cd34", 5, 0}));
  // The largest value of each part fills its field exactly, with no padding left.
  const SyncClock top{"zzzzzzzz", kMaxHlcMs, kMaxHlcCounter};
  EXPECT_EQ(parse_hlc(*format_hlc(top)), top);
  // The left stamp has the larger counter and node but the earlier millisecond, and still sorts
  // first. Without zero padding "9" would sort after "10".
  EXPECT_LT(*format_hlc({"zzzzzzzz", 9, 999'999}), *format_hlc({"aaaaaaaa", 10, 0}));
}

TEST(Hlc, FormattingRefusesWhatDoesNotFit) {
  const EngineError refusal = invalid_input("Invalid sync clock");
  // One past each limit is the first value that needs another digit: a 16th for the milliseconds,
  // a 7th for the counter.
  EXPECT_EQ(format_hlc({"ab12cd34", kMaxHlcMs + 1, 0}), std::unexpected(refusal));
  EXPECT_EQ(format_hlc({"ab12cd34", 0, kMaxHlcCounter + 1}), std::unexpected(refusal));
  EXPECT_EQ(format_hlc({"AB12cd34", 0, 0}), std::unexpected(refusal));
  EXPECT_EQ(new_sync_clock("ab12cd3"), std::unexpected(invalid_input("Invalid sync clock node")));
}

TEST(Hlc, ParseRefusesEveryOtherText) {
  const std::string good = "000000000000005.000000.ab12cd34";
  // The texts from the third on have the right length of 31, so they get past the size test and
  // reach the checks of dots, digits and node.
  std::string refused[] = {
      good.substr(1),                      // 30 characters
      good + "a",                          // 32 characters
      "000000000000005.000000.Ab12cd34",   // upper-case node
      "00000000000000+.000000.ab12cd34",   // sign among the digits
      "000000000000005.00000 .ab12cd34",   // space among the digits
      "0000000000000005000000.ab12cd34.",  // dots elsewhere
      "000000000000005.000000-ab12cd34",
  };
  for (const std::string& text : refused) EXPECT_EQ(parse_hlc(text), std::nullopt) << text;
}

TEST(Hlc, ObserveTakesStampsUpToADayAhead) {
  struct Case {
    SyncClock start;
    std::string stamp;
    SyncClock expected;
  };
  // The horizon is 1,000,000 + 86,400,000 = 87,400,000: the first case lies exactly on it and is
  // taken, the second is one millisecond past it and is refused.
  const std::uint64_t now = 1'000'000;
  // The expected node stays "aaaaaaaa" throughout, since a stamp's node is not taken over. The
  // cases at 500 cover an equal stamp, a higher counter, an earlier millisecond with a higher
  // counter, and a text that is no stamp.
  const Case cases[] = {
      {{"aaaaaaaa", 0, 0}, "000000087400000.000003.zzzzzzzz", {"aaaaaaaa", 87'400'000, 3}},
      {{"aaaaaaaa", 0, 0}, "000000087400001.000000.zzzzzzzz", {"aaaaaaaa", 0, 0}},
      {{"aaaaaaaa", 500, 4}, "000000000000500.000004.zzzzzzzz", {"aaaaaaaa", 500, 4}},
      {{"aaaaaaaa", 500, 4}, "000000000000500.000009.zzzzzzzz", {"aaaaaaaa", 500, 9}},
      {{"aaaaaaaa", 500, 4}, "000000000000499.000009.zzzzzzzz", {"aaaaaaaa", 500, 4}},
      {{"aaaaaaaa", 500, 4}, "not a stamp", {"aaaaaaaa", 500, 4}},
  };
  for (const Case& c : cases) {
    SyncClock clock = c.start;
    observe_hlc(clock, c.stamp, now);
    EXPECT_EQ(clock, c.expected) << c.stamp;
  }
  SyncClock clock{"aaaaaaaa", 0, 0};
  observe_hlc(clock, "999999999999999.000000.zzzzzzzz", std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(clock.ms, kMaxHlcMs);  // the horizon saturates instead of wrapping
}

TEST(Hlc, TickTakesTheHostTimeOrCountsOn) {
  struct Case {
    SyncClock start;
    std::uint64_t now_ms;
    SyncClock expected;
  };
  // In turn: host time ahead, host time equal, counter full at an equal host time, and host time
  // behind the clock.
  const Case cases[] = {
      {{"aaaaaaaa", 900, 7}, 1'000, {"aaaaaaaa", 1'000, 0}},
      {{"aaaaaaaa", 1'000, 7}, 1'000, {"aaaaaaaa", 1'000, 8}},
      {{"aaaaaaaa", 1'000, 999'999}, 1'000, {"aaaaaaaa", 1'001, 0}},
      {{"aaaaaaaa", 1'000, 3}, 900, {"aaaaaaaa", 1'000, 4}},
  };
  for (const Case& c : cases) {
    SyncClock clock = c.start;
    tick_hlc(clock, c.now_ms);
    EXPECT_EQ(clock, c.expected) << c.start.ms << "." << c.start.counter << " at " << c.now_ms;
  }
}

TEST(Hlc, NodeIdsComeFromEightRandomBytes) {
  // The values sit at the edges of the alphabet: 25 is z, 26 is 0, 35 is 9, and 36 wraps to a. 255
  // leaves 3 (d), 100 leaves 28 (2), and 7 is h.
  const std::uint8_t bytes[] = {0, 25, 26, 35, 36, 255, 100, 7};
  const auto node = node_id_from_bytes(bytes);
  EXPECT_EQ(node, "az09ad2h");
  EXPECT_TRUE(is_sync_node(*node));
  const EngineError refusal = invalid_input("Invalid sync clock node");
  EXPECT_EQ(node_id_from_bytes(std::span(bytes).first(7)), std::unexpected(refusal));
  EXPECT_EQ(node_id_from_bytes({}), std::unexpected(refusal));
}

}  // namespace
}  // namespace tavoro::core
