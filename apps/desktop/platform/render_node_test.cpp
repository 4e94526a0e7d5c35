/*
 * Checks the render node search against temporary folders filled with named entries, and against a
 * folder that does not exist.
 */
#include "desktop/platform/render_node.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "desktop/platform/testing/temp_folder.hpp"

namespace tavoro::desktop::platform {
namespace {

TEST(HasRenderNode, OnlyARenderNodeCounts) {
  struct Case {
    std::vector<std::string> entries;
    bool expected;
  };
  const Case cases[] = {
      {{}, false},
      // A display controller alone draws nothing for the web view.
      {{"card0"}, false},
      {{"card0", "renderD128"}, true},
      {{"renderD129"}, true},
      {{"by-path"}, false},
  };
  for (const Case& c : cases) {
    testing::TempFolder folder;
    // Empty ordinary files are enough, because the search looks at the name and the access rights,
    // not at the kind of file.
    for (const std::string& entry : c.entries) folder.write(entry, "");
    EXPECT_EQ(has_render_node(folder.path()), c.expected) << ::testing::PrintToString(c.entries);
  }
}

TEST(HasRenderNode, AMissingFolderMeansNone) {
  testing::TempFolder folder;
  // The path is never created, so opening it fails and must count as no node.
  EXPECT_FALSE(has_render_node(folder / "dri"));
}

}  // namespace
}  // namespace tavoro::desktop::platform
