// Test support: a fixture file of the repository read whole, and the Kenyan pack's
// bank layouts in the order the interface's readers data lists them.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

#include "core/json.hpp"
#include "core/testing/source_dir.hpp"

namespace tavoro::importers {

inline std::string repository_file(const std::string& path) {
  std::ifstream in(std::string(test_paths::source_dir()) + "/" + path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

inline core::Json kenyan_profiles() {
  const core::Json readers =
      core::parse_json(repository_file("apps/web/src/packs/statement-readers.json"));
  core::Json profiles = core::Json::array();
  for (const core::Json& id : readers["packs"]["ke"]) {
    for (const core::Json& profile : readers["profiles"]) {
      if (profile["id"] == id) profiles.push_back(profile);
    }
  }
  return profiles;
}

}  // namespace tavoro::importers
