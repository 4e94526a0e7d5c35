// The interface bundle store as a shell module: Screens (created from the
// program's version and the configured download service and key) put in front
// of the embedded assets and started with the running application, the Screens
// state, and the commands `screens_check`, `screens_apply`, `screens_ready` and
// `screens_failed`.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include "desktop/lib/host_commands.hpp"
#include "desktop/lib/shell_modules.hpp"
#include "desktop/platform/window_system.hpp"
#include "desktop/screens/screens.hpp"

namespace tavoro::desktop::screens {

// The running application as the store sees it: the local data folder, and
// reloads handed to the main thread.
class ShellRunningApplication final : public RunningApplication {
 public:
  // `windows` outlives the store.
  ShellRunningApplication(platform::WindowSystem& windows,
                          std::optional<std::filesystem::path> local_data)
      : windows_(windows), local_data_(std::move(local_data)) {}

  std::optional<std::filesystem::path> local_data_folder() const override { return local_data_; }
  void reload_web_views() override;

 private:
  platform::WindowSystem& windows_;
  std::optional<std::filesystem::path> local_data_;
};

void register_screens_commands(HostCommands& commands, std::shared_ptr<Screens> screens);

// Its asset step runs before its state is added (the app puts every asset
// provider in place before it registers any state).
ShellModule screens_module();

}  // namespace tavoro::desktop::screens
