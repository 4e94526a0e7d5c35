// The books context's clock and id source on the desktop.
#include "desktop/db/host_callbacks.hpp"

#include "core/book_today.hpp"

#include <chrono>

#include "desktop/platform/uuid.hpp"

namespace tavoro::desktop {

std::string utc_rfc3339_millis(platform::WallInstant at) {
  using namespace std::chrono;
  // duration_cast drops the part below a millisecond: 9.007999 s is written as "09.007", not
  // rounded up to "09.008".
  return core::format_utc_millis(duration_cast<milliseconds>(at.time_since_epoch()).count());
}

db::HostClock host_clock(const platform::Clock& clock) {
  return [&clock] { return utc_rfc3339_millis(clock.wall_now()); };
}

db::HostIdSource host_id_source(platform::RandomSource& random) {
  return [&random] {
    const auto uuid = platform::new_uuid_v4(random);
    // The callback can only return text, so a failed draw is passed on as an empty id rather than
    // as an error.
    return uuid ? platform::format_uuid(*uuid) : std::string();
  };
}

std::string host_clock_now() {
  return utc_rfc3339_millis(platform::system_clock().wall_now());
}

std::string host_new_id() {
  // The source built here holds only a reference to the random source, so making a new one per
  // call loses no state.
  return host_id_source(platform::secure_random())();
}

}  // namespace tavoro::desktop
