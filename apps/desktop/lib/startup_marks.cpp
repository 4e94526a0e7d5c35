// The start stamps and the native milestones.
#include "desktop/lib/startup_marks.hpp"

namespace tavoro::desktop {

// Whole seconds and the remainder are converted apart and then joined: 1.5 s gives 1 + 500000000 /
// 1e9 = 1.5, and times 1000 that is 1500.0.
double epoch_ms(std::chrono::system_clock::time_point at) {
  const auto since = at.time_since_epoch();
  if (since.count() < 0) return 0.0;
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
  const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(since - seconds);
  return (static_cast<double>(seconds.count()) + static_cast<double>(nanoseconds.count()) / 1e9) *
         1000.0;
}

// The result is negative when `to` lies before `from`.
double ms_between(MonotonicInstant from, MonotonicInstant to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

// The steady stamp serves durations, which a change of the wall clock must not disturb; the system
// stamp gives the calendar time.
BasicStartupMarks::BasicStartupMarks()
    : start_instant_(std::chrono::steady_clock::now()),
      start_epoch_ms_(epoch_ms(std::chrono::system_clock::now())) {}

NativeTimings BasicStartupMarks::timings() const {
  std::lock_guard lock(mutex_);
  return timings_;
}

double BasicStartupMarks::ms_since_start() const {
  return ms_between(start_instant_, std::chrono::steady_clock::now());
}

// A mark recorded twice keeps the later value. The lock is the one timings() takes, so a reader
// copies a consistent record.
bool BasicStartupMarks::record(StartupMark mark, double ms) {
  std::lock_guard lock(mutex_);
  switch (mark) {
    case StartupMark::Setup:
      timings_.setup_ms = ms;
      break;
    case StartupMark::Window:
      timings_.window_ms = ms;
      break;
    case StartupMark::NativeSplashPresented:
      timings_.native_splash_presented_ms = ms;
      break;
    case StartupMark::Webview:
      timings_.webview_ms = ms;
      break;
    case StartupMark::Profile:
      timings_.profile_ms = ms;
      break;
  }
  return true;
}

}  // namespace tavoro::desktop
