// Every action the engine's sources declare is one the program registered, so
// the walk of the registry in audit_classes_test leaves no declaring file out.
// Read from the source tree, so not among the WebAssembly tests.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "core/testing/source_dir.hpp"
#include "db/base/audit_action.hpp"

namespace tavoro::db {
namespace {

std::string file_text(const std::filesystem::path& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The action names the engine's sources declare, read from the sources
// themselves: every quoted name with a dot in the braces of an AuditAction
// declaration (member keys have none), and a name given by a constant, as the
// sources define it (`kName = "..."`).
std::set<std::string> names_in_sources() {
  const std::filesystem::path root = std::filesystem::path(test_paths::source_dir()) / "engine";
  std::vector<std::string> texts;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    const std::string path = entry.path().string();
    const bool source = path.ends_with(".cpp") || path.ends_with(".hpp");
    if (!source || path.ends_with("_test.cpp") || path.find("/testing/") != std::string::npos) {
      continue;
    }
    texts.push_back(file_text(entry.path()));
  }
  std::set<std::string> names;
  const std::regex declaration(R"re(\bAuditAction (\w+)(\[\])?( = )?\{)re");
  const std::regex quoted(R"re("([a-z_]+(?:\.[a-z_]+)+)")re");
  const std::regex first_constant(R"re(^\s*(k\w+),)re");
  // The text of the constant's `= "..."`, wherever the sources define it.
  const auto constant_text = [&](const std::string& constant) -> std::optional<std::string> {
    const std::string defined = constant + " = \"";
    for (const std::string& text : texts) {
      const std::size_t at = text.find(defined);
      if (at == std::string::npos) continue;
      const std::size_t from = at + defined.size();
      return text.substr(from, text.find('"', from) - from);
    }
    return std::nullopt;
  };
  for (const std::string& text : texts) {
    if (text.find("AuditAction") == std::string::npos) continue;
    for (std::sregex_iterator it(text.begin(), text.end(), declaration), end; it != end; ++it) {
      const std::size_t open = static_cast<std::size_t>(it->position() + it->length());
      std::size_t close = open;
      for (int depth = 1; close < text.size() && depth > 0; ++close) {
        depth += text[close] == '{' ? 1 : text[close] == '}' ? -1 : 0;
      }
      const std::string braces = text.substr(open, close - open);
      for (std::sregex_iterator q(braces.begin(), braces.end(), quoted), qend; q != qend; ++q) {
        names.insert((*q)[1]);
      }
      std::smatch named;
      if (!std::regex_search(braces, named, first_constant)) continue;
      const std::optional<std::string> given = constant_text(named[1]);
      EXPECT_TRUE(given) << named[1];
      if (given) names.insert(*given);
    }
  }
  return names;
}

// What the sources declare is what the program registered: no declaring file
// is left out of the walk above.
TEST(AuditDeclarations, EveryActionTheSourcesDeclareIsRegistered) {
  std::set<std::string> registered;
  for (const AuditAction* action : declared_audit_actions()) {
    registered.insert(std::string(action->name()));
  }
  const std::set<std::string> declared_in_sources = names_in_sources();
  EXPECT_GT(declared_in_sources.size(), 200u);
  for (const std::string& name : declared_in_sources) {
    EXPECT_TRUE(registered.contains(name)) << name;
  }
}

}  // namespace
}  // namespace tavoro::db
