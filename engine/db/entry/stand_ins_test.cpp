// The inventory of stand-ins: each source that answers for a subsystem not
// built yet says so on its first line ("// Stand-in:"), and this list names
// every one. The issue that builds a subsystem replaces its stand-in and takes
// it off the list; a new stand-in is added here, so none is forgotten.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "core/testing/source_dir.hpp"

namespace {

const std::set<std::string> kStandIns = {};

TEST(StandIns, TheInventoryNamesEveryStandInOfTheEngine) {
  const std::filesystem::path root =
      std::filesystem::path(tavoro::test_paths::source_dir()) / "engine" / "db";
  std::set<std::string> found;
  for (const auto& file : std::filesystem::recursive_directory_iterator(root)) {
    if (file.path().extension() != ".cpp") continue;
    std::ifstream in(file.path());
    std::string first_line;
    std::getline(in, first_line);
    if (first_line.starts_with("// Stand-in:")) {
      found.insert(std::filesystem::relative(file.path(), root).generic_string());
    }
  }
  EXPECT_EQ(found, kStandIns);
}

}  // namespace
