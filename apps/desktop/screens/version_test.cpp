/*
 * Checks parsing, writing and ordering of versions through the public functions alone. Accepted
 * texts are parsed and written back, refused texts must give nothing, and an ascending list pins
 * down the order. The ordering test builds its versions with parse_version, so a parsing fault
 * shows up there as well.
 */
#include "desktop/screens/version.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavoro::desktop::screens {
namespace {

TEST(BundleVersion, ParsesSemanticVersionsAndWritesTheirNormalisedText) {
  // Writing must give back the exact input, so "1.0.0+0001" shows that zeros in build metadata
  // survive, and 18446744073709551615 is the largest number that fits 64 bits.
  for (const std::string text :
       {"0.3.0", "1.4.0", "10.20.30", "1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-0.3.7",
        "1.0.0-x.7.z.92", "1.0.0-x-y-z.--", "1.0.0+20130313144700", "1.0.0-beta+exp.sha.5114f85",
        "1.0.0+0001", "18446744073709551615.0.0"}) {
    const auto version = parse_version(text);
    ASSERT_TRUE(version.has_value()) << text;
    EXPECT_EQ(version_text(*version), text);
  }
}

TEST(BundleVersion, RefusesTextsThatAreNotVersions) {
  // "1.2.-3" fails because its dash is taken as the start of a pre-release, which leaves "1.2."
  // with an empty patch. The last text holds a non-ASCII letter, whose bytes are not identifier
  // characters.
  for (const std::string text : {"",
                                 "1",
                                 "1.2",
                                 "1.2.3.4",
                                 "v1.2.3",
                                 " 1.2.3",
                                 "1.2.3 ",
                                 "01.2.3",
                                 "1.02.3",
                                 "1.2.03",
                                 "1.2.3-",
                                 "1.2.3+",
                                 "1.2.3-01",
                                 "1.2.3-a..b",
                                 "1.2.3+a..b",
                                 "1.2.3-a_b",
                                 "1.2.3+a+b",
                                 "-1.2.3",
                                 "1.2.-3",
                                 "18446744073709551616.0.0",
                                 "1.2.3-\xc3\xa9"}) {
    EXPECT_FALSE(parse_version(text).has_value()) << text;
  }
}

// "1.0.0+1", "1.0.0+01" and "1.0.0+2" in a row show that value decides first and leading zeros
// only break a tie. A new entry must go in its sorted place, since each one is compared with its
// neighbours.
TEST(BundleVersion, OrdersByPrecedenceThenBuildMetadata) {
  // Each is older than the next.
  const std::vector<std::string> ascending = {"1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta",
                                              "1.0.0-beta",  "1.0.0-beta.2",  "1.0.0-beta.11",
                                              "1.0.0-rc.1",  "1.0.0",         "1.0.0+1",
                                              "1.0.0+01",    "1.0.0+2",       "1.0.0+10",
                                              "1.0.0+10.a",  "1.0.0+a",       "1.0.0+b",
                                              "1.0.1",       "1.1.0",         "2.0.0",
                                              "10.0.0"};
  for (std::size_t i = 0; i + 1 < ascending.size(); ++i) {
    const auto older = parse_version(ascending[i]);
    const auto newer = parse_version(ascending[i + 1]);
    // The comparisons below dereference both optionals, so a text that fails to parse has to end
    // the test here.
    ASSERT_TRUE(older && newer) << ascending[i];
    EXPECT_LT(*older, *newer) << ascending[i] << " < " << ascending[i + 1];
    EXPECT_GT(*newer, *older);
    EXPECT_NE(*older, *newer);
  }
  EXPECT_EQ(*parse_version("1.4.0+build.7"), *parse_version("1.4.0+build.7"));
}

}  // namespace
}  // namespace tavoro::desktop::screens
