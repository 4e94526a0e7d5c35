// GtkFileChooserNative behind FileDialogs: the dialog runs on the main thread
// (GTK is single-threaded) and the calling job waits for its answer.
#include "desktop/platform/file_dialogs_gtk.hpp"

#include <gtk/gtk.h>

#include <memory>

#include "desktop/platform/main_thread.hpp"

namespace tavoro::desktop::platform {
namespace {

// Gives each filter to the chooser, which takes over the new filter's floating reference, so
// nothing is released here. An extension "png" becomes the pattern "*.png".
void add_filters(GtkFileChooser* chooser, const std::vector<FileFilter>& filters) {
  for (const FileFilter& filter : filters) {
    GtkFileFilter* gtk_filter = gtk_file_filter_new();
    gtk_file_filter_set_name(gtk_filter, filter.name.c_str());
    for (const std::string& extension : filter.extensions) {
      gtk_file_filter_add_pattern(gtk_filter, ("*." + extension).c_str());
    }
    gtk_file_chooser_add_filter(chooser, gtk_filter);
  }
}

// Must run on the main thread. gtk_native_dialog_run spins a nested main loop, so other events and
// posted jobs are still served while the dialog is open.
std::optional<std::filesystem::path> run_dialog(const FileDialogRequest& request, void* parent) {
  const bool save = request.mode == DialogMode::Save;
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
      save ? "Save" : "Open", static_cast<GtkWindow*>(parent),
      save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  add_filters(chooser, request.filters);
  if (save) {
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    if (request.suggested_name) {
      gtk_file_chooser_set_current_name(chooser, request.suggested_name->c_str());
    }
  }
  // Stays empty when the user cancels, and also when the choice has no local file name.
  std::optional<std::filesystem::path> chosen;
  if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
    if (char* name = gtk_file_chooser_get_filename(chooser)) {
      // The path copies the name before g_free releases GTK's string.
      chosen = std::filesystem::path(name);
      g_free(name);
    }
  }
  g_object_unref(dialog);
  return chosen;
}

class GtkFileDialogs final : public FileDialogs {
 public:
  GtkFileDialogs(WindowSystem& windows, std::function<void*()> parent)
      : windows_(windows), parent_(std::move(parent)) {}

  DialogAnswer choose(const FileDialogRequest& request) override {
    // The lambda borrows `request` and `this`, which holds because this call waits for the answer.
    // parent_ is asked inside the lambda, so it runs on the main thread; without it the dialog has
    // no parent.
    auto answer = run_on_main<std::optional<std::filesystem::path>>(
        windows_, [&] { return run_dialog(request, parent_ ? parent_() : nullptr); });
    // Two outcomes stay apart: no answer from run_on_main becomes an operation_canceled error,
    // while a dialog the user dismissed is a success holding an empty optional.
    if (!answer) return std::unexpected(std::make_error_code(std::errc::operation_canceled));
    return *answer;
  }

 private:
  WindowSystem& windows_;
  std::function<void*()> parent_;
};

}  // namespace

std::unique_ptr<FileDialogs> make_gtk_file_dialogs(WindowSystem& windows,
                                                   std::function<void*()> parent) {
  return std::make_unique<GtkFileDialogs>(windows, std::move(parent));
}

}  // namespace tavoro::desktop::platform
