// GTK 3 and WebKitGTK 4.1 behind WindowSystem. Everything here runs on the main
// thread except post() and exit(), which hand their work to it through the
// default main context.
#include "desktop/platform/gtk_shell.hpp"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "desktop/platform/process.hpp"
#include "desktop/platform/realtime_scheduling.hpp"

namespace tavoro::desktop::platform {

// Bodies larger than this are not read; the scheme answers 413.
inline constexpr std::size_t kMaxSchemeBodyBytes = 64U * 1024U * 1024U + 1U;

// The library handles the shell owns one reference to each of; the shell's destructor gives them
// back.
struct GtkShell::Native {
  GtkApplication* app = nullptr;
  WebKitWebContext* context = nullptr;
};

// The bridge from C callbacks into the shell's private state.
struct ShellAccess {
  static GtkShell::Native& native(GtkShell& shell) { return *shell.native_; }
  static const GtkShellOptions& options(GtkShell& shell) { return shell.options_; }
  // run() sets this and hooks(); users of both check for null first.
  static RunEventHandler* events(GtkShell& shell) { return shell.events_; }
  static WebViewHooks* hooks(GtkShell& shell) { return shell.hooks_; }
  static GeometryTable& geometry(GtkShell& shell) { return shell.geometry_; }
  static void forget_window(GtkShell& shell, std::string_view label);
  static int command_line(GtkShell& shell, GApplicationCommandLine* command_line);
  static void shutdown(GtkShell& shell);
  static void save_geometry(GtkShell& shell);
  static std::string label_of_view(GtkShell& shell, WebKitWebView* view);
  static GtkWidget* ensure_webview(GtkShell& shell, std::string_view label,
                                   const WebViewOptions& options);
};

namespace {

// An event with no handler set is dropped, not queued.
void emit(GtkShell& shell, RunEvent event) {
  if (RunEventHandler* events = ShellAccess::events(shell)) events->on_run_event(event);
}

// GDK wants channels from 0 to 1, so 255 becomes 1.0; the colour is fully opaque.
GdkRGBA to_rgba(Rgb colour) {
  return GdkRGBA{colour.r / 255.0, colour.g / 255.0, colour.b / 255.0, 1.0};
}

std::string css_for(Rgb colour) {
  char text[64];
  // Each channel is written as two hex digits, so 18 becomes "12". The finished rule has 37
  // characters and fits the buffer.
  std::snprintf(text, sizeof text, "window { background-color: #%02x%02x%02x; }", colour.r,
                colour.g, colour.b);
  return text;
}

// Any one sign of darkness is enough: the preference flag, or "dark" in the theme name or in
// GTK_THEME. With the theme "Adwaita" and GTK_THEME set to "Adwaita:dark", the searched text is
// "adwaitaadwaita:dark".
bool theme_is_dark() {
  gboolean prefer_dark = FALSE;
  gchar* theme_name = nullptr;
  g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &prefer_dark,
               "gtk-theme-name", &theme_name, nullptr);
  std::string name = theme_name != nullptr ? theme_name : "";
  // g_object_get returned a copy of the string, which belongs to the caller.
  g_free(theme_name);
  if (const char* forced = std::getenv("GTK_THEME")) name += forced;
  std::transform(name.begin(), name.end(), name.begin(), [](char c) {
    // std::tolower is undefined for negative values, hence the step through unsigned char.
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  });
  return prefer_dark != FALSE || name.find("dark") != std::string::npos;
}

}  // namespace

// ---- one window ----------------------------------------------------------------

class GtkShell::Window final : public AppWindow {
 public:
  // The order matters. The style provider exists before set_background loads into it, and the
  // saved geometry is applied before the signals are connected and before the window is shown, so
  // the window opens at its old size and early events cannot overwrite the saved values first.
  Window(GtkShell& shell, const WindowOptions& options) : shell_(shell), label_(options.label) {
    window_ = gtk_application_window_new(ShellAccess::native(shell).app);
    gtk_window_set_title(GTK_WINDOW(window_), options.title.c_str());
    GdkGeometry hints{};
    hints.min_width = static_cast<gint>(options.min_width);
    hints.min_height = static_cast<gint>(options.min_height);
    gtk_window_set_geometry_hints(GTK_WINDOW(window_), nullptr, &hints, GDK_HINT_MIN_SIZE);
    gtk_window_set_default_size(GTK_WINDOW(window_), static_cast<gint>(options.width),
                                static_cast<gint>(options.height));
    css_ = gtk_css_provider_new();
    gtk_style_context_add_provider(gtk_widget_get_style_context(window_), GTK_STYLE_PROVIDER(css_),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    set_background(options.background);
    overlay_ = gtk_overlay_new();
    gtk_container_add(GTK_CONTAINER(window_), overlay_);
    restore_geometry(options);
    g_signal_connect(window_, "configure-event", G_CALLBACK(on_configure), this);
    g_signal_connect(window_, "window-state-event", G_CALLBACK(on_state), this);
    g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
    g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);
    g_signal_connect(overlay_, "size-allocate", G_CALLBACK(on_allocate), this);
    gtk_widget_show_all(window_);
  }

  // Runs on two paths. After on_destroy, window_ is null and the widgets are left to GTK. When the
  // shell drops a live window, the handlers are disconnected so that no later signal reaches a
  // deleted object.
  ~Window() override {
    if (window_ != nullptr) g_signal_handlers_disconnect_by_data(window_, this);
    if (overlay_ != nullptr && window_ != nullptr)
      g_signal_handlers_disconnect_by_data(overlay_, this);
    if (webview_ != nullptr && window_ != nullptr)
      g_signal_handlers_disconnect_by_data(webview_, this);
    release_frame();
    g_object_unref(css_);
  }

  std::string_view label() const override { return label_; }

  bool set_title(std::string_view title) override {
    if (window_ == nullptr) return false;
    // A string_view need not end in a null byte, which GTK expects, so the title is copied into a
    // string.
    gtk_window_set_title(GTK_WINDOW(window_), std::string(title).c_str());
    return true;
  }

  std::optional<Theme> theme() const override {
    return theme_is_dark() ? Theme::Dark : Theme::Light;
  }

  bool set_background(Rgb colour) override {
    background_ = colour;
    // Loading replaces what the provider held before, so repeated colour changes do not pile up
    // rules.
    return gtk_css_provider_load_from_data(css_, css_for(colour).c_str(), -1, nullptr) != FALSE;
  }

  std::optional<PhysicalSize> inner_size() const override {
    gint width = gtk_widget_get_allocated_width(overlay_);
    gint height = gtk_widget_get_allocated_height(overlay_);
    // Until it has been laid out, a GTK widget reports a 1 by 1 allocation; the window's own size
    // stands in for it then.
    if (!gtk_widget_get_realized(overlay_) || width <= 1 || height <= 1) {
      gtk_window_get_size(GTK_WINDOW(window_), &width, &height);
    }
    const gint scale = gtk_widget_get_scale_factor(window_);
    if (width < 0 || height < 0) return std::nullopt;
    // GTK measures in logical units: 1200 by 800 at scale factor 2 is reported as 2400 by 1600
    // physical pixels.
    return PhysicalSize{static_cast<std::uint32_t>(width * scale),
                        static_cast<std::uint32_t>(height * scale)};
  }

  double scale_factor() const override { return gtk_widget_get_scale_factor(window_); }

  bool present(const FrameView& frame) override {
    if (frame.pixels == nullptr || frame.width == 0 || frame.height == 0) return false;
    const int stride =
        cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, static_cast<int>(frame.width));
    // The rows are copied without padding, so cairo's row length must be exactly four bytes per
    // pixel: 400 for a width of 100. A width cairo cannot handle gives -1 and is refused here too.
    if (stride != static_cast<int>(frame.width * 4U)) return false;
    // The caller's pixels are copied because the surface draws from the memory it is given;
    // pixels_ has to stay in place for as long as surface_ is drawn.
    pixels_.assign(frame.pixels, frame.pixels + std::size_t{frame.width} * frame.height);
    if (surface_ != nullptr) cairo_surface_destroy(surface_);
    surface_ = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(pixels_.data()), CAIRO_FORMAT_RGB24,
        static_cast<int>(frame.width), static_cast<int>(frame.height), stride);
    if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS) return false;
    const double scale = scale_factor();
    // Frames come in physical pixels. At scale 2 a frame 2400 pixels wide covers 1200 logical
    // units, which keeps it sharp and at the right size.
    cairo_surface_set_device_scale(surface_, scale, scale);
    // The splash widget is made for the first frame and reused for later ones. Pass-through lets
    // pointer input reach the web view below it.
    if (splash_ == nullptr) {
      splash_ = gtk_drawing_area_new();
      g_signal_connect(splash_, "draw", G_CALLBACK(on_draw), this);
      gtk_overlay_add_overlay(GTK_OVERLAY(overlay_), splash_);
      gtk_overlay_set_overlay_pass_through(GTK_OVERLAY(overlay_), splash_, TRUE);
      gtk_widget_show(splash_);
    }
    gtk_widget_queue_draw(splash_);
    return true;
  }

  // Each step tolerates null, so a second call, such as the one from the destructor, does no harm.
  // The surface goes before the pixels it points into, and clearing splash_ is what lets
  // on_webview_draw paint the page.
  void release_frame() override {
    if (splash_ != nullptr) gtk_widget_destroy(splash_);
    splash_ = nullptr;
    if (surface_ != nullptr) cairo_surface_destroy(surface_);
    surface_ = nullptr;
    pixels_.clear();
    pixels_.shrink_to_fit();
  }

  void unminimize() override { gtk_window_deiconify(GTK_WINDOW(window_)); }
  void show() override { gtk_widget_show(window_); }
  void focus() override { gtk_window_present(GTK_WINDOW(window_)); }

  GtkWindow* native() const { return GTK_WINDOW(window_); }
  WebKitWebView* webview() const { return webview_; }
  Rgb background() const { return background_; }

  // Adds the web view under the splash, filling the client area.
  void add_webview(WebKitWebView* view) {
    webview_ = view;
    g_signal_connect(view, "draw", G_CALLBACK(on_webview_draw), this);
    // This makes the view the overlay's main child, which lies below the overlay widgets, so a
    // splash added earlier still covers it.
    gtk_container_add(GTK_CONTAINER(overlay_), GTK_WIDGET(view));
    gtk_widget_show(GTK_WIDGET(view));
  }

  // Reports the size from before maximizing, together with the maximized flag, so a restored
  // window can return to its normal size.
  WindowGeometry geometry() const {
    return WindowGeometry{normal_width_, normal_height_, position_, maximized_};
  }

 private:
  // Without a saved entry for this label the requested size stands. The normal size is filled in
  // either way, so geometry() has an answer before the first configure event.
  void restore_geometry(const WindowOptions& options) {
    const GeometryTable& table = ShellAccess::geometry(shell_);
    const auto found = table.find(label_);
    normal_width_ = options.width;
    normal_height_ = options.height;
    if (found == table.end()) return;
    const WindowGeometry& saved = found->second;
    // A saved width below the minimum is raised to it: 300 saved with a minimum of 800 gives 800.
    normal_width_ = std::max(saved.width, options.min_width);
    normal_height_ = std::max(saved.height, options.min_height);
    gtk_window_set_default_size(GTK_WINDOW(window_), static_cast<gint>(normal_width_),
                                static_cast<gint>(normal_height_));
    if (saved.position) {
      position_ = saved.position;
      gtk_window_move(GTK_WINDOW(window_), saved.position->first, saved.position->second);
    }
    // The normal size was set above, so leaving the maximized state has a size to go back to.
    if (saved.maximized) gtk_window_maximize(GTK_WINDOW(window_));
  }

  static gboolean on_configure(GtkWidget* widget, GdkEvent*, gpointer self) {
    auto* window = static_cast<Window*>(self);
    // While maximized, the size and position describe the filled screen and would replace the
    // normal ones that geometry() has to report.
    if (!window->maximized_) {
      gint width = 0;
      gint height = 0;
      gint x = 0;
      gint y = 0;
      gtk_window_get_size(GTK_WINDOW(widget), &width, &height);
      gtk_window_get_position(GTK_WINDOW(widget), &x, &y);
      if (width > 0 && height > 0) {
        window->normal_width_ = static_cast<std::uint32_t>(width);
        window->normal_height_ = static_cast<std::uint32_t>(height);
      }
      window->position_ = std::pair{x, y};
    }
    // FALSE lets GTK's own handling of the event go on.
    return FALSE;
  }

  static gboolean on_state(GtkWidget*, GdkEventWindowState* event, gpointer self) {
    // Tests the new state, not the changed bits, so the flag stays right when the event was about
    // something else, such as focus.
    static_cast<Window*>(self)->maximized_ =
        (event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
    return FALSE;
  }

  // Writes the geometry file while the window is still in the shell's table. FALSE then lets GTK
  // carry on and destroy the window.
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self) {
    ShellAccess::save_geometry(static_cast<Window*>(self)->shell_);
    return FALSE;
  }

  // Stores the geometry in the shell's table first, so a save after this window is gone still
  // includes it. The pointers are cleared so that the destructor leaves the dying widgets alone.
  // Removing the window has to come last, as nothing may touch it afterwards.
  static void on_destroy(GtkWidget*, gpointer self) {
    auto* window = static_cast<Window*>(self);
    ShellAccess::geometry(window->shell_)[window->label_] = window->geometry();
    window->window_ = nullptr;
    window->splash_ = nullptr;
    ShellAccess::forget_window(window->shell_, window->label_);  // deletes `window`
  }

  static void on_allocate(GtkWidget*, GdkRectangle* area, gpointer self) {
    auto* window = static_cast<Window*>(self);
    // GTK may allocate the same size again; just a real change is passed on as a resize.
    if (area->width == window->last_width_ && area->height == window->last_height_) return;
    window->last_width_ = area->width;
    window->last_height_ = area->height;
    if (window->label_ == "main") emit(window->shell_, RunEvent::MainResized);
  }

  // The splash covers the web view until the page has painted, so the view is
  // not drawn under it. Drawing a view whose web process has not yet drawn at
  // its size makes WebKit hold this thread up to 500 ms for that frame, and a
  // web process still starting up may be waiting on this thread in turn: a start
  // whose first draw of the view fell in that window stood still for the whole
  // 500 ms (one in three on two cores). The view draws as usual once the
  // splash is released.
  static gboolean on_webview_draw(GtkWidget*, cairo_t*, gpointer self) {
    // TRUE ends the draw signal here, before WebKit's own drawing would run.
    return static_cast<Window*>(self)->splash_ != nullptr ? TRUE : FALSE;
  }

  static gboolean on_draw(GtkWidget*, cairo_t* cr, gpointer self) {
    auto* window = static_cast<Window*>(self);
    // With no frame there is nothing to paint, and FALSE lets the signal continue.
    if (window->surface_ == nullptr) return FALSE;
    cairo_set_source_surface(cr, window->surface_, 0, 0);
    cairo_paint(cr);
    return TRUE;
  }

  GtkShell& shell_;
  std::string label_;
  // Null once GTK has destroyed the window; the checks in the destructor and in set_title rest on
  // this.
  GtkWidget* window_ = nullptr;
  GtkWidget* overlay_ = nullptr;
  GtkWidget* splash_ = nullptr;
  WebKitWebView* webview_ = nullptr;
  GtkCssProvider* css_ = nullptr;
  cairo_surface_t* surface_ = nullptr;
  // The memory surface_ draws from; it must not be resized while that surface is still drawn.
  std::vector<std::uint32_t> pixels_;
  Rgb background_;
  // The last allocation seen, in logical units, kept to filter out repeats.
  gint last_width_ = 0;
  gint last_height_ = 0;
  // The last size seen while not maximized, in logical units.
  std::uint32_t normal_width_ = 0;
  std::uint32_t normal_height_ = 0;
  std::optional<std::pair<std::int32_t, std::int32_t>> position_;
  bool maximized_ = false;
};

// ---- the web view's requests ------------------------------------------------------

namespace {

// Allocated by post() and freed by drop_posted, which GLib calls when the source goes away,
// whether or not the job ran.
struct PostedJob {
  GtkShell* shell;
  std::function<void()> job;
};

// The Wake event follows the job, so the handler sees what the job changed. G_SOURCE_REMOVE makes
// the source run once.
gboolean run_posted(gpointer data) {
  auto* posted = static_cast<PostedJob*>(data);
  posted->job();
  emit(*posted->shell, RunEvent::Wake);
  return G_SOURCE_REMOVE;
}

void drop_posted(gpointer data) {
  delete static_cast<PostedJob*>(data);
}

// A request without headers gives an empty list; a header that occurs twice gives two entries.
HeaderList request_headers(WebKitURISchemeRequest* request) {
  HeaderList headers;
  SoupMessageHeaders* soup = webkit_uri_scheme_request_get_http_headers(request);
  if (soup == nullptr) return headers;
  SoupMessageHeadersIter iter;
  soup_message_headers_iter_init(&iter, soup);
  const char* name = nullptr;
  const char* value = nullptr;
  while (soup_message_headers_iter_next(&iter, &name, &value) != FALSE) {
    headers.emplace_back(name, value);
  }
  return headers;
}

// The whole body, or nothing when it is larger than the scheme reads.
std::optional<std::string> request_body(WebKitURISchemeRequest* request) {
  std::string body;
  GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
  // No stream means a request without a body, which is an empty string and not a refusal.
  if (stream == nullptr) return body;
  char chunk[65536];
  for (;;) {
    const gssize read = g_input_stream_read(stream, chunk, sizeof chunk, nullptr, nullptr);
    if (read <= 0) break;
    body.append(chunk, static_cast<std::size_t>(read));
    // The limit constant is one above 64 MiB, so a body of 67,108,864 bytes passes and one of
    // 67,108,865 is refused.
    if (body.size() >= kMaxSchemeBodyBytes) {
      g_object_unref(stream);
      return std::nullopt;
    }
  }
  g_object_unref(stream);
  return body;
}

// g_bytes_new copies the body, so the response may go away once this returns. The references
// dropped at the end are this function's own; WebKit holds what it still needs.
void finish(WebKitURISchemeRequest* request, SchemeResponse response) {
  GBytes* bytes = g_bytes_new(response.body.data(), response.body.size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* answer =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(response.body.size()));
  webkit_uri_scheme_response_set_status(answer, static_cast<guint>(response.status), nullptr);
  if (!response.content_type.empty()) {
    webkit_uri_scheme_response_set_content_type(answer, response.content_type.c_str());
  }
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : response.headers) {
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  }
  if (!response.content_type.empty()) {
    // Replacing, not appending, avoids a second Content-Type when the response's own headers
    // already carry one.
    soup_message_headers_replace(headers, "Content-Type", response.content_type.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(answer, headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, answer);
  g_object_unref(answer);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

// Turns WebKit's request into a plain SchemeRequest and hands it to the hooks, which may answer
// later and from another thread. The answer travels back through post() and is finished on the
// main thread.
void on_scheme_request(WebKitURISchemeRequest* request, gpointer self) {
  auto& shell = *static_cast<GtkShell*>(self);
  WebViewHooks* hooks = ShellAccess::hooks(shell);
  auto body = request_body(request);
  // Without hooks the answer is 503; with hooks but a body over the limit it is 413. Both are sent
  // at once, without involving the hooks.
  if (hooks == nullptr || !body) {
    finish(request, SchemeResponse{hooks == nullptr ? 503 : 413, "text/plain", {}, ""});
    return;
  }
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  const char* page = view != nullptr ? webkit_web_view_get_uri(view) : nullptr;
  // Everything is copied into the plain request, so the hooks need no WebKit object. A request
  // without a view has an empty label and page.
  SchemeRequest plain{method != nullptr ? method : "GET",
                      webkit_uri_scheme_request_get_path(request),
                      request_headers(request),
                      std::move(*body),
                      view != nullptr ? ShellAccess::label_of_view(shell, view) : "",
                      page != nullptr ? page : ""};
  // Keeps the request alive after this handler returns; the delivery below gives the reference
  // back once it has been finished.
  g_object_ref(request);
  // Answered once, from whichever thread the command ends on.
  auto answered = std::make_shared<std::once_flag>();
  hooks->scheme_request(std::move(plain), [&shell, request, answered](SchemeResponse response) {
    // Copies of the callback share one flag, so a second answer is ignored instead of finishing
    // the request and releasing it twice.
    std::call_once(*answered, [&] {
      // Mutable because it moves the response out when it runs.
      auto deliver = [request, response = std::move(response)]() mutable {
        finish(request, std::move(response));
        g_object_unref(request);
      };
      // A loop that has ended answers nobody; the request is left to the process's end.
      shell.post(std::move(deliver));
    });
  });
  emit(shell, RunEvent::Wake);
}

// TRUE tells WebKit that the decision was made here. A navigation goes ahead just when hooks are
// set and allow it; without hooks it is refused.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer self) {
  auto& shell = *static_cast<GtkShell*>(self);
  // Returning FALSE leaves responses to WebKit's default. It has to come before the cast below,
  // because a response decision is not a navigation decision.
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const std::string target = uri != nullptr ? uri : "";
  WebViewHooks* hooks = ShellAccess::hooks(shell);
  // A new window is refused whatever the hooks do; they are merely told the target.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    if (hooks != nullptr) hooks->deny_new_window(target);
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (hooks != nullptr && hooks->allow_navigation(target)) {
    webkit_policy_decision_use(decision);
  } else {
    webkit_policy_decision_ignore(decision);
  }
  return TRUE;
}

// Returning null means no new view is made for the page, even if a request for one gets as far as
// this signal.
GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) {
  return nullptr;
}

// Records the answer, then closes the script dialog so that the page can go on, and drops the
// reference on_script_dialog took. Dismissing a confirm box gives a response other than OK, so it
// counts as not confirmed.
void on_box_response(GtkDialog* box, gint response, gpointer data) {
  auto* dialog = static_cast<WebKitScriptDialog*>(data);
  if (webkit_script_dialog_get_dialog_type(dialog) == WEBKIT_SCRIPT_DIALOG_CONFIRM) {
    webkit_script_dialog_confirm_set_confirmed(dialog, response == GTK_RESPONSE_OK);
  }
  webkit_script_dialog_close(dialog);
  webkit_script_dialog_unref(dialog);
  gtk_widget_destroy(GTK_WIDGET(box));
}

// The page's alert and confirm as native message boxes; other dialogs keep
// the web view's own handling.
gboolean on_script_dialog(WebKitWebView* view, WebKitScriptDialog* dialog, gpointer) {
  const WebKitScriptDialogType type = webkit_script_dialog_get_dialog_type(dialog);
  const bool alert = type == WEBKIT_SCRIPT_DIALOG_ALERT;
  if (!alert && type != WEBKIT_SCRIPT_DIALOG_CONFIRM) return FALSE;
  GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view));
  // The message comes from the page, so it is passed as an argument to "%s"; used as the format
  // itself, a "%" in it would be interpreted.
  GtkWidget* box = gtk_message_dialog_new(
      GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr,
      static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
      alert ? GTK_MESSAGE_INFO : GTK_MESSAGE_QUESTION,
      alert ? GTK_BUTTONS_OK : GTK_BUTTONS_OK_CANCEL, "%s",
      webkit_script_dialog_get_message(dialog));
  // The box is answered after this handler has returned, so the dialog needs a reference of its
  // own until on_box_response. TRUE stops WebKit from showing its own dialog.
  webkit_script_dialog_ref(dialog);
  g_signal_connect(box, "response", G_CALLBACK(on_box_response), dialog);
  gtk_widget_show(box);
  return TRUE;
}

void on_view_close(WebKitWebView* view, gpointer) {
  GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view));
  // Destroying the window directly sends no delete-event; its geometry still reaches the shell's
  // table through on_destroy. The check is needed because a view outside any window is returned as
  // its own top level.
  if (GTK_IS_WINDOW(top)) gtk_widget_destroy(top);
}

// An automation session gets the view of the "main" window, created now if it has none yet, and
// not a separate window. Without that window the answer is null.
WebKitWebView* on_automation_create_view(WebKitAutomationSession*, gpointer self) {
  auto& shell = *static_cast<GtkShell*>(self);
  auto* window = static_cast<GtkShell::Window*>(shell.find_window("main"));
  if (window == nullptr) return nullptr;
  const auto size = window->inner_size();
  GtkWidget* view = ShellAccess::ensure_webview(
      shell, "main", WebViewOptions{window->background(), size.value_or(PhysicalSize{})});
  return view != nullptr ? WEBKIT_WEB_VIEW(view) : nullptr;
}

// Names the product to the session, then connects the signal that supplies its view. The session
// keeps its own hold on the info, so the local reference is dropped.
void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
  auto& shell = *static_cast<GtkShell*>(self);
  const GtkShellOptions& options = ShellAccess::options(shell);
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, options.product_name.c_str());
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_view), self);
}

gint on_command_line(GApplication*, GApplicationCommandLine* command_line, gpointer self) {
  return ShellAccess::command_line(*static_cast<GtkShell*>(self), command_line);
}

// A polite stop from outside ends the loop as closing the window would, so the
// geometry is saved and the exit hooks run.
gboolean on_stop_signal(gpointer app) {
  g_application_quit(G_APPLICATION(app));
  // The source stays installed, so a further signal during the shutdown asks to quit again.
  return G_SOURCE_CONTINUE;
}

void on_shutdown(GApplication*, gpointer self) {
  ShellAccess::shutdown(*static_cast<GtkShell*>(self));
}

GtkApplication* new_application(const std::string& id, GApplicationFlags flags) {
  // An id that GLib does not accept is replaced by none at all; the application then runs without
  // single-instance behaviour.
  return gtk_application_new(g_application_id_is_valid(id.c_str()) ? id.c_str() : nullptr, flags);
}

// The single-instance application; without a session bus the program still
// runs, as an instance of its own.
GtkApplication* registered_application(const std::string& id) {
  // With this flag a later start passes its arguments to the running instance, where they arrive
  // in on_command_line.
  GtkApplication* app = new_application(id, G_APPLICATION_HANDLES_COMMAND_LINE);
  if (g_application_register(G_APPLICATION(app), nullptr, nullptr) != FALSE) return app;
  g_object_unref(app);
  // The non-unique flag makes registration skip the search for another instance, so it does not
  // depend on the session bus.
  app = new_application(id, static_cast<GApplicationFlags>(G_APPLICATION_HANDLES_COMMAND_LINE |
                                                           G_APPLICATION_NON_UNIQUE));
  g_application_register(G_APPLICATION(app), nullptr, nullptr);
  return app;
}

}  // namespace

// ---- the shell --------------------------------------------------------------------

void ShellAccess::forget_window(GtkShell& shell, std::string_view label) {
  const auto found = shell.windows_.find(label);
  // Erasing the entry deletes the Window, so callers must not use it afterwards. An unknown label
  // is ignored.
  if (found != shell.windows_.end()) shell.windows_.erase(found);
}

// Gives an empty label when no window of this shell holds the view.
std::string ShellAccess::label_of_view(GtkShell& shell, WebKitWebView* view) {
  for (const auto& [label, window] : shell.windows_) {
    if (window->webview() == view) return label;
  }
  return "";
}

void ShellAccess::save_geometry(GtkShell& shell) {
  if (!shell.options_.geometry_file) return;
  // Open windows refresh their entries; windows closed earlier keep the ones on_destroy stored, so
  // the file covers both.
  for (const auto& [label, window] : shell.windows_) shell.geometry_[label] = window->geometry();
  // The qualifier is needed because this member's name hides the free function of the same name.
  platform::save_geometry(*shell.options_.geometry_file, shell.geometry_);
}

// The first command line is this process's own start and runs the setup; later ones come from
// further starts of the program and go to second_start.
int ShellAccess::command_line(GtkShell& shell, GApplicationCommandLine* command_line) {
  if (!shell.setup_done_) {
    // Set before the setup runs, so a command line that arrives meanwhile counts as a second
    // start, and a failed setup is not tried again.
    shell.setup_done_ = true;
    if (!shell.callbacks_.setup || !shell.callbacks_.setup()) {
      // Stores the status that run() returns and asks the loop to end; the 1 returned below
      // answers this command line.
      shell.exit(1);
      return 1;
    }
    emit(shell, RunEvent::Ready);
    emit(shell, RunEvent::Wake);
    return 0;
  }
  gint count = 0;
  gchar** argv = g_application_command_line_get_arguments(command_line, &count);
  std::vector<std::string> arguments(argv, argv + count);
  g_strfreev(argv);
  // The folder the other start was made from, which may differ from this process's own; relative
  // paths among its arguments belong to it.
  const gchar* folder = g_application_command_line_get_cwd(command_line);
  if (shell.callbacks_.second_start) {
    shell.callbacks_.second_start(std::move(arguments), folder != nullptr ? folder : "");
  }
  emit(shell, RunEvent::Wake);
  return 0;
}

// Open windows are saved before the Exit handlers run, while they can still report their geometry.
void ShellAccess::shutdown(GtkShell& shell) {
  save_geometry(shell);
  emit(shell, RunEvent::Exit);
}

// Creates the view at most once per window: add_webview and the automation session both come here
// and share the same one. An unknown label gives null.
GtkWidget* ShellAccess::ensure_webview(GtkShell& shell, std::string_view label,
                                       const WebViewOptions& options) {
  auto* window = static_cast<GtkShell::Window*>(shell.find_window(label));
  if (window == nullptr) return nullptr;
  if (window->webview() != nullptr) return GTK_WIDGET(window->webview());
  // The context and the automation flag can be set only while the view is being constructed, so
  // they are passed as properties here.
  GtkWidget* widget = GTK_WIDGET(g_object_new(
      WEBKIT_TYPE_WEB_VIEW, "web-context", shell.native_->context, "is-controlled-by-automation",
      shell.options_.allow_automation ? TRUE : FALSE, nullptr));
  WebKitWebView* view = WEBKIT_WEB_VIEW(widget);
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  if (!shell.options_.gpu_compositing) {
    webkit_settings_set_hardware_acceleration_policy(settings,
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
  const GdkRGBA background = to_rgba(options.background);
  // Shows the window's colour instead of WebKit's white until the page paints its own.
  webkit_web_view_set_background_color(view, &background);
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), &shell);
  g_signal_connect(view, "create", G_CALLBACK(on_create), &shell);
  g_signal_connect(view, "script-dialog", G_CALLBACK(on_script_dialog), &shell);
  g_signal_connect(view, "close", G_CALLBACK(on_view_close), &shell);
  // The overlay gives the view the whole client area and keeps it so when the
  // window changes size; options.size is what that area measured when asked.
  window->add_webview(view);
  // Loading comes last, with the handlers connected, so the first navigation goes through
  // on_decide_policy too; the hooks have to allow the start address.
  webkit_web_view_load_uri(view, shell.options_.start_uri.c_str());
  return widget;
}

GtkShell::GtkShell(GtkShellOptions options)
    : options_(std::move(options)), native_(std::make_unique<Native>()) {}

std::unique_ptr<GtkShell> GtkShell::create(GtkShellOptions options) {
  // Without a GPU the web view draws without compositing, yet GDK would still
  // probe GLX for its visuals in gtk_init and WebKit set up its DMA-BUF renderer,
  // both over Mesa's software GL (LLVM among it): some 100 ms before the window,
  // and more in the web view's own process, for nothing drawn with them. The web
  // view's processes take the variables from this one, and so do programs
  // started from it, which on such a machine then draw without GL too. A choice
  // already in the environment stands.
  if (!options.gpu_compositing) {
    g_setenv("GDK_GL", "disable", FALSE);
    g_setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", FALSE);
  }
  // Before any of WebKit's threads or processes exists.
  forgo_realtime_scheduling();
  // Fails, and gives null, when no display can be opened. The environment settings above have to
  // come first, since GDK reads them while starting.
  if (gtk_init_check(nullptr, nullptr) == FALSE) return nullptr;
  std::unique_ptr<GtkShell> shell(new GtkShell(std::move(options)));
  Native& native = *shell->native_;
  native.app = registered_application(shell->options_.application_id);
  if (shell->options_.geometry_file)
    shell->geometry_ = load_geometry(*shell->options_.geometry_file);

  const std::string data = (shell->options_.webview_data / "data").string();
  const std::string cache = (shell->options_.webview_data / "cache").string();
  WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
      "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr);
  native.context = webkit_web_context_new_with_website_data_manager(manager);
  // The context holds its own reference to the manager.
  g_object_unref(manager);
  // Read from the shell's copy, because `options` has been moved from by now.
  const char* scheme = shell->options_.scheme.c_str();
  // The callbacks keep the shell's plain address. It stays valid when the unique_ptr is returned,
  // since moving the pointer does not move the object.
  webkit_web_context_register_uri_scheme(native.context, scheme, on_scheme_request, shell.get(),
                                         nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(native.context);
  // Pages of the scheme count as a secure context, as https pages do; the next call lets the
  // scheme take part in cross-origin requests.
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);
  if (shell->options_.allow_automation) {
    webkit_web_context_set_automation_allowed(native.context, TRUE);
    g_signal_connect(native.context, "automation-started", G_CALLBACK(on_automation_started),
                     shell.get());
  }
  g_signal_connect(native.app, "command-line", G_CALLBACK(on_command_line), shell.get());
  g_signal_connect(native.app, "shutdown", G_CALLBACK(on_shutdown), shell.get());
  // GLib runs this callback from the main loop and not inside the signal handler, so it may call
  // into the application.
  g_unix_signal_add(SIGTERM, on_stop_signal, native.app);
  g_unix_signal_add(SIGINT, on_stop_signal, native.app);
  return shell;
}

// Windows go first, while the application and the web context their widgets use still exist.
GtkShell::~GtkShell() {
  windows_.clear();
  if (native_->context != nullptr) g_object_unref(native_->context);
  if (native_->app != nullptr) g_object_unref(native_->app);
}

// Everything is stored before the loop starts, because the first command line runs the setup from
// inside g_application_run. `events` and `hooks` are borrowed and must outlive the loop.
int GtkShell::run(int argc, char** argv, ShellCallbacks callbacks, RunEventHandler& events,
                  WebViewHooks& hooks) {
  callbacks_ = std::move(callbacks);
  events_ = &events;
  hooks_ = &hooks;
  arguments_.assign(argv, argv + argc);
  const int status = g_application_run(G_APPLICATION(native_->app), argc, argv);
  // From here on post() refuses jobs, since no loop is left to run them.
  running_ = false;
  const int requested = exit_status_.load();
  // A status given to exit() wins: exit(3) returns 3 whatever the loop reported. A negative value
  // stands for no request, and the loop's own status is used.
  return requested >= 0 ? requested : status;
}

// The result is a GtkWindow*, passed as void* so that callers need no GTK types; null when there
// is no such window.
void* GtkShell::native_window(std::string_view label) {
  auto* window = static_cast<Window*>(find_window(label));
  return window != nullptr ? window->native() : nullptr;
}

AppWindow* GtkShell::find_window(std::string_view label) {
  const auto found = windows_.find(label);
  return found == windows_.end() ? nullptr : found->second.get();
}

// A label already in use gives null and leaves the existing window alone. The new window enters
// the table after its constructor, so an event sent while it is being shown cannot find it by
// label yet.
AppWindow* GtkShell::create_window(const WindowOptions& options) {
  if (windows_.contains(options.label)) return nullptr;
  auto window = std::make_unique<Window>(*this, options);
  AppWindow* created = window.get();
  windows_.emplace(options.label, std::move(window));
  return created;
}

bool GtkShell::add_webview(std::string_view label, const WebViewOptions& options) {
  return ShellAccess::ensure_webview(*this, label, options) != nullptr;
}

// Windows that have no web view yet are skipped.
void GtkShell::reload_web_views() {
  for (const auto& [label, window] : windows_) {
    if (WebKitWebView* view = window->webview()) webkit_web_view_reload(view);
  }
}

// May be called from any thread. True means the job was queued, not that it has run; false means
// it was dropped because the loop is not running.
bool GtkShell::post(std::function<void()> job) {
  if (!running_.load()) return false;
  // The default priority is higher than an idle source usually has, so posted jobs do not wait
  // behind redraws.
  g_idle_add_full(G_PRIORITY_DEFAULT, run_posted, new PostedJob{this, std::move(job)}, drop_posted);
  return true;
}

void GtkShell::exit(int status) {
  // Stored before the quit is posted, so run() finds it once the loop has ended.
  exit_status_ = status;
  post([this] { g_application_quit(G_APPLICATION(native_->app)); });
}

void GtkShell::restart() {
  // This path does not pass through shutdown(), so the geometry is saved here, before exec_self
  // starts the program again with the arguments run() kept.
  ShellAccess::save_geometry(*this);
  exec_self(arguments_);
}

}  // namespace tavoro::desktop::platform
