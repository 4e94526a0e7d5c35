// The XDG base directories of the program.
#include "desktop/platform/xdg_folders.hpp"

#include <cstdlib>

namespace tavoro::desktop::platform {
namespace {

std::optional<std::filesystem::path> absolute(const std::optional<std::string>& value) {
  if (!value || value->empty()) return std::nullopt;
  std::filesystem::path path(*value);
  // A relative value counts as unset, since it would depend on the current directory; base then
  // goes on to the default.
  if (!path.is_absolute()) return std::nullopt;
  return path;
}

std::optional<std::filesystem::path> base(const EnvironmentReader& environment,
                                          std::string_view variable,
                                          const std::optional<std::filesystem::path>& home,
                                          std::string_view fallback) {
  // A usable variable wins without looking at home, so HOME matters only for a variable that needs
  // its default.
  if (auto set = absolute(environment(variable))) return *set / kProgramFolderName;
  if (!home) return std::nullopt;
  return *home / fallback / kProgramFolderName;
}

}  // namespace

EnvironmentReader process_environment_reader() {
  return [](std::string_view name) -> std::optional<std::string> {
    // A string_view need not end in a null character, which getenv requires, hence the copy. The
    // result is copied too, because a later change to the environment may overwrite getenv's
    // buffer.
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  };
}

std::optional<XdgFolders> xdg_folders(const EnvironmentReader& environment) {
  const auto home = absolute(environment("HOME"));
  auto data = base(environment, "XDG_DATA_HOME", home, ".local/share");
  auto state = base(environment, "XDG_STATE_HOME", home, ".local/state");
  auto config = base(environment, "XDG_CONFIG_HOME", home, ".config");
  // All three or nothing: with only XDG_DATA_HOME set and no HOME, the data path alone is not
  // returned.
  if (!data || !state || !config) return std::nullopt;
  return XdgFolders{*data, *state, *config};
}

}  // namespace tavoro::desktop::platform
