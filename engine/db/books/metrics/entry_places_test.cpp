// Each id added keeps the place it was first given, through the table's
// growth, and an id never added (one a byte longer than one that was, or the
// empty one) is found by none, nor is a shorter one found as the longer.
#include "db/books/metrics/entry_places.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tavoro::db {
namespace {

TEST(EntryPlacesTest, EachIdKeepsItsPlaceAndNoOtherIsFound) {
  EntryPlaces places;
  // Past several doublings of the table; ids as long as a UUID and as short as one letter.
  constexpr std::uint32_t kIds = 50'000;
  const auto id = [](std::uint32_t n) {
    return n % 3 == 0 ? "e-" + std::to_string(n)
                      : "3f2a9c1e-0000-4000-8000-" + std::to_string(100'000'000'000 + n);
  };
  for (std::uint32_t n = 0; n < kIds; ++n) {
    ASSERT_EQ(places.add(id(n)), n);
    ASSERT_EQ(places.add(id(n / 2)), n / 2) << "added again";
  }
  EXPECT_EQ(places.size(), kIds);
  EXPECT_EQ(places.add("x"), kIds);
  for (std::uint32_t n = 0; n < kIds; ++n) {
    ASSERT_EQ(places.find(id(n)), n);
    ASSERT_EQ(places.id(n), id(n));
    const std::string one = id(n);
    ASSERT_FALSE(places.find(one + "-")) << one;
    ASSERT_NE(places.find(one.substr(0, one.size() - 1)), std::optional<std::uint32_t>(n)) << one;
  }
  EXPECT_EQ(places.find("x"), kIds);
  EXPECT_FALSE(places.find(""));
  EXPECT_FALSE(EntryPlaces().find("e-1"));
}

// Looked up a group at a time, ids held and not held interleaved past many
// groups, the places found are those one look-up at a time finds, in the
// order asked; a table sized ahead keeps every place as one grown would.
TEST(EntryPlacesTest, GroupedLookUpsFindWhatEachLookUpFinds) {
  constexpr std::uint32_t kIds = 5'000;
  EntryPlaces reserved;
  reserved.reserve(kIds);
  EntryPlaces grown;
  for (std::uint32_t n = 0; n < kIds; ++n) {
    const std::string id = "e-" + std::to_string(n * 2);
    ASSERT_EQ(reserved.add(id, EntryPlaces::hash_of(id)), n);
    ASSERT_EQ(grown.add(id), n);
  }
  std::vector<std::pair<std::uint32_t, std::uint32_t>> expected;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> found;
  EntryLookUps look_ups(reserved);
  const auto record = [&](std::uint32_t place, std::uint32_t asked) {
    found.emplace_back(place, asked);
  };
  for (std::uint32_t asked = 0; asked < 3 * kIds + 7; ++asked) {
    const std::string id = "e-" + std::to_string(asked);
    if (const std::optional<std::uint32_t> place = grown.find(id)) {
      expected.emplace_back(*place, asked);
    }
    const auto value = [&]() -> core::Result<std::uint32_t> { return asked; };
    ASSERT_TRUE(look_ups.look_up(id, value, record));
  }
  look_ups.finish(record);
  EXPECT_EQ(found, expected);
  EXPECT_EQ(found.size(), kIds);
}

}  // namespace
}  // namespace tavoro::db
