/*
 * Pins the exact text of the two host callbacks, using a manual clock and scripted random bytes,
 * and checks only the shape of what the system-backed versions return.
 */
#include "desktop/db/host_callbacks.hpp"

#include <gtest/gtest.h>

#include "desktop/platform/testing/manual_clock.hpp"
#include "desktop/platform/testing/scripted_random.hpp"

namespace tavoro::desktop {
namespace {

using namespace std::chrono;

TEST(HostCallbacks, TheClockIsUtcWithThreeFractionDigits) {
  const sys_days day = year{2024} / 2 / 29;
  // 7999 microseconds are cut to 7 milliseconds; rounding would give "09.008".
  EXPECT_EQ(utc_rfc3339_millis(day + hours(23) + minutes(5) + seconds(9) + microseconds(7999)),
            "2024-02-29T23:05:09.007Z");
  // One millisecond before the epoch, so the count handed to the formatter is -1.
  EXPECT_EQ(utc_rfc3339_millis(sys_days{year{1969} / 12 / 31} + milliseconds(86'399'999)),
            "1969-12-31T23:59:59.999Z");
  platform::testing::ManualClock clock;
  EXPECT_EQ(host_clock(clock)(), "2026-01-01T00:00:00.000Z");
  EXPECT_EQ(host_clock_now().size(), 24U);
}

TEST(HostCallbacks, IdsAreVersionFourUuids) {
  platform::testing::ScriptedRandom random{{0xAB}};
  const db::HostIdSource ids = host_id_source(random);
  // Each random byte is 0xAB. The version digit replaces one "a" with "4"; the variant bits are
  // already 10 in 0xAB, so that byte stays as it is.
  EXPECT_EQ(ids(), "abababab-abab-4bab-abab-abababababab");
  random.failing = true;
  EXPECT_EQ(ids(), "") << "the engine refuses an empty id";
  const std::string id = host_new_id();
  EXPECT_EQ(id.size(), 36U);
  EXPECT_EQ(id[14], '4');
}

}  // namespace
}  // namespace tavoro::desktop
