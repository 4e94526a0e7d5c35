// Set-up, run events, second starts and the web view's hooks.
#include "desktop/lib/desktop_app.hpp"

#include <cstdio>

#include "desktop/lib/self_update.hpp"
#include "desktop/lib/shell_commands.hpp"
#include "desktop/window/asset_protocol.hpp"
#include "desktop/window/navigation.hpp"
#include "desktop/window/open_main_webview.hpp"

namespace tavoro::desktop {

DesktopApp::DesktopApp(HostContext context, ShellServices services,
                       std::vector<ShellModule> modules, bool updater)
    : context_(std::move(context)),
      services_(std::move(services)),
      modules_(std::move(modules)),
      assets_(context_.embedded) {
  // The pointer leads into this object, and the jobs spawned later capture `this`, so the app must
  // stay at one address once built.
  services_.context = &context_;
  for (const ShellModule& module : modules_) {
    // Each provider receives the one before it, so the last module with this hook ends up in
    // front: its answer is the one `scheme_request` gets.
    if (module.serve_assets) assets_ = module.serve_assets(assets_, services_);
  }
  // The states of all modules are added before any module's commands, so a command body may look
  // up a state whatever the order of the modules.
  for (const ShellModule& module : modules_) {
    if (module.add_states) module.add_states(states_, services_);
  }
  register_shell_commands(commands_, context_, services_.startup, services_.windows,
                          services_.opener);
  register_restart_command(commands_, [&windows = services_.windows] { windows.restart(); });
  if (updater) {
    register_self_update_commands(
        commands_,
        make_self_updater(context_, services_.folders ? std::optional(services_.folders->local_data)
                                                      : std::nullopt));
  }
  for (const ShellModule& module : modules_) {
    if (module.add_commands) module.add_commands(commands_, states_, services_);
  }
}

std::expected<void, std::string> DesktopApp::setup_app() {
  for (const ShellModule& module : modules_) {
    if (!module.setup_job) continue;
    // The job keeps a reference into `modules_`, which must therefore not change after
    // construction. The jobs are handed over before the window is created, so opening the window
    // does not wait for their results.
    services_.tasks.spawn([this, &module] { module.setup_job(states_, services_); });
  }
  startup::Startup& startup = *services_.startup;
  const auto timing_unavailable = [] {
    return std::unexpected(std::string(startup::kStartupTimingUnavailable));
  };
  if (!startup.record(startup::NativeMark::Setup, startup.ms_since_start())) {
    return timing_unavailable();
  }
  // The window mark is a duration measured from here, unlike the set-up mark, which counts from
  // the program's start.
  const auto window_start = startup.clock().monotonic_now();
  const generated::WindowEntry& entry = *context_.main_window;
  platform::AppWindow* main = services_.windows.create_window(platform::WindowOptions{
      std::string(entry.label), std::string(kOpeningTitle), entry.width, entry.height,
      entry.min_width, entry.min_height, context_.main_background});
  if (main == nullptr) return std::unexpected("Tavoro could not create its window.");
  const auto theme = main->theme();
  if (!theme) return std::unexpected("Tavoro could not read the window's theme.");
  // The window was created with the configured background; only a dark theme replaces it.
  if (*theme == platform::Theme::Dark && !main->set_background(kDarkBackground)) {
    return std::unexpected("Tavoro could not set the window's background.");
  }
  if (!startup.record(startup::NativeMark::Window, startup.ms_since(window_start))) {
    return timing_unavailable();
  }
  return {};
}

void DesktopApp::stop(std::string_view sentence) {
  // A string_view need not end in a zero byte, so the length is passed as the precision.
  std::fprintf(stderr, "%.*s\n", static_cast<int>(sentence.size()), sentence.data());
  services_.windows.exit(1);
}

void DesktopApp::on_run_event(platform::RunEvent event) {
  platform::AppWindow* main = services_.windows.find_window(kMainWindowLabel);
  switch (event) {
    case platform::RunEvent::Ready: {
      StartupSplash splash;
      // The splash is painted while still local and kept only on success. On failure `splash_`
      // stays empty, no web view job is spawned, and the program exits with status 1.
      if (main == nullptr || !paint_splash(splash, *main)) {
        stop(kSplashFailure);
        return;
      }
      splash_ = std::move(splash);
      (void)services_.startup->record(startup::NativeMark::NativeSplashPresented,
                                      services_.startup->ms_since_start());
      // Opening the web view is left to a job, so the event handler returns without waiting for
      // it.
      services_.tasks.spawn([this] {
        if (!open_main_webview(
                services_.windows, *services_.startup,
                services_.folders ? std::optional(services_.folders->local_data) : std::nullopt)) {
          stop(kWebviewFailure);
        }
      });
      break;
    }
    case platform::RunEvent::MainResized:
      // A failed repaint is ignored: the splash is kept and the next resize tries again.
      if (splash_ && main != nullptr) (void)paint_splash(*splash_, *main);
      break;
    case platform::RunEvent::Exit:
      for (const ShellModule& module : modules_) {
        if (module.on_exit) module.on_exit(states_);
      }
      break;
    case platform::RunEvent::Wake:
      // Nothing to do for the event itself, but it still reaches `after_event`, which is how a
      // wake-up lets the splash go after the first paint.
      break;
  }
  after_event();
}

void DesktopApp::after_event() {
  if (!splash_ || !services_.startup->first_painted()) return;
  // The window may already be closed. The splash is dropped all the same; only the release of the
  // frame needs the window.
  if (platform::AppWindow* main = services_.windows.find_window(kMainWindowLabel)) {
    main->release_frame();
  }
  splash_.reset();
}

void DesktopApp::bring_main_forward(const std::vector<std::string>&, const std::string&) {
  platform::AppWindow* main = services_.windows.find_window(kMainWindowLabel);
  if (main == nullptr) return;
  main->unminimize();
  main->show();
  main->focus();
}

void DesktopApp::open_outside(std::string_view uri) {
  // The job can run after the caller's text is gone, so it takes its own copy of the link.
  services_.tasks.spawn([&opener = services_.opener, link = std::string(uri)] {
    (void)open_checked_url(link, opener);
  });
}

bool DesktopApp::allow_navigation(std::string_view uri) {
  // The qualified name picks the free function that judges the address; without it the member
  // would call itself.
  if (desktop::allow_navigation(uri)) return true;
  open_outside(uri);
  return false;
}

void DesktopApp::deny_new_window(std::string_view uri) {
  open_outside(uri);
}

void DesktopApp::scheme_request(platform::SchemeRequest request,
                                platform::SchemeResponder respond) {
  // Assets are answered at once and for any page. Every other method goes on to the command path,
  // where `command_call` turns away what it does not accept.
  if (request.method == "GET") {
    respond(serve_asset(*assets_, context_.data->csp, context_.data->script_hashes, request.path));
    return;
  }
  // Only the program's own pages reach the host commands.
  if (!desktop::allow_navigation(request.page_uri)) {
    respond(platform::SchemeResponse{403, "text/plain", {}, "Not the program's own page."});
    return;
  }
  auto call = command_call(request);
  if (!call) {
    respond(std::move(call).error());
    return;
  }
  // The reply arrives through a callback, so the responder moves into it. Each earlier branch
  // returns after responding, which keeps it to one answer per request.
  invoke_handler(
      commands_, *context_.permissions, services_.tasks, std::move(*call),
      [respond = std::move(respond)](CommandReply reply) { respond(command_response(reply)); });
}

}  // namespace tavoro::desktop
