// The bundle commands: thin jobs over the store's operations.
#include "desktop/screens/screens_commands.hpp"

namespace tavoro::desktop::screens {

// Turns four store operations into answers the host can send. The check catches everything itself,
// and the other three hand a lambda to run_blocking_job.
DesktopResult<std::optional<std::string>> screens_check(Screens& screens) {
  try {
    auto checked = screens.check_for_bundle();
    // An empty outer optional is a failed check; an empty inner one means there is no version to
    // report and goes out as success.
    if (!checked) return fail(DesktopErrorCode::Unavailable);
    return std::move(*checked);
  } catch (...) {
    return fail(DesktopErrorCode::Unavailable);
  }
}

DesktopResult<bool> screens_apply(Screens& screens) {
  return run_blocking_job([&]() -> DesktopResult<bool> { return screens.apply_pending_bundle(); });
}

DesktopStatus screens_ready(Screens& screens) {
  return run_blocking_job([&]() -> DesktopStatus {
    screens.confirm_trial();
    return {};
  });
}

DesktopResult<bool> screens_failed(Screens& screens) {
  return run_blocking_job([&]() -> DesktopResult<bool> { return screens.fail_trial(); });
}

}  // namespace tavoro::desktop::screens
