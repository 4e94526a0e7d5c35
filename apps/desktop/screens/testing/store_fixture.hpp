// Test fixture of the bundle store: a local data folder of its own, a manual clock
// and manual background jobs, embedded assets in a map, a maker's key made at test
// time, and helpers that put signed bundles and state into the store as earlier
// runs would have left them. Each `run_program` is one program run.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "desktop/platform/testing/manual_clock.hpp"
#include "desktop/platform/testing/temp_folder.hpp"
#include "desktop/screens/screens.hpp"
#include "desktop/screens/testing/manual_jobs.hpp"
#include "desktop/screens/testing/store_doubles.hpp"
#include "fakes/bundle_service_fake.hpp"
#include "fakes/minisign_key.hpp"

namespace tavoro::desktop::screens::testing {

inline constexpr std::chrono::milliseconds kWatchdogDelay = kTrialWindow;
inline constexpr std::chrono::milliseconds kStartSweep = kStartSweepDelay;
inline constexpr std::chrono::milliseconds kSweepNow{0};

inline const fakes::MinisignKey& maker_key() {
  static const fakes::MinisignKey key = fakes::MinisignKey::generate();
  return key;
}

// Three files per version: one of its own, one shared by every version and with
// the embedded assets, and the page.
inline fakes::BundleContents files_of(const std::string& version) {
  return {{"index.html", "index of " + version}, {"app.js", "shared"}, {"v.js", "only " + version}};
}

class StoreFixture : public ::testing::Test {
 public:
  // One program run over the same folder: a fresh Screens, given the embedded
  // assets and started.
  Screens& run_program() {
    screens.reset();
    jobs = std::make_shared<ManualJobs>();
    screens = std::make_shared<Screens>(ScreensSetup{
        .built_in_version = built_in, .settings = settings, .clock = clock, .jobs = jobs});
    screens->set_embedded_assets(embedded);
    screens->start_bundle_store(app);
    return *screens;
  }

  std::filesystem::path store() const { return local.path() / "screens"; }

  // The bundle's envelope and objects, as a finished check stores them.
  fakes::SignedBundle store_bundle(const std::string& version, const fakes::BundleContents& files,
                                   const std::string& file_version = {}) {
    fakes::SignedBundle bundle = fakes::make_signed_bundle(maker_key(), version, files);
    std::filesystem::create_directories(store() / "bundles");
    std::filesystem::create_directories(store() / "objects");
    write(store() / "bundles" / ((file_version.empty() ? version : file_version) + ".json"),
          bundle.envelope);
    for (const auto& [sha, bytes] : bundle.objects) write(store() / "objects" / sha, bytes);
    return bundle;
  }
  fakes::SignedBundle store_bundle(const std::string& version) {
    return store_bundle(version, files_of(version));
  }

  void write_state(const Disk& disk) {
    std::filesystem::create_directories(store());
    write(store() / "state.json", write_disk(disk));
  }
  std::string state_text() const { return read(store() / "state.json"); }
  Disk state_on_disk() const { return read_disk(state_text()); }

  // The served answer for a path, "<none>" for none.
  std::string asset(const std::string& path) {
    return screens->read_bundle_asset(path).value_or("<none>");
  }
  std::string served() const {
    const auto version = screens->served_version();
    return version ? version_text(*version) : "embedded";
  }

  std::vector<std::string> names_in(const std::string& folder) const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(store() / folder)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  static std::vector<std::string> object_names(const std::vector<std::string>& versions) {
    std::vector<std::string> names;
    for (const auto& version : versions) {
      for (const auto& [path, content] : files_of(version)) {
        names.push_back(fakes::sha256_hex_of(content));
      }
    }
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
  }

  static void write(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
  }
  static std::string read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  platform::testing::TempFolder local;
  platform::testing::ManualClock clock;
  Version built_in = *parse_version("0.3.0");
  ScreensSettings settings{"https://downloads.invalid/screens", maker_key().public_key_setting(),
                           ""};
  std::shared_ptr<MapAssets> embedded = std::make_shared<MapAssets>(
      std::map<std::string, std::string>{{"/index.html", "embedded index"}, {"/app.js", "shared"}});
  std::shared_ptr<FakeApplication> app = std::make_shared<FakeApplication>(local.path());
  std::shared_ptr<ManualJobs> jobs;
  std::shared_ptr<Screens> screens;
};

}  // namespace tavoro::desktop::screens::testing
