// Chosen files as a shell module: the FileGrants state and the commands
// `choose_file`, `read_selected_file` and `write_selected_file`.
#pragma once

#include <memory>

#include "desktop/files/file_grants.hpp"
#include "desktop/lib/host_commands.hpp"
#include "desktop/lib/shell_modules.hpp"
#include "desktop/platform/file_dialogs.hpp"

namespace tavoro::desktop::files {

// `dialogs` outlives the commands.
void register_file_commands(HostCommands& commands, std::shared_ptr<FileGrants> grants,
                            platform::FileDialogs& dialogs);

ShellModule files_module();

}  // namespace tavoro::desktop::files
