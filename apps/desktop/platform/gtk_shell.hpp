// The window side of the platform on GTK 3 and WebKitGTK: one GtkApplication
// (single instance over D-Bus, second starts handed to the running one), its
// windows with the splash surface and the geometry file, the web view with the
// program's own URI scheme and its hooks, native alert and confirm boxes, and
// the restart of the program.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/platform/window_geometry.hpp"
#include "desktop/platform/window_system.hpp"

namespace tavoro::desktop::platform {

struct GtkShellOptions {
  std::string application_id;  // also the single-instance name on the session bus
  std::string product_name;
  std::string version;
  std::string scheme;                                  // the program's own URI scheme
  std::string start_uri;                               // the page the web view opens
  std::filesystem::path webview_data;                  // the web view's data folder
  std::optional<std::filesystem::path> geometry_file;  // nothing: geometry is not kept
  // Lets WebKitWebDriver drive the main web view. For tests only: the program
  // turns it on only when asked to on its command line and in its environment.
  bool allow_automation = false;
  // False: the web view draws without compositing, as there is no GPU to draw with.
  bool gpu_compositing = true;
};

struct ShellCallbacks {
  // Runs once, in the first instance, when the loop can create windows; false
  // stops the program (the callee has said why).
  std::function<bool()> setup;
  // A second start of the program: its arguments and working folder.
  std::function<void(std::vector<std::string>, std::string)> second_start;
};

class GtkShell final : public WindowSystem {
 public:
  // Nothing when no display can be opened.
  static std::unique_ptr<GtkShell> create(GtkShellOptions options);
  ~GtkShell() override;
  GtkShell(const GtkShell&) = delete;
  GtkShell& operator=(const GtkShell&) = delete;

  // Runs the event loop until the program ends and answers its exit status.
  int run(int argc, char** argv, ShellCallbacks callbacks, RunEventHandler& events,
          WebViewHooks& hooks);

  // The GtkWindow* of `label`, or null; main thread only.
  void* native_window(std::string_view label);

  AppWindow* find_window(std::string_view label) override;
  AppWindow* create_window(const WindowOptions& options) override;
  bool add_webview(std::string_view label, const WebViewOptions& options) override;
  void reload_web_views() override;
  bool post(std::function<void()> job) override;
  bool running() const override { return running_.load(); }
  void exit(int status) override;
  void restart() override;

  class Window;
  struct Native;

 private:
  explicit GtkShell(GtkShellOptions options);

  friend struct ShellAccess;
  GtkShellOptions options_;
  std::unique_ptr<Native> native_;
  std::map<std::string, std::unique_ptr<Window>, std::less<>> windows_;
  GeometryTable geometry_;
  std::vector<std::string> arguments_;
  ShellCallbacks callbacks_;
  RunEventHandler* events_ = nullptr;
  WebViewHooks* hooks_ = nullptr;
  bool setup_done_ = false;
  std::atomic<bool> running_{true};
  std::atomic<int> exit_status_{-1};
};

}  // namespace tavoro::desktop::platform
