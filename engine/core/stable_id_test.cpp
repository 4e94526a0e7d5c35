/*
 * Pins stable_id to two fixed ids, so a change that would give existing keys new ids fails here,
 * and checks the shape of the result.
 */
#include "core/stable_id.hpp"

#include <gtest/gtest.h>

namespace tavoro::core {
namespace {

TEST(StableId, KnownKeysGiveTheirIds) {
  struct Case {
    const char* key;
    const char* id;
  };
  const Case cases[] = {
      {"externalRef|invoice|abc", "75b4f012fb41080d83058aba8a467036"},
      // A two-unit character above the basic plane and a Latin-1 letter.
      {"\xC3\xA9\xF0\x9F\x98\x80", "c354ce6e7df39a25d38be6efd2e9d8b6"},
  };
  for (const auto& c : cases) EXPECT_EQ(stable_id(c.key), c.id) << c.key;
}

TEST(StableId, IsThirtyTwoHexDigitsEvenForEmptyText) {
  const std::string id = stable_id("");
  ASSERT_EQ(id.size(), 32U);
  // npos means no other character was found, so upper-case digits would fail too.
  EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(stable_id("a"), stable_id("b"));
}

}  // namespace
}  // namespace tavoro::core
