// The start stamps, the native milestones and the reading of the interface's
// figures.
#include "desktop/startup/startup.hpp"

#include <chrono>
#include <system_error>

#include <nlohmann/json.hpp>

namespace tavoro::desktop::startup {
namespace {

double& mark_field(NativeTimings& timings, NativeMark mark) {
  switch (mark) {
    case NativeMark::Setup:
      return timings.setup_ms;
    case NativeMark::Window:
      return timings.window_ms;
    case NativeMark::NativeSplashPresented:
      return timings.native_splash_presented_ms.emplace();
    case NativeMark::Webview:
      return timings.webview_ms;
    case NativeMark::Profile:
      break;
  }
  return timings.profile_ms;
}

}  // namespace

double epoch_ms(platform::WallInstant at) {
  const auto since_epoch = at.time_since_epoch();
  if (since_epoch < since_epoch.zero()) return 0;
  return platform::milliseconds_of(
      std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch));
}

Startup::Startup(const platform::Clock& clock)
    : clock_(clock),
      start_instant_(clock.monotonic_now()),
      start_epoch_ms_(epoch_ms(clock.wall_now())) {}

double Startup::ms_since(platform::MonotonicInstant began) const {
  return platform::milliseconds_of(clock_.monotonic_now() - began);
}

// std::mutex is never left poisoned by a failed holder (these holders cannot
// fail); taking it can still report a system error, which is the unusable lock.
bool Startup::record(NativeMark mark, double ms) {
  try {
    std::lock_guard lock(mutex_);
    mark_field(timings_, mark) = ms;
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

std::optional<NativeTimings> Startup::native_timings() const {
  try {
    std::lock_guard lock(mutex_);
    return timings_;
  } catch (const std::system_error&) {
    return std::nullopt;
  }
}

core::Result<double> as_number(const core::Json& value) {
  if (!value.is_number()) return std::unexpected(core::fields_error());
  return value.get<double>();
}

core::RecordResult<RendererTimings> read_renderer_timings(const core::Json& metrics) {
  return core::read_record_detail<RendererTimings>(metrics);
}

}  // namespace tavoro::desktop::startup
