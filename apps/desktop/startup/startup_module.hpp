// Start-up timing as a shell module: the Startup state the start routine made
// first thing, and the command `startup_complete`.
#pragma once

#include <memory>
#include <string>

#include "desktop/lib/host_commands.hpp"
#include "desktop/lib/shell_modules.hpp"
#include "desktop/startup/startup.hpp"

namespace tavoro::desktop::startup {

void register_startup_commands(
    HostCommands& commands, std::shared_ptr<const Startup> startup, std::string version,
    platform::EnvironmentLookup environment = platform::process_environment());

ShellModule startup_module();

}  // namespace tavoro::desktop::startup
