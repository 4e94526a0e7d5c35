/*
 * Runs tables of sample words through the snake name, version and duration readers and compares
 * each answer with the expected flag. The word is streamed into the assertion, so a failing row
 * names itself while the later rows still run.
 */
#include "ext/validate/names/names.hpp"

#include <gtest/gtest.h>

#include <string_view>

namespace tavoro::ext {
namespace {

struct Word {
  std::string_view text;
  bool accepted;
};

TEST(BlockNames, SnakeNamesSemverAndDurationsReadExactly) {
  // The last two rows straddle the length limit: 40 bytes pass and 41 fail.
  const Word snake[] = {{"fleet", true},
                        {"f", true},
                        {"fleet_2", true},
                        {"Fleet", false},
                        {"fleet_", false},
                        {"2fleet", false},
                        {"fleet.hire", false},
                        {"", false},
                        {std::string_view("a234567890123456789012345678901234567890"), true},
                        {"a2345678901234567890123456789012345678901", false}};
  for (const Word& word : snake) EXPECT_EQ(is_snake_name(word.text), word.accepted) << word.text;

  // Leading zeros fail in `1.0.0-01` but pass in `1.2.3+build.007`, because SemVer bars them from
  // numeric pre-release identifiers and not from build ones.
  const Word versions[] = {
      {"1.0.0", true},   {"0.0.1-alpha.1", true}, {"1.2.3+build.007", true}, {"1.2.3-rc.1+b", true},
      {"1.0", false},    {"01.0.0", false},       {"1.0.0-01", false},       {"1.0.0-", false},
      {"1.0.0+", false}, {"1.0.0-a..b", false},   {"v1.0.0", false},         {"1.0.0.0", false}};
  for (const Word& word : versions) EXPECT_EQ(is_semver(word.text), word.accepted) << word.text;

  // A repeated unit, a time part, a fraction and lower case must all fail.
  const Word durations[] = {{"P7Y", true},  {"P2Y6M", true},  {"P1W3D", true}, {"P", false},
                            {"P7", false},  {"P1M1M", false}, {"PT1H", false}, {"P1.5Y", false},
                            {"p7y", false}, {"P7YX", false},  {"PY", false}};
  for (const Word& word : durations)
    EXPECT_EQ(is_iso_duration(word.text), word.accepted) << word.text;
}

}  // namespace
}  // namespace tavoro::ext
