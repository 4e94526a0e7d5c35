// The XDG base directories of the program.
#include "desktop/platform/known_folders.hpp"

#include <string>

namespace tavoro::desktop::platform {
namespace {

// Treats an empty value like a missing one and turns down a relative path, which would otherwise
// depend on the working directory.
std::optional<std::filesystem::path> absolute_variable(const EnvironmentLookup& environment,
                                                       std::string_view name) {
  const std::optional<std::string> value = environment(name);
  if (!value || value->empty()) return std::nullopt;
  std::filesystem::path path(*value);
  if (!path.is_absolute()) return std::nullopt;
  return path;
}

std::optional<std::filesystem::path> base_folder(const EnvironmentLookup& environment,
                                                 std::string_view variable,
                                                 std::string_view default_below_home) {
  // HOME is looked up only after the variable itself gives nothing, so a usable XDG value needs no
  // HOME.
  if (auto set = absolute_variable(environment, variable)) return set;
  std::optional<std::filesystem::path> home = absolute_variable(environment, "HOME");
  if (!home) return std::nullopt;
  // `default_below_home` has to be relative, since `/` with an absolute right side would discard
  // the home. With HOME=/h, ".config" gives /h/.config.
  return *home / default_below_home;
}

}  // namespace

std::optional<KnownFolders> known_folders(const EnvironmentLookup& environment) {
  const auto data = base_folder(environment, "XDG_DATA_HOME", ".local/share");
  const auto state = base_folder(environment, "XDG_STATE_HOME", ".local/state");
  const auto config = base_folder(environment, "XDG_CONFIG_HOME", ".config");
  // All or nothing: with only XDG_DATA_HOME=/d set, the state folder has no base, so the data
  // folder found is dropped too.
  if (!data || !state || !config) return std::nullopt;
  return KnownFolders{*data / kApplicationFolderName, *state / kApplicationFolderName,
                      *config / kApplicationFolderName};
}

}  // namespace tavoro::desktop::platform
