// Kenyan time from the system clock.
#include "fakes/kenya_time.hpp"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace tavoro::fakes {

// Turns instants into Kenyan calendar text by adding three hours and reading the result as UTC, so
// the host's time zone plays no part; instant 0 gives 19700101030000.
std::string kenya_datetime(std::int64_t epoch_ms) {
  constexpr std::int64_t kOffsetSeconds = 3 * 3600;
  std::int64_t seconds = epoch_ms / 1000;
  // Division truncates towards zero: -1 ms gives second 0, which this lowers to -1.
  if (epoch_ms % 1000 < 0) --seconds;  // floor, for instants before 1970
  const std::time_t local = static_cast<std::time_t>(seconds + kOffsetSeconds);
  std::tm parts{};
  ::gmtime_r(&local, &parts);
  char text[32];
  std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d", parts.tm_year + 1900,
                parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
  return text;
}

// The day therefore changes at 21:00 UTC.
std::string kenya_day(std::int64_t epoch_ms) {
  return kenya_datetime(epoch_ms).substr(0, 8);
}

std::int64_t system_now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace tavoro::fakes
