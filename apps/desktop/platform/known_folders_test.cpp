/*
 * Feeds `known_folders` scripted environments and compares the whole result, so neither the real
 * environment nor the disk plays a part. Each case pairs a map of variables with the folders
 * expected, or with nothing. `table` turns the map into the lookup that the code under test calls.
 */
#include "desktop/platform/known_folders.hpp"

#include <gtest/gtest.h>

#include <map>

namespace tavoro::desktop::platform {
namespace {

// The lookup owns its map, so it stays usable after the argument is gone.
EnvironmentLookup table(std::map<std::string, std::string> variables) {
  return [variables = std::move(variables)](std::string_view name) -> std::optional<std::string> {
    auto found = variables.find(std::string(name));
    // A missing name answers nothing while a name mapped to "" answers an empty string, which lets
    // the cases tell unset from empty.
    if (found == variables.end()) return std::nullopt;
    return found->second;
  };
}

TEST(KnownFolders, XdgVariablesWinAndDefaultsSitUnderHome) {
  struct Case {
    std::map<std::string, std::string> variables;
    std::optional<KnownFolders> expected;
  };
  // In the last case the data folder resolves to /d, yet state and config still fall back on the
  // relative HOME, so the whole answer is nothing.
  const Case cases[] = {
      {{{"HOME", "/home/wanjiru"}},
       KnownFolders{"/home/wanjiru/.local/share/tavoro", "/home/wanjiru/.local/state/tavoro",
                    "/home/wanjiru/.config/tavoro"}},
      {{{"HOME", "/home/wanjiru"},
        {"XDG_DATA_HOME", "/data"},
        {"XDG_STATE_HOME", "/state"},
        {"XDG_CONFIG_HOME", "/config"}},
       KnownFolders{"/data/tavoro", "/state/tavoro", "/config/tavoro"}},
      // Empty and relative values are ignored for the default.
      {{{"HOME", "/h"}, {"XDG_DATA_HOME", ""}, {"XDG_STATE_HOME", "state"}},
       KnownFolders{"/h/.local/share/tavoro", "/h/.local/state/tavoro", "/h/.config/tavoro"}},
      // Every folder given: HOME is not needed.
      {{{"XDG_DATA_HOME", "/d"}, {"XDG_STATE_HOME", "/s"}, {"XDG_CONFIG_HOME", "/c"}},
       KnownFolders{"/d/tavoro", "/s/tavoro", "/c/tavoro"}},
      {{}, std::nullopt},
      {{{"HOME", ""}}, std::nullopt},
      {{{"HOME", "relative/home"}, {"XDG_DATA_HOME", "/d"}}, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(known_folders(table(c.variables)), c.expected);
  }
}

}  // namespace
}  // namespace tavoro::desktop::platform
