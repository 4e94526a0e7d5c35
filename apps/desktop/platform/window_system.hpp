// The window side of the platform, as the program sees it: the event loop with
// its windows, the web view inside window "main", and the events the loop
// reports. The GTK implementation is gtk_shell.hpp; tests use
// testing/fake_window_system.hpp.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "desktop/platform/scheme_request.hpp"

namespace tavoro::desktop::platform {

struct Rgb {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;

  bool operator==(const Rgb&) const = default;
};

enum class Theme : std::uint8_t { Light, Dark };

struct PhysicalSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;

  bool operator==(const PhysicalSize&) const = default;
};

// A frame of the splash: one word per pixel, 0x00RRGGBB, rows top to bottom.
struct FrameView {
  const std::uint32_t* pixels = nullptr;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

struct WindowOptions {
  std::string label;
  std::string title = {};
  std::uint32_t width = 0;  // logical pixels
  std::uint32_t height = 0;
  std::uint32_t min_width = 0;
  std::uint32_t min_height = 0;
  Rgb background = {};
};

// One window of the program. Every call runs on the main thread.
class AppWindow {
 public:
  virtual ~AppWindow() = default;
  virtual std::string_view label() const = 0;
  virtual bool set_title(std::string_view title) = 0;
  virtual std::optional<Theme> theme() const = 0;
  virtual bool set_background(Rgb colour) = 0;
  // The client area in physical pixels, and physical pixels per logical one.
  virtual std::optional<PhysicalSize> inner_size() const = 0;
  virtual double scale_factor() const = 0;
  // Copies a whole frame to the client area, above anything else in it.
  virtual bool present(const FrameView& frame) = 0;
  // Drops the presented frame and what held it.
  virtual void release_frame() = 0;
  virtual void unminimize() = 0;
  virtual void show() = 0;
  virtual void focus() = 0;
};

struct WebViewOptions {
  Rgb background;
  PhysicalSize size;
};

// What the web view asks of the program, on the main thread.
class WebViewHooks {
 public:
  virtual ~WebViewHooks() = default;
  // True lets the web view go to `uri`.
  virtual bool allow_navigation(std::string_view uri) = 0;
  // The page asked for a new window; it is never created.
  virtual void deny_new_window(std::string_view uri) = 0;
  // A request of the program's own scheme; `respond` is called once, from any
  // thread.
  virtual void scheme_request(SchemeRequest request, SchemeResponder respond) = 0;
};

enum class RunEvent : std::uint8_t {
  Ready,        // the loop can create windows; set-up is done
  MainResized,  // window "main" changed size
  Wake,         // anything else the loop handled (a host command, a posted job)
  Exit,         // the loop is ending
};

class RunEventHandler {
 public:
  virtual ~RunEventHandler() = default;
  virtual void on_run_event(RunEvent event) = 0;
};

class WindowSystem {
 public:
  virtual ~WindowSystem() = default;
  // Main thread only.
  virtual AppWindow* find_window(std::string_view label) = 0;
  // Main thread only; nothing when the window cannot be created.
  virtual AppWindow* create_window(const WindowOptions& options) = 0;
  // Main thread only: the web view of window `label`, filling its client area.
  virtual bool add_webview(std::string_view label, const WebViewOptions& options) = 0;
  // Main thread only: every web view loads its page again.
  virtual void reload_web_views() = 0;
  // Any thread: runs `job` on the main thread; false once the loop has ended.
  virtual bool post(std::function<void()> job) = 0;
  virtual bool running() const = 0;
  // Any thread: ends the loop, and the program with `status`.
  virtual void exit(int status) = 0;
  // Main thread: replaces the running program with a fresh start of itself;
  // returns only when that fails.
  virtual void restart() = 0;
};

}  // namespace tavoro::desktop::platform
