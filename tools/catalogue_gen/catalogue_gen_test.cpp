// The committed catalogue module must equal what the registry gives today, row
// for row; a failure names the first row that differs and how to regenerate.
#include "catalogue_gen.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/testing/source_dir.hpp"

// The generator program as the build made it (tavoro_test_path in cmake/TavoroTargets.cmake).
namespace tavoro::test_paths {
const char* catalogue_gen();
}  // namespace tavoro::test_paths

namespace tavoro::tools {
namespace {

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string regenerate_hint() {
  return std::string("Regenerate it with: ") + tavoro::test_paths::catalogue_gen() + " --out " +
         test_paths::source_dir() + "/" + std::string(kCatalogueModulePath) +
         " (or cmake --build <build dir> --target tavoro_catalogue)";
}

TEST(CatalogueGen, CommittedModuleMatchesTheRegistry) {
  const std::string path =
      std::string(test_paths::source_dir()) + "/" + std::string(kCatalogueModulePath);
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

std::size_t count_of(const std::string& source, std::string_view needle) {
  std::size_t found = 0;
  for (std::size_t at = source.find(needle); at != std::string::npos;
       at = source.find(needle, at + 1)) {
    ++found;
  }
  return found;
}

TEST(CatalogueGen, WritesOneRowPerMethodAndTheEngineLists) {
  const std::string source = catalogue_source();
  const auto count = [&](std::string_view needle) { return count_of(source, needle); };
  EXPECT_EQ(count("{ kind: \"Read\""), 419U);
  EXPECT_EQ(count("{ kind: \"Write\""), 347U);
  EXPECT_EQ(count("{ kind: \"Admin\""), 23U);
  EXPECT_EQ(count("{ kind: \"LocalOnly\""), 10U);
  EXPECT_NE(source.find("  \"HR and payroll\": [\"hr.view\", \"hr.edit\""), std::string::npos);
  EXPECT_NE(source.find("  \"etims.sign\": \"Run the linked eTIMS station\",\n"),
            std::string::npos);
}

// Served: a body bound by a domain, or one of the books host's own methods,
// which have no engine body; every other registry row answers "Unknown database
// request" and is written as not served.
TEST(CatalogueGen, MarksWhetherAnythingServesEachMethod) {
  const std::string source = catalogue_source();
  const auto served_of = [&](std::string_view method) -> std::string {
    const std::string row = "  \"" + std::string(method) + "\": {";
    const std::size_t at = source.find(row);
    if (at == std::string::npos) return "missing";
    const std::size_t flag = source.find("served: ", at);
    return source.substr(flag + 8, source.find(' ', flag + 8) - flag - 8);
  };
  struct Case {
    std::string_view method;
    std::string_view served;
  };
  for (const Case& c :
       {Case{"company", "true"}, Case{"batch", "true"}, Case{"status", "true"},
        Case{"exportDatabase", "true"}, Case{"importDatabase", "true"},
        Case{"addAttachment", "true"}, Case{"getAttachment", "true"}, Case{"posCheckout", "true"},
        Case{"listRequests", "true"}, Case{"aiFind", "true"}, Case{"wfUndoRun", "false"},
        Case{"myGoals", "true"}}) {
    EXPECT_EQ(served_of(c.method), c.served) << c.method;
  }
  EXPECT_EQ(count_of(source, ", served: true },") + count_of(source, ", served: false },"), 799U);
}

}  // namespace
}  // namespace tavoro::tools
