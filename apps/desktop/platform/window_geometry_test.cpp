/*
 * Exercises the geometry table both through a real file and straight from JSON text. The file test
 * saves, loads and compares whole tables in a folder under the system's temporary directory. The
 * text test mixes sound and unsound entries to show that each is judged alone.
 */
#include "desktop/platform/window_geometry.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace tavoro::desktop::platform {
namespace {

TEST(WindowGeometry, RoundTripsThroughTheFile) {
  const auto folder = std::filesystem::temp_directory_path() / "tavoro-geometry-test";
  // Clears what an interrupted earlier run may have left, which would upset the file count below.
  std::filesystem::remove_all(folder);
  const auto file = folder / "config" / kWindowStateFileName;
  // Covers a negative coordinate, a maximised window and a window without a position.
  const GeometryTable table{{"main", {1300, 800, std::pair{-20, 40}, true}},
                            {"other", {700, 500, std::nullopt, false}}};
  ASSERT_TRUE(save_geometry(file, table));
  EXPECT_EQ(load_geometry(file), table);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(file.parent_path()), {}), 1)
      << "no temporary file is left";
  std::filesystem::remove_all(folder);
  EXPECT_TRUE(load_geometry(file).empty());
}

TEST(WindowGeometry, UnsoundEntriesAreIgnored) {
  const GeometryTable table = parse_geometry(R"({
    "main": {"width": 900, "height": 600, "x": 10, "y": 20, "maximized": false},
    "zero": {"width": 0, "height": 600, "maximized": false},
    "huge": {"width": 900, "height": 100001, "maximized": false},
    "text": {"width": "900", "height": 600, "maximized": false},
    "flag": {"width": 900, "height": 600},
    "half": {"width": 900, "height": 600, "x": 5, "maximized": true}
  })");
  // Only "main" and "half" survive; a height of 100001 is one past the limit.
  ASSERT_EQ(table.size(), 2U);
  EXPECT_EQ(table.at("main"), (WindowGeometry{900, 600, std::pair{10, 20}, false}));
  EXPECT_EQ(table.at("half").position, std::nullopt);
  EXPECT_TRUE(parse_geometry("not json").empty());
  EXPECT_TRUE(parse_geometry("[]").empty());
}

}  // namespace
}  // namespace tavoro::desktop::platform
