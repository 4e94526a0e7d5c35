// The real clocks.
#include "desktop/platform/clock.hpp"

namespace tavoro::desktop::platform {
namespace {

class SystemClock final : public Clock {
 public:
  MonotonicInstant monotonic_now() const override { return std::chrono::steady_clock::now(); }
  WallInstant wall_now() const override { return std::chrono::system_clock::now(); }
};

}  // namespace

const Clock& system_clock() {
  // Built on the first call, which the language makes thread-safe, so callers may keep the
  // reference.
  static const SystemClock clock;
  return clock;
}

double milliseconds_of(std::chrono::nanoseconds span) {
  // Splitting off whole seconds keeps them exact as a double: 1,500,000,000 ns becomes 1 s and
  // 500,000,000 ns, giving 1500.0.
  const auto whole = std::chrono::duration_cast<std::chrono::seconds>(span);
  const auto nanos = span - whole;
  return (static_cast<double>(whole.count()) + static_cast<double>(nanos.count()) / 1e9) * 1000.0;
}

}  // namespace tavoro::desktop::platform
