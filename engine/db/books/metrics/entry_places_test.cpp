// Each id added keeps the place it was first given, through the table's
// growth, and an id never added (one a byte longer than one that was, or the
// empty one) is found by none, nor is a shorter one found as the longer.
#include "db/books/metrics/entry_places.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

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

}  // namespace
}  // namespace tavoro::db
