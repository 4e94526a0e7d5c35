// Test double of the clocks: both stand still until the test moves them.
#pragma once

#include <chrono>

#include "desktop/platform/clock.hpp"

namespace tavoro::desktop::platform::testing {

class ManualClock final : public Clock {
 public:
  MonotonicInstant monotonic_now() const override { return monotonic_; }
  WallInstant wall_now() const override { return wall_; }

  void advance(std::chrono::nanoseconds span) {
    monotonic_ += span;
    wall_ += std::chrono::duration_cast<WallInstant::duration>(span);
  }
  void set_wall(WallInstant at) { wall_ = at; }

 private:
  // Far from the epoch so that instants before "now" stay representable.
  MonotonicInstant monotonic_{std::chrono::hours(1000)};
  WallInstant wall_{std::chrono::sys_days{std::chrono::year{2026} / 1 / 1}};
};

}  // namespace tavoro::desktop::platform::testing
