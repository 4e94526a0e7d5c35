// The country packs the interface ships (apps/web/src/packs), read from the
// source tree, and the set-up input onboarding builds from one.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "core/json.hpp"
#include "core/testing/source_dir.hpp"

namespace tavoro::db::test_support {

// Read with C's stdio: the WebAssembly build's libc++ has no <fstream>.
inline core::Json read_pack(std::string_view id) {
  const std::string path =
      std::string(test_paths::source_dir()) + "/apps/web/src/packs/" + std::string(id) + ".json";
  std::string text;
  if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
    std::fclose(file);
  }
  core::Json pack = core::parse_json(text);
  EXPECT_TRUE(pack.is_object()) << path;
  return pack;
}

// What onboarding sends to setupCompany for the chosen pack.
inline core::Json setup_input_of(const core::Json& pack,
                                 std::string_view start_date = "2024-01-01") {
  return {{"name", "Duka"},
          {"packId", pack["id"]},
          {"packVersion", pack["version"]},
          {"currency", pack["currency"]["code"]},
          {"fiscalYearStart", pack["fiscalYearStart"]},
          {"startDate", start_date},
          {"accounts", pack["chartOfAccounts"]},
          {"rules", pack["defaultRules"]}};
}

}  // namespace tavoro::db::test_support
