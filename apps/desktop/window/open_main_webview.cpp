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

  using Spec = std::optional<platform::WebViewSpec>;
  const auto spec = platform::run_on_main<Spec>(windows, [&windows]() -> Spec {
    platform::AppWindow* main = windows.find_window("main");
    if (main == nullptr) return std::nullopt;
    const auto size = main->inner_size();
    const auto theme = main->theme();
    if (!size || !theme) return std::nullopt;
    return platform::WebViewSpec{background_for(*theme), *size};
  });
  if (!spec || !*spec) return false;

  const auto t1 = startup.clock().monotonic_now();
  const auto added = platform::run_on_main<bool>(
      windows, [&windows, &spec] { return windows.add_webview("main", **spec); });
  if (!added || !*added) return false;
  return startup.record(startup::NativeMark::Webview, startup.ms_since(t1));
}

}  // namespace tavoro::desktop
