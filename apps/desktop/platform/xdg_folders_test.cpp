/*
 * Checks how each folder is chosen between its XDG variable and the default under HOME. The table
 * helper stands in for the process environment, so the tests neither read nor change real
 * variables. Results are compared as paths, and no folder needs to exist.
 */
#include "desktop/platform/xdg_folders.hpp"

#include <gtest/gtest.h>

#include <map>

namespace tavoro::desktop::platform {
namespace {

EnvironmentReader table(std::map<std::string, std::string, std::less<>> values) {
  // The reader owns its map, so it stays valid after the temporary passed to table is gone.
  return [values = std::move(values)](std::string_view name) -> std::optional<std::string> {
    const auto found = values.find(name);
    if (found == values.end()) return std::nullopt;
    return found->second;
  };
}

TEST(XdgFolders, VariablesWinAndDefaultsFollowHome) {
  EXPECT_EQ(xdg_folders(table({{"HOME", "/home/a"}})),
            (XdgFolders{"/home/a/.local/share/tavoro", "/home/a/.local/state/tavoro",
                        "/home/a/.config/tavoro"}));
  EXPECT_EQ(xdg_folders(table({{"HOME", "/home/a"},
                               {"XDG_DATA_HOME", "/d"},
                               {"XDG_STATE_HOME", "/s"},
                               {"XDG_CONFIG_HOME", "/c"}})),
            (XdgFolders{"/d/tavoro", "/s/tavoro", "/c/tavoro"}));
}

TEST(XdgFolders, EmptyOrRelativeVariablesAreIgnored) {
  // The empty XDG_CONFIG_HOME falls back although it is set.
  EXPECT_EQ(xdg_folders(table({{"HOME", "/h"}, {"XDG_CONFIG_HOME", ""}, {"XDG_DATA_HOME", "rel"}}))
                ->configuration,
            "/h/.config/tavoro");
  EXPECT_EQ(xdg_folders(table({{"HOME", "/h"}, {"XDG_DATA_HOME", "rel"}}))->roaming_data,
            "/h/.local/share/tavoro");
  EXPECT_FALSE(xdg_folders(table({})));
  EXPECT_FALSE(xdg_folders(table({{"HOME", "relative"}})));
  // HOME is absent here, yet the call succeeds because no default is needed.
  EXPECT_TRUE(xdg_folders(
      table({{"XDG_DATA_HOME", "/d"}, {"XDG_STATE_HOME", "/s"}, {"XDG_CONFIG_HOME", "/c"}})));
}

}  // namespace
}  // namespace tavoro::desktop::platform
