// A window system in memory for tests: windows record what is asked of them,
// posted jobs run at once, and exit and restart are only noted.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "desktop/platform/window_system.hpp"

namespace tavoro::desktop::platform::testing {

// The fields are public on purpose: a test sets the answers the window gives (theme_value, size,
// scale, title_settable) and reads back what the code under test asked for.
class FakeWindow final : public AppWindow {
 public:
  // The title is read from the options member, not from the moved-from parameter. This relies on
  // options being declared before title, since members are initialised in declaration order.
  explicit FakeWindow(WindowOptions window_options)
      : options(std::move(window_options)), title(options.title) {}

  std::string_view label() const override { return options.label; }
  bool set_title(std::string_view text) override {
    // A refused title leaves the old one in place, so a test can tell refusal from success by the
    // field as well.
    if (!title_settable) return false;
    title = text;
    return true;
  }
  std::optional<Theme> theme() const override { return theme_value; }
  bool set_background(Rgb colour) override {
    background = colour;
    return true;
  }
  std::optional<PhysicalSize> inner_size() const override { return size; }
  double scale_factor() const override { return scale; }
  bool present(const FrameView& frame) override {
    // Only the frame's dimensions are kept; the pixels are not recorded.
    presented.push_back(PhysicalSize{frame.width, frame.height});
    return true;
  }
  void release_frame() override { released = true; }
  // These three share one list, so a test can check their order as well as their presence.
  void unminimize() override { calls.push_back("unminimize"); }
  void show() override { calls.push_back("show"); }
  void focus() override { calls.push_back("focus"); }

  WindowOptions options;
  std::string title;
  bool title_settable = true;
  std::optional<Theme> theme_value = Theme::Light;
  std::optional<PhysicalSize> size = PhysicalSize{1120, 680};
  double scale = 1.0;
  std::optional<Rgb> background;
  std::vector<PhysicalSize> presented;
  bool released = false;
  std::vector<std::string> calls;
};

class FakeWindowSystem final : public WindowSystem {
 public:
  AppWindow* find_window(std::string_view label) override { return window(label); }
  AppWindow* create_window(const WindowOptions& options) override {
    auto created = std::make_unique<FakeWindow>(options);
    created->theme_value = theme_for_new_windows;
    FakeWindow* pointer = created.get();
    // The map owns the window, and the returned pointer is only borrowed. Creating a second window
    // with the same label destroys the first.
    windows[options.label] = std::move(created);
    return pointer;
  }
  bool add_webview(std::string_view, const WebViewOptions& options) override {
    webview = options;
    return true;
  }
  void reload_web_views() override { ++reloads; }
  // The job finishes before post() returns, so a job that posts another runs it nested. With
  // loop_running false the job is dropped unrun.
  bool post(std::function<void()> job) override {
    if (!loop_running) return false;
    job();
    return true;
  }
  bool running() const override { return loop_running; }
  void exit(int status) override { exit_status = status; }
  void restart() override { ++restarts; }

  FakeWindow* window(std::string_view label) {
    const auto found = windows.find(label);
    return found == windows.end() ? nullptr : found->second.get();
  }
  // Destroys the window, so pointers handed out for this label dangle afterwards.
  void close(std::string_view label) { windows.erase(windows.find(label)); }

  // The transparent comparator lets find() take a string_view without building a string.
  std::map<std::string, std::unique_ptr<FakeWindow>, std::less<>> windows;
  std::optional<Theme> theme_for_new_windows = Theme::Light;
  std::optional<WebViewOptions> webview;
  std::optional<int> exit_status;
  int restarts = 0;
  int reloads = 0;
  bool loop_running = true;
};

}  // namespace tavoro::desktop::platform::testing
