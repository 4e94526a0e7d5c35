// Wiring the real platform: GTK and WebKitGTK, xdg-open, the GTK file chooser,
// the XDG folders and the blocking pool.
#include "desktop/lib/run_app.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <system_error>
#include <thread>

#include "desktop/lib/desktop_app.hpp"
#include "desktop/lib/self_update.hpp"
#include "desktop/platform/credential_store.hpp"
#include "desktop/platform/file_dialogs_gtk.hpp"
#include "desktop/platform/gtk_shell.hpp"
#include "desktop/platform/process.hpp"
#include "desktop/platform/render_node.hpp"
#include "desktop/platform/url_opener.hpp"
#include "desktop/splash/splash_art.hpp"
#include "desktop/window/navigation.hpp"

namespace tavoro::desktop {
namespace {

// The precision in %.*s bounds the print, because a string_view need not end in a null character.
int fail(std::string_view sentence, int status) {
  std::fprintf(stderr, "%.*s\n", static_cast<int>(sentence.size()), sentence.data());
  return status;
}

// Needs both the variable, set to exactly "1", and the flag: a value such as "true" refuses before
// the arguments are read. The loop starts at 1 to skip the program name.
bool automation_requested(int argc, char** argv) {
  const char* variable = std::getenv(std::string(kAutomationVariable).c_str());
  if (variable == nullptr || std::strcmp(variable, "1") != 0) return false;
  for (int i = 1; i < argc; ++i) {
    if (argv[i] == kAutomationFlag) return true;
  }
  return false;
}

platform::GtkShellOptions shell_options(const HostContext& context,
                                        const std::optional<platform::KnownFolders>& folders,
                                        bool automation) {
  // Without known folders the webview's data goes to tavoro/webview under the temporary directory,
  // and the window geometry is given no file.
  const std::filesystem::path local =
      folders ? folders->local_data : std::filesystem::temp_directory_path() / "tavoro";
  return platform::GtkShellOptions{
      .application_id = std::string(context.data->identifier),
      .product_name = std::string(context.data->product_name),
      .version = context.version,
      .scheme = std::string(kAssetScheme),
      .start_uri = std::string(kAssetScheme) + "://" + std::string(kAssetHost) + "/" +
                   std::string(context.main_window->url),
      .webview_data = local / "webview",
      .geometry_file = folders
                           ? std::optional(folders->configuration / platform::kWindowStateFileName)
                           : std::nullopt,
      .allow_automation = automation,
      .gpu_compositing = platform::has_render_node(platform::kRenderNodeFolder),
  };
}

}  // namespace

int run_app(int argc, char** argv) {
  auto startup = std::make_shared<startup::Startup>();

  // Two layers tell two failures apart: an empty optional means no result was stored, an expected
  // without a value means the build itself failed. Both end with the same sentence and status.
  std::optional<std::expected<HostContext, std::string>> built;
  // The lambda writes to a local by reference and the result is read right after, so the call must
  // return only once the thread is done.
  if (!platform::run_on_thread_with_stack(kContextThreadStackBytes, [&built] {
        built = build_host_context(generated::generated_context_data());
      })) {
    return fail(kContextThreadFailure, kContextExitStatus);
  }
  if (!built || !*built) return fail(kContextFailure, kContextExitStatus);
  HostContext context = std::move(**built);
  // Drawn while GTK starts and joined before the event loop runs, so the
  // splash's first paint finds it done; without a thread the paint draws it.
  std::jthread splash_art;
  // A failed thread start leaves splash_art not joinable, which the check before the join relies
  // on. On an early return the jthread's destructor joins.
  try {
    splash_art = std::jthread(prepare_splash_art);
  } catch (const std::system_error&) {
  }

  const auto folders = platform::known_folders(platform::process_environment());
  // The options copy what they need from the context, so this has to come before the context is
  // moved into the app.
  auto shell =
      platform::GtkShell::create(shell_options(context, folders, automation_requested(argc, argv)));
  if (!shell) return fail(kHostBuildFailure, 1);
  auto opener = platform::make_system_url_opener();
  // The main window is looked up when the dialogs ask for it; the raw pointer holds because the
  // shell is declared first and so destroyed after the dialogs.
  auto dialogs = platform::make_gtk_file_dialogs(
      *shell, [window_system = shell.get()] { return window_system->native_window("main"); });
  auto credentials = platform::make_secret_service_store();
  auto pool = std::make_unique<ThreadPool>();

  // The app gets the services by dereference while the owning pointers stay here, so these locals
  // must outlive it.
  auto app = std::make_unique<DesktopApp>(std::move(context),
                                          ShellServices{.windows = *shell,
                                                        .opener = *opener,
                                                        .dialogs = *dialogs,
                                                        .credentials = *credentials,
                                                        .tasks = *pool,
                                                        .folders = folders,
                                                        .startup = startup},
                                          shell_modules(),
                                          self_update_registered(platform::executable_path()));

  platform::ShellCallbacks callbacks{
      .setup =
          [&app] {
            auto done = app->setup_app();
            if (!done) std::fprintf(stderr, "%s\n", done.error().c_str());
            return done.has_value();
          },
      .second_start = [&app](std::vector<std::string> arguments,
                             std::string folder) { app->bring_main_forward(arguments, folder); },
  };
  if (splash_art.joinable()) splash_art.join();
  const int status = shell->run(argc, argv, std::move(callbacks), *app, *app);
  // Tasks still running use the app; the pool finishes them first.
  pool.reset();
  // Left to the end of scope, the app would go before the pool, since locals are destroyed in
  // reverse order; the explicit resets turn that round.
  app.reset();
  return status;
}

}  // namespace tavoro::desktop
