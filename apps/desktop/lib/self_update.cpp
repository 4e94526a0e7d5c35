// The updater's and the restart's commands.
#include "desktop/lib/self_update.hpp"

#include "desktop/lib/command_table.hpp"

namespace tavoro::desktop {

bool self_update_registered(const std::optional<std::filesystem::path>& executable) {
  if (!executable || !executable->has_parent_path()) return true;
  std::error_code error;
  return !std::filesystem::exists(executable->parent_path() / kStorePackageManifest, error);
}

void register_self_update_commands(HostCommands& commands) {
  for (std::string_view name : kUpdaterCommands) {
    commands.add(std::string(name), CommandRun::AsTask, [](const CommandCall&) {
      return CommandReply::failure(desktop_error(DesktopErrorCode::Unavailable));
    });
  }
  // Releases the handle a check returned; a check here never returns one.
  commands.add(std::string(kReleaseResourceCommand), CommandRun::AtOnce,
               [](const CommandCall&) { return CommandReply::null(); });
}

void register_restart_command(HostCommands& commands, std::function<void()> restart) {
  commands.add(std::string(kRestartCommand), CommandRun::AtOnce,
               [restart = std::move(restart)](const CommandCall&) {
                 restart();
                 // Reached only when the new start could not replace this one.
                 return CommandReply::failure(desktop_error(DesktopErrorCode::Unavailable));
               });
}

}  // namespace tavoro::desktop
