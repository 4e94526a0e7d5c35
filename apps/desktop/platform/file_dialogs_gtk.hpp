// GTK's native file chooser behind the file-dialog interface: shown for window
// "main" on the main thread while the calling blocking job waits.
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

#include "desktop/platform/file_dialogs.hpp"

namespace tavoro::desktop::platform {

class WindowSystem;

// `parent` answers the native window (a GtkWindow*) the dialog belongs to, or
// null; it is called on the main thread.
std::unique_ptr<FileDialogs> make_gtk_file_dialogs(WindowSystem& windows,
                                                   std::function<void*()> parent);

}  // namespace tavoro::desktop::platform
