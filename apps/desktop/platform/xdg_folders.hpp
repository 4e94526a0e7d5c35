// Where the program keeps its files, by the XDG base-directory rules: roaming
// data (books, window geometry) under the data home, local data (interface
// bundles, the web view's data) under the state home, configuration under the
// config home, each in a folder named after the program.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tavoro::desktop::platform {

inline constexpr std::string_view kProgramFolderName = "tavoro";

struct XdgFolders {
  std::filesystem::path roaming_data;   // $XDG_DATA_HOME/tavoro
  std::filesystem::path local_data;     // $XDG_STATE_HOME/tavoro
  std::filesystem::path configuration;  // $XDG_CONFIG_HOME/tavoro

  bool operator==(const XdgFolders&) const = default;
};

// A variable's value, nothing when it is not set.
using EnvironmentReader = std::function<std::optional<std::string>(std::string_view name)>;

EnvironmentReader process_environment_reader();

// An XDG variable that is unset, empty or relative falls back to its default
// under $HOME; nothing when that default is needed and HOME is unset or
// relative. Computes paths only.
std::optional<XdgFolders> xdg_folders(const EnvironmentReader& environment);

}  // namespace tavoro::desktop::platform
