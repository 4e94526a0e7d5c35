// The two clocks the shell reads: the monotonic one for ages and durations, the
// wall clock for instants it reports. Behind an interface so tests set both.
#pragma once

#include <chrono>

namespace tavoro::desktop::platform {

using MonotonicInstant = std::chrono::steady_clock::time_point;
using WallInstant = std::chrono::system_clock::time_point;

class Clock {
 public:
  virtual ~Clock() = default;
  virtual MonotonicInstant monotonic_now() const = 0;
  virtual WallInstant wall_now() const = 0;
};

// The operating system's clocks; one object for the whole program.
const Clock& system_clock();

// Milliseconds as (whole seconds + nanoseconds / 10^9) × 1000, the form every
// reported duration takes.
double milliseconds_of(std::chrono::nanoseconds span);

}  // namespace tavoro::desktop::platform
