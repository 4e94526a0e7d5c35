// Native open and save dialogs, as an interface: GTK's native file chooser
// (file_dialogs_gtk.hpp) shown on the main thread for the main window while the
// calling blocking job waits for its answer; tests use
// testing/scripted_file_dialogs.hpp.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace tavoro::desktop::platform {

// One entry of a dialog's file-type list: the name shown and the extensions it
// lists (without the dot).
struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;

  bool operator==(const FileFilter&) const = default;
};

enum class DialogMode : std::uint8_t { Open, Save };

struct FileDialogRequest {
  DialogMode mode = DialogMode::Open;
  std::vector<FileFilter> filters;
  // The file name proposed in a save dialog (an open dialog may ignore it).
  std::optional<std::string> suggested_name;

  bool operator==(const FileDialogRequest&) const = default;
};

// The chosen path, nothing when the user cancelled, or why no dialog was shown.
using DialogAnswer = std::expected<std::optional<std::filesystem::path>, std::error_code>;

class FileDialogs {
 public:
  virtual ~FileDialogs() = default;
  // Blocks until the user answers. An open dialog chooses one existing file; a
  // save dialog may name a file that does not exist yet.
  virtual DialogAnswer choose(const FileDialogRequest& request) = 0;
};

}  // namespace tavoro::desktop::platform
