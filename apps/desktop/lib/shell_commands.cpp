// app_version, first_paint and open_external.
#include "desktop/lib/shell_commands.hpp"

#include <nlohmann/json.hpp>

#include "desktop/window/navigation.hpp"

namespace tavoro::desktop {

// The handlers share ownership of startup but hold windows and opener by reference, so those two
// must outlive the commands. context is read during registration alone, and its main_window must
// not be null.
void register_shell_commands(HostCommands& commands, const HostContext& context,
                             std::shared_ptr<startup::Startup> startup,
                             platform::WindowSystem& windows, platform::UrlOpener& opener) {
  commands.add("app_version", CommandRun::AtOnce, [version = context.version](const CommandCall&) {
    return CommandReply::json(core::Json(version));
  });

  // The flag first, so the splash goes even when the window is gone.
  commands.add(
      "first_paint", CommandRun::AtOnce,
      [startup, &windows, title = std::string(context.main_window->title)](const CommandCall&) {
        startup->mark_first_painted();
        platform::AppWindow* main = windows.find_window(kMainWindowLabel);
        // A missing window and a refused title give the same failure; the first-paint flag stays
        // set in both cases.
        if (main == nullptr || !main->set_title(title)) {
          return CommandReply::failure(desktop_error(DesktopErrorCode::FileAccess));
        }
        return CommandReply::null();
      });

  commands.add("open_external", CommandRun::AsTask, [&opener](const CommandCall& call) {
    auto url = text_argument(call, "url");
    // Without a usable url the argument's own error becomes the reply, and the opener is not
    // reached.
    if (!url) return std::move(url).error();
    auto opened = open_checked_url(*url, opener);
    return opened ? CommandReply::null() : CommandReply::failure(opened.error());
  });
}

}  // namespace tavoro::desktop
