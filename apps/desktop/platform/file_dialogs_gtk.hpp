// Native open and save dialogs. The interface block below has the shape the
// file commands use; the implementation shows GTK's native file chooser for
// window "main" on the main thread while the calling blocking job waits.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace tavoro::desktop::platform {

class WindowSystem;

// ---- interface ---------------------------------------------------------------

// One entry of a dialog's file-type list: the name shown and its extensions
// (without the dot).
struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;

  bool operator==(const FileFilter&) const = default;
};

enum class DialogMode : std::uint8_t { Open, Save };

struct FileDialogRequest {
  DialogMode mode = DialogMode::Open;
  std::vector<FileFilter> filters;
  std::optional<std::string> suggested_name;  // proposed by a save dialog

  bool operator==(const FileDialogRequest&) const = default;
};

// The chosen path, nothing when the user cancelled, or why no dialog was shown.
using DialogAnswer = std::expected<std::optional<std::filesystem::path>, std::error_code>;

class FileDialogs {
 public:
  virtual ~FileDialogs() = default;
  // Blocks until the user answers; never call it on the main thread.
  virtual DialogAnswer choose(const FileDialogRequest& request) = 0;
};

// ---- GTK ---------------------------------------------------------------------

// `parent` answers the native window (a GtkWindow*) the dialog belongs to, or
// null; it is called on the main thread.
std::unique_ptr<FileDialogs> make_gtk_file_dialogs(WindowSystem& windows,
                                                   std::function<void*()> parent);

}  // namespace tavoro::desktop::platform
