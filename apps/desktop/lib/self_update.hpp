// The program's self-update and restart plugins. Installing a package from
// inside the program is not possible on this platform, so while the updater is
// registered (in its place and under its condition) its check and installs
// answer that updates are unavailable here.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

#include "desktop/lib/host_commands.hpp"

namespace tavoro::desktop {

// A store-installed package carries this file beside its executable, and is
// updated by the store.
inline constexpr std::string_view kStorePackageManifest = "AppxManifest.xml";

// True unless the manifest lies in the executable's folder; true when the
// folder is not known.
bool self_update_registered(const std::optional<std::filesystem::path>& executable);

void register_self_update_commands(HostCommands& commands);
void register_restart_command(HostCommands& commands, std::function<void()> restart);

}  // namespace tavoro::desktop
