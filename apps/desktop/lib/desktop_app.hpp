// The program once its context is built: the shell state objects and host
// commands of every module, the set-up hook, the run-event handler with the
// splash it keeps, the single-instance callback, and the web view's hooks.
#pragma once

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "desktop/lib/host_commands.hpp"
#include "desktop/lib/host_context.hpp"
#include "desktop/lib/shell_modules.hpp"
#include "desktop/lib/shell_states.hpp"
#include "desktop/splash/splash.hpp"

namespace tavoro::desktop {

// Both characters are single code points: an em dash and an ellipsis.
inline constexpr std::string_view kOpeningTitle = "Tavoro \u2014 Opening your books\u2026";

class DesktopApp final : public platform::RunEventHandler, public platform::WebViewHooks {
 public:
  // Puts the modules' asset providers in front of the embedded assets, then
  // registers the state objects and the host commands: the shell's own, the
  // restart, the updater when `updater` is set, then each module's.
  DesktopApp(HostContext context, ShellServices services, std::vector<ShellModule> modules,
             bool updater);

  const ShellStates& states() const { return states_; }
  const HostCommands& commands() const { return commands_; }
  const AssetProvider& assets() const { return *assets_; }

  // The set-up hook; the error is the sentence the program stops with.
  std::expected<void, std::string> setup_app();
  void on_run_event(platform::RunEvent event) override;
  void bring_main_forward(const std::vector<std::string>& arguments,
                          const std::string& working_folder);

  bool allow_navigation(std::string_view uri) override;
  void deny_new_window(std::string_view uri) override;
  void scheme_request(platform::SchemeRequest request, platform::SchemeResponder respond) override;

  bool splash_kept() const { return splash_.has_value(); }

 private:
  void stop(std::string_view sentence);
  void open_outside(std::string_view uri);
  void after_event();

  HostContext context_;
  ShellServices services_;
  std::vector<ShellModule> modules_;
  std::shared_ptr<const AssetProvider> assets_;
  ShellStates states_;
  HostCommands commands_;
  std::optional<StartupSplash> splash_;
};

}  // namespace tavoro::desktop
