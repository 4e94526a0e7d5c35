// How the shell's modules plug in. Each module (eTIMS, file grants, credentials,
// sign-in, start-up timing, interface bundles, books) describes itself as one
// ShellModule: the state objects it registers, the host commands it adds, an
// optional blocking job for the set-up hook, what it does when the program
// exits, and (for the interface-bundle store) the asset provider it puts in
// front of the embedded assets. shell_modules() lists them in the order their
// state objects are registered; each folder's *_module.hpp builds its own.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "desktop/lib/host_commands.hpp"
#include "desktop/lib/host_context.hpp"
#include "desktop/lib/shell_states.hpp"
#include "desktop/lib/task_runner.hpp"
#include "desktop/platform/credential_store.hpp"
#include "desktop/platform/file_dialogs.hpp"
#include "desktop/platform/known_folders.hpp"
#include "desktop/platform/url_opener.hpp"
#include "desktop/platform/window_system.hpp"
#include "desktop/startup/startup.hpp"

namespace tavoro::desktop {

// The platform and the context, as every module may use them.
struct ShellServices {
  const HostContext* context = nullptr;  // the program's own, set when it is built
  platform::WindowSystem& windows;
  platform::UrlOpener& opener;
  platform::FileDialogs& dialogs;
  platform::CredentialStore& credentials;
  TaskRunner& tasks;
  std::optional<platform::KnownFolders> folders;  // nothing when HOME is unknown
  std::shared_ptr<startup::Startup> startup;      // taken first thing at start
};

struct ShellModule {
  std::string_view name = {};
  // Put in front of the embedded assets (or of the provider before it).
  std::function<std::shared_ptr<const AssetProvider>(std::shared_ptr<const AssetProvider>,
                                                     const ShellServices&)>
      serve_assets = {};
  std::function<void(ShellStates&, const ShellServices&)> add_states = {};
  std::function<void(HostCommands&, const ShellStates&, const ShellServices&)> add_commands = {};
  // Started by the set-up hook on the blocking pool; nothing waits for it.
  std::function<void(const ShellStates&, const ShellServices&)> setup_job = {};
  std::function<void(const ShellStates&)> on_exit = {};
};

std::vector<ShellModule> shell_modules();

}  // namespace tavoro::desktop
