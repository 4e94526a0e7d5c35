// The commands of the shell itself: app_version, first_paint and open_external.
#pragma once

#include <memory>

#include "desktop/lib/host_commands.hpp"
#include "desktop/platform/url_opener.hpp"
#include "desktop/platform/window_system.hpp"
#include "desktop/startup/startup.hpp"

namespace tavoro::desktop {

inline constexpr std::string_view kMainWindowLabel = "main";

// app_version and first_paint run at once on the main thread; open_external
// runs its check and the hand-over to the system opener as a task.
void register_shell_commands(HostCommands& commands, const HostContext& context,
                             std::shared_ptr<startup::Startup> startup,
                             platform::WindowSystem& windows, platform::UrlOpener& opener);

}  // namespace tavoro::desktop
