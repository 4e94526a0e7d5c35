// The books context's clock and id source on the desktop.
#include "desktop/db/host_callbacks.hpp"

#include <chrono>
#include <cstdio>

#include "desktop/platform/uuid.hpp"

namespace tavoro::desktop {

std::string utc_rfc3339_millis(platform::WallInstant at) {
  using namespace std::chrono;
  const auto millis = floor<milliseconds>(at);
  const auto day = floor<days>(millis);
  const year_month_day date{day};
  const hh_mm_ss time{millis - day};
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", int{date.year()},
                unsigned{date.month()}, unsigned{date.day()},
                static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                static_cast<int>(time.seconds().count()),
                static_cast<int>(time.subseconds().count()));
  return text;
}

db::HostClock host_clock(const platform::Clock& clock) {
  return [&clock] { return utc_rfc3339_millis(clock.wall_now()); };
}

db::HostIdSource host_id_source(platform::RandomSource& random) {
  return [&random] {
    const auto uuid = platform::new_uuid_v4(random);
    return uuid ? platform::format_uuid(*uuid) : std::string();
  };
}

std::string host_clock_now() {
  return utc_rfc3339_millis(platform::system_clock().wall_now());
}

std::string host_new_id() {
  return host_id_source(platform::secure_random())();
}

}  // namespace tavoro::desktop
