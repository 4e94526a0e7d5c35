// The web view job.
#include "desktop/window/open_main_webview.hpp"

#include "desktop/platform/main_thread.hpp"
#include "desktop/splash/splash.hpp"

namespace tavoro::desktop {

bool open_main_webview(platform::WindowSystem& windows, startup::Startup& startup,
                       const std::optional<std::filesystem::path>& local_data) {
  const auto t0 = startup.clock().monotonic_now();
  if (!local_data) return false;
  std::error_code error;
  std::filesystem::create_directories(*local_data / kWebviewFolderName, error);
  if (error) return false;
  if (!startup.record(startup::NativeMark::Profile, startup.ms_since(t0))) {
    return false;
  }

  using MaybeOptions = std::optional<platform::WebViewOptions>;
  const auto options = platform::run_on_main<MaybeOptions>(windows, [&windows]() -> MaybeOptions {
    platform::AppWindow* main = windows.find_window("main");
    if (main == nullptr) return std::nullopt;
    const auto size = main->inner_size();
    const auto theme = main->theme();
    if (!size || !theme) return std::nullopt;
    return platform::WebViewOptions{background_for(*theme), *size};
  });
  if (!options || !*options) return false;

  const auto t1 = startup.clock().monotonic_now();
  const auto added = platform::run_on_main<bool>(
      windows, [&windows, &options] { return windows.add_webview("main", **options); });
  if (!added || !*added) return false;
  return startup.record(startup::NativeMark::Webview, startup.ms_since(t1));
}

}  // namespace tavoro::desktop
