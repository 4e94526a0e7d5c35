// The four host commands over the bundle store: `screens_check`, `screens_apply`,
// `screens_ready` and `screens_failed`. None reads an argument; each runs its
// store operation as a blocking job (the caller puts it on the blocking pool) and
// answers a DesktopError value, never an exception.
#pragma once

#include <optional>
#include <string>

#include "desktop/lib/desktop_error.hpp"
#include "desktop/screens/screens.hpp"

namespace tavoro::desktop::screens {

// The pending version (normalised text), or nothing (null) when there is nothing
// new or the last network check was under 900 seconds ago. Any failure, and a
// job that ends abnormally, is UNAVAILABLE.
DesktopResult<std::optional<std::string>> screens_check(Screens& screens);

// True when a pending bundle is now served on trial.
DesktopResult<bool> screens_apply(Screens& screens);

// Confirms the bundle on trial, if any; answers null.
DesktopStatus screens_ready(Screens& screens);

// True when a trial was ended and the fallback is now served.
DesktopResult<bool> screens_failed(Screens& screens);

}  // namespace tavoro::desktop::screens
