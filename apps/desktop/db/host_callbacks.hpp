// The two host callbacks the desktop puts into every books context in place of
// a clock and a random source: the current UTC time as RFC 3339 text with three
// fraction digits and "Z", and random version-4 UUIDs.
#pragma once

#include <string>

#include "db/base/books_context.hpp"
#include "desktop/platform/clock.hpp"
#include "desktop/platform/random_source.hpp"

namespace tavoro::desktop {

// "YYYY-MM-DDTHH:MM:SS.mmmZ" (milliseconds truncated).
std::string utc_rfc3339_millis(platform::WallInstant at);

// The callbacks over the given sources; both outlive every context using them.
db::HostClock host_clock(const platform::Clock& clock);
// 36 lower-case hyphenated characters; empty text when the random source fails,
// which the engine refuses as an id.
db::HostIdSource host_id_source(platform::RandomSource& random);

// Over the system clock and the operating system's secure random source.
std::string host_clock_now();
std::string host_new_id();

}  // namespace tavoro::desktop
