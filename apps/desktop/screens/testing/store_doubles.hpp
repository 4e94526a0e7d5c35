// Test doubles around the bundle store: embedded assets held in a map (with a
// count of look-ups and fixed policy hashes), and a running application with a
// local data folder and a count of web-view reloads.
#pragma once

#include <atomic>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "desktop/lib/asset_provider.hpp"
#include "desktop/screens/screens.hpp"

namespace tavoro::desktop::screens::testing {

class MapAssets final : public AssetProvider {
 public:
  // Paths with their leading slash.
  explicit MapAssets(std::map<std::string, std::string> files) : files_(std::move(files)) {}

  std::optional<std::string> lookup(std::string_view path) const override {
    ++lookups_;
    const auto found = files_.find(std::string(path));
    if (found == files_.end()) return std::nullopt;
    return found->second;
  }
  std::vector<std::pair<std::string, std::string>> listing() const override {
    return {files_.begin(), files_.end()};
  }
  std::vector<std::string> csp_hashes(std::string_view html_path) const override {
    return {"'sha256-embedded-" + std::string(html_path) + "'"};
  }

  int lookups() const { return lookups_; }

 private:
  std::map<std::string, std::string> files_;
  mutable std::atomic<int> lookups_{0};
};

class FakeApplication final : public RunningApplication {
 public:
  explicit FakeApplication(std::optional<std::filesystem::path> local) : local_(std::move(local)) {}

  std::optional<std::filesystem::path> local_data_folder() const override { return local_; }
  void reload_web_views() override { ++reloads_; }

  int reloads() const { return reloads_; }

 private:
  std::optional<std::filesystem::path> local_;
  std::atomic<int> reloads_{0};
};

}  // namespace tavoro::desktop::screens::testing
