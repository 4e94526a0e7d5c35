/*
 * Pins the text form of the bundle state in both directions, and the order and length of its list
 * of failed versions. Reading is checked case by case against an expected `Disk`, where anything
 * malformed has to equal a default one; writing is compared character by character and then read
 * back.
 */
#include "desktop/screens/disk_state.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tavoro::desktop::screens {
namespace {

TEST(DiskState, ReadsLenientlyAndTreatsAnythingBrokenAsTheEmptyState) {
  const Disk full{"1.3.0", "1.5.0", Trial{"1.4.0", 1}, {"1.2.0"}};
  struct Case {
    std::string text;
    Disk expected;
  };
  // Most broken cases carry a valid `current`, so a reader that kept the good members would fail
  // them. 256 is the first launch count that no longer fits eight bits.
  const Case cases[] = {
      {R"({"current":"1.3.0","pending":"1.5.0","trial":{"version":"1.4.0","launches":1},"bad":["1.2.0"]})",
       full},
      {R"({"current":"1.3.0","pending":"1.5.0","trial":{"version":"1.4.0","launches":1,"x":0},"bad":["1.2.0"],"extra":true})",
       full},
      {R"({"bad":[]})", Disk{}},
      {R"({"current":null,"trial":null,"bad":["1.2.0"]})", Disk{{}, {}, {}, {"1.2.0"}}},
      // A missing `bad` makes the file unreadable.
      {R"({"current":"1.3.0"})", Disk{}},
      {R"({"current":1,"bad":[]})", Disk{}},
      {R"({"current":"1.3.0","bad":[1]})", Disk{}},
      {R"({"current":"1.3.0","bad":{}})", Disk{}},
      {R"({"current":"1.3.0","trial":{"version":"1.4.0"},"bad":[]})", Disk{}},
      {R"({"current":"1.3.0","trial":{"version":"1.4.0","launches":256},"bad":[]})", Disk{}},
      {R"({"current":"1.3.0","trial":{"version":"1.4.0","launches":-1},"bad":[]})", Disk{}},
      {R"({"current":"1.3.0","trial":"1.4.0","bad":[]})", Disk{}},
      {R"(["1.3.0"])", Disk{}},
      {"", Disk{}},
      {"{\"current\":\"1.3.0\",\"bad\":[]", Disk{}},
  };
  // The defaulted `operator==` compares all members, so leftovers of a partial read would show.
  for (const Case& c : cases) EXPECT_EQ(read_disk(c.text), c.expected) << c.text;
}

TEST(DiskState, WritesCompactJsonInMemberOrder) {
  EXPECT_EQ(write_disk(Disk{}), R"({"current":null,"pending":null,"trial":null,"bad":[]})");
  const Disk disk{"1.3.0", std::nullopt, Trial{"1.4.0-rc.1", 2}, {"1.1.0", "1.2.0"}};
  const std::string text = write_disk(disk);
  EXPECT_EQ(
      text,
      R"({"current":"1.3.0","pending":null,"trial":{"version":"1.4.0-rc.1","launches":2},"bad":["1.1.0","1.2.0"]})");
  // The round trip shows that the null `pending` comes back as nothing.
  EXPECT_EQ(read_disk(text), disk);
}

TEST(DiskState, RemembersTheLastTwentyFailuresOnceEach) {
  Disk disk;
  // Marks 21 versions, 1.0.0 to 1.20.0, so the first is forgotten and 1.1.0 becomes the oldest.
  for (int i = 0; i <= 20; ++i) mark_bad(disk, "1." + std::to_string(i) + ".0");
  ASSERT_EQ(disk.bad.size(), kMaxBadVersions);
  EXPECT_EQ(disk.bad.front(), "1.1.0");
  EXPECT_EQ(disk.bad.back(), "1.20.0");
  // Marking a version that is already listed must neither push out 1.1.0 nor add a second entry.
  mark_bad(disk, "1.5.0");
  EXPECT_EQ(disk.bad.size(), kMaxBadVersions);
  EXPECT_EQ(disk.bad.front(), "1.1.0");
  EXPECT_EQ(std::count(disk.bad.begin(), disk.bad.end(), "1.5.0"), 1);
}

}  // namespace
}  // namespace tavoro::desktop::screens
