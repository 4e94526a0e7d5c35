// The job that opens the web view in window "main": prepares the web view's
// data folder, then has the main thread create the view over the window's whole
// client area in the theme's background colour, recording the two timings.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "desktop/platform/window_system.hpp"
#include "desktop/startup/startup.hpp"

namespace tavoro::desktop {

inline constexpr std::string_view kWebviewFolderName = "webview";
inline constexpr std::string_view kWebviewFailure =
    "Tavoro could not open its webview. Check that your system webview is installed.";

// Runs on the blocking pool. False when any step fails: the local data folder
// is unknown or cannot hold the "webview" folder, a timing cannot be recorded,
// window "main" is gone, or the view cannot be created.
bool open_main_webview(platform::WindowSystem& windows, startup::Startup& startup,
                       const std::optional<std::filesystem::path>& local_data);

}  // namespace tavoro::desktop
