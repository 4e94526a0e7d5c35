/*
 * Runs zone lookup and UTC offsets against the tz database of the machine the tests run on, so the
 * zones named here must be installed there.
 */
#include "core/time_zone.hpp"

#include <gtest/gtest.h>

namespace tavoro::core {
namespace {

TEST(TimeZoneNative, NamesAreExactAndLinksCount) {
  for (std::string_view known : {"Africa/Nairobi", "Africa/Johannesburg", "Africa/Lagos", "UTC",
                                 "Etc/UTC", "Africa/Asmera", "Europe/London"}) {
    EXPECT_TRUE(is_known_time_zone(known)) << known;
  }
  // Most of these fail the exact search, by letter case, a missing part or a trailing newline;
  // "localtime" is refused by name before any search.
  for (std::string_view unknown : {"africa/nairobi", "", "Africa/", "Nairobi", "localtime",
                                   "../zoneinfo/UTC", "Africa/Nairobi\n", "posixrules"}) {
    EXPECT_FALSE(is_known_time_zone(unknown)) << unknown;
  }
}

TEST(TimeZoneNative, OffsetsFollowDaylightSaving) {
  constexpr std::int64_t kJuly2024 = 1'719'835'200;     // 2024-07-01T12:00:00Z
  constexpr std::int64_t kJanuary2024 = 1'704'110'400;  // 2024-01-01T12:00:00Z
  EXPECT_EQ(utc_offset_seconds("Europe/London", kJuly2024), 3'600);
  EXPECT_EQ(utc_offset_seconds("Europe/London", kJanuary2024), 0);
  EXPECT_EQ(utc_offset_seconds("Africa/Nairobi", kJanuary2024), 10'800);
  EXPECT_EQ(utc_offset_seconds("Africa/Asmera", kJuly2024), 10'800);
  EXPECT_EQ(utc_offset_seconds("UTC", kJuly2024), 0);
  // An unknown zone gives no offset rather than 0, which would read as UTC.
  EXPECT_EQ(utc_offset_seconds("africa/nairobi", kJuly2024), std::nullopt);
}

}  // namespace
}  // namespace tavoro::core
