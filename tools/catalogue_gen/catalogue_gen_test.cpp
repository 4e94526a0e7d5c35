// The committed catalogue module must equal what the registry gives today, row
// for row; a failure names the first row that differs and how to regenerate.
#include "catalogue_gen.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace tavoro::tools {
namespace {

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string regenerate_hint() {
  return std::string("Regenerate it with: ") + TAVORO_CATALOGUE_GEN + " --out " +
         TAVORO_SOURCE_DIR + "/" + std::string(kCatalogueModulePath) +
         " (or cmake --build <build dir> --target tavoro_catalogue)";
}

TEST(CatalogueGen, CommittedModuleMatchesTheRegistry) {
  const std::string path = std::string(TAVORO_SOURCE_DIR) + "/" + std::string(kCatalogueModulePath);
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in) << path << " is missing. " << regenerate_hint();
  std::ostringstream committed;
  committed << in.rdbuf();

  const std::vector<std::string> expected = lines_of(catalogue_source());
  const std::vector<std::string> actual = lines_of(committed.str());
  for (std::size_t row = 0; row < std::min(expected.size(), actual.size()); ++row) {
    ASSERT_EQ(actual[row], expected[row])
        << path << " differs from the registry at line " << row + 1 << ". " << regenerate_hint();
  }
  ASSERT_EQ(actual.size(), expected.size())
      << path << " has " << actual.size() << " lines, the registry gives " << expected.size()
      << ". " << regenerate_hint();
}

TEST(CatalogueGen, WritesOneRowPerMethodAndTheEngineLists) {
  const std::string source = catalogue_source();
  const auto count = [&](std::string_view needle) {
    std::size_t found = 0;
    for (std::size_t at = source.find(needle); at != std::string::npos;
         at = source.find(needle, at + 1)) {
      ++found;
    }
    return found;
  };
  EXPECT_EQ(count("{ kind: \"Read\""), 413U);
  EXPECT_EQ(count("{ kind: \"Write\""), 340U);
  EXPECT_EQ(count("{ kind: \"Admin\""), 23U);
  EXPECT_EQ(count("{ kind: \"LocalOnly\""), 10U);
  EXPECT_NE(source.find("  \"HR and payroll\": [\"hr.view\", \"hr.edit\""), std::string::npos);
  EXPECT_NE(source.find("  \"etims.sign\": \"Run the linked eTIMS station\",\n"),
            std::string::npos);
}

}  // namespace
}  // namespace tavoro::tools
