// The program's entry: takes the start stamps, builds the generated context on a
// thread of its own, builds the window system and the app over it, and runs the
// event loop until the program ends.
#pragma once

#include <string_view>

namespace tavoro::desktop {

inline constexpr std::size_t kContextThreadStackBytes = 8'388'608;
inline constexpr std::string_view kHostBuildFailure =
    "Tavoro could not start. Check that your system webview is installed.";
inline constexpr std::string_view kContextFailure = "The generated context failed during creation.";
inline constexpr std::string_view kContextThreadFailure =
    "Tavoro could not start the thread that builds its generated context.";
inline constexpr int kContextExitStatus = 101;

// The command-line flag and environment variable that, together, let
// WebKitWebDriver drive the program. Tests set both; nothing else should.
inline constexpr std::string_view kAutomationFlag = "--automation";
inline constexpr std::string_view kAutomationVariable = "TAVORO_TEST_AUTOMATION";

// The process's exit status.
int run_app(int argc, char** argv);

}  // namespace tavoro::desktop
