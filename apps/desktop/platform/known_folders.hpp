// Where the program keeps its files, as the XDG base-directory rules place them:
// roaming data (the books, window geometry) under the data home, local data (the
// interface bundles, the web view's data) under the state home, and configuration
// under the config home, each in a folder named after the program.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "desktop/platform/environment.hpp"

namespace tavoro::desktop::platform {

inline constexpr std::string_view kApplicationFolderName = "tavoro";

struct KnownFolders {
  std::filesystem::path roaming_data;   // $XDG_DATA_HOME/tavoro
  std::filesystem::path local_data;     // $XDG_STATE_HOME/tavoro
  std::filesystem::path configuration;  // $XDG_CONFIG_HOME/tavoro

  bool operator==(const KnownFolders&) const = default;
};

// An XDG variable that is unset, empty or not absolute is ignored, as the rules
// say, for its default under $HOME. Nothing when a default is needed and HOME is
// unset, empty or relative. Only computes the paths; creates nothing.
std::optional<KnownFolders> known_folders(const EnvironmentLookup& environment);

}  // namespace tavoro::desktop::platform
