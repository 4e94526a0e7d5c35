/*
 * Pins the conversions to known instants and probes their edges: Kenyan midnight, times before
 * 1970, instants past the calendar and malformed texts.
 */
#include "etims-agent/time/kra_time.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace tavoro::etims {
namespace {

constexpr std::int64_t kMarch1Utc = 1'740'787'200'000;  // 2025-03-01T00:00:00Z

TEST(KraTime, DatesAndTimesAreWrittenInKenyanTime) {
  EXPECT_EQ(format_kra_datetime(kMarch1Utc), "20250301030000");
  // Kenyan midnight is 21:00 UTC, so one millisecond separates these two days.
  EXPECT_EQ(format_kra_day(kMarch1Utc - 3 * 3'600'000 - 1), "20250228");
  EXPECT_EQ(format_kra_day(kMarch1Utc - 3 * 3'600'000), "20250301");
  // Milliseconds are dropped, not rounded up to the next second.
  EXPECT_EQ(format_local_datetime(kMarch1Utc + 999), "2025-03-01T03:00:00");
  EXPECT_EQ(format_kra_datetime(0), "19700101030000");
  EXPECT_EQ(format_kra_datetime(-1), "19700101025959");  // before 1970 rounds down, not up
  // An instant past the calendar is read as the epoch rather than overflowing.
  for (const std::int64_t far : {std::numeric_limits<std::int64_t>::max(),
                                 std::numeric_limits<std::int64_t>::min(), 1'100'000'000'000'000}) {
    EXPECT_EQ(format_kra_datetime(far), "19700101030000") << far;
    EXPECT_EQ(format_local_datetime(far), "1970-01-01T03:00:00") << far;
  }
}

TEST(KraTime, OnlyFourteenDigitsOfARealTimeParse) {
  EXPECT_EQ(parse_kra_datetime("20250301030000"), kMarch1Utc);
  EXPECT_EQ(parse_kra_datetime("20240229235959"), 1'709'240'399'000);  // a leap day
  // The texts fail in different ways: a wrong length, a letter among fourteen characters, a day or
  // month that does not exist, or an hour, minute or second past its limit.
  for (std::string_view bad :
       {"", "2025030103000", "202503010300000", "2025030103000a", "20250230120000",
        "20251301120000", "20250301240000", "20250301126000", "20250301120060", "2025-03-01T03:0",
        " 20250301030000"}) {
    EXPECT_EQ(parse_kra_datetime(bad), std::nullopt) << bad;
  }
  // The round trip holds because the instant is a whole second; a fraction would be lost in the
  // text.
  EXPECT_EQ(parse_kra_datetime(format_kra_datetime(1'753'999'999'000)), 1'753'999'999'000);
}

TEST(KraTime, AKraDayIsTwentyFourHoursFromKenyanMidnight) {
  const auto march1 = kra_day_range("20250301");
  ASSERT_TRUE(march1);
  EXPECT_EQ(march1->first, kMarch1Utc - 3 * 3'600'000);  // 21:00 UTC on 28 February
  EXPECT_EQ(march1->second - march1->first, kDayMs);
  EXPECT_EQ(kra_day_range("20250301235959"), march1);  // only the first eight count
  EXPECT_EQ(kra_day_range("2025030"), std::nullopt);
  // The length is enough here, but 31 February does not exist.
  EXPECT_EQ(kra_day_range("20250231"), std::nullopt);
}

}  // namespace
}  // namespace tavoro::etims
