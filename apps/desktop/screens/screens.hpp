// Screens: the interface bundle store. It downloads signed bundles newer than the
// program's own interface into the "screens" folder of the local data folder
// (content-addressed objects and one envelope per version), puts a new bundle on
// trial for at most two program runs and 120 seconds of service, keeps it once the
// interface confirms it, and otherwise condemns it and falls back to the last
// confirmed bundle or the embedded interface. BundleAssets (bundle_assets.hpp)
// serves the web view from it.
//
// Locks: the store lock (held for a whole check or sweep, network included)
// before the state lock (the Disk record); the read-write lock of the served
// bundle is never held with either. A leaf lock guards the values set once.
#pragma once

#include <chrono>
#include <cstddef>
#include <expected>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "desktop/lib/asset_provider.hpp"
#include "desktop/platform/clock.hpp"
#include "desktop/platform/http_client.hpp"
#include "desktop/screens/background_jobs.hpp"
#include "desktop/screens/bundle_manifest.hpp"
#include "desktop/screens/disk_state.hpp"
#include "desktop/screens/version.hpp"

namespace tavoro::desktop::screens {

inline constexpr std::string_view kStoreFolderName = "screens";
inline constexpr std::string_view kStateFileName = "state.json";
inline constexpr std::string_view kBundlesFolderName = "bundles";
inline constexpr std::string_view kObjectsFolderName = "objects";
inline constexpr std::string_view kUserAgent = "Tavoro";

inline constexpr std::size_t kMaxEnvelopeBytes = 1'048'576;
inline constexpr std::size_t kMaxStateFileBytes = 1'048'576;
inline constexpr std::uint8_t kMaxTrialLaunches = 2;
inline constexpr auto kCheckInterval = std::chrono::seconds(900);
inline constexpr auto kTrialWindow = std::chrono::seconds(120);
inline constexpr auto kStartSweepDelay = std::chrono::seconds(30);
inline constexpr auto kConnectTimeout = std::chrono::seconds(10);
inline constexpr auto kRequestTimeout = std::chrono::seconds(120);

// Settings of the build's configuration; nothing here has a value built in.
struct ScreensSettings {
  // The HTTPS base address of the bundles on the download service; its path ends
  // in "screens". Requests go to "<base>/api-1/latest.json" and
  // "<base>/objects/<sha256>".
  std::string bundle_base_url;
  // The maker's minisign public key: base64 of the two-line public-key file (the
  // same key the program-update configuration names).
  std::string bundle_public_key;
  // Tests only: the authority the download service's certificate comes from.
  std::string test_ca_file;
};

// What the store needs of the running application.
class RunningApplication {
 public:
  virtual ~RunningApplication() = default;
  // The application's local data folder ($XDG_STATE_HOME/tavoro); nothing when
  // it cannot be resolved.
  virtual std::optional<std::filesystem::path> local_data_folder() const = 0;
  // Asks every web view of the program to reload its page; results are ignored.
  // Called from any thread (the watchdog's own, an asset request's), so it hands
  // the work to the main thread rather than touching windows itself.
  virtual void reload_web_views() = 0;
};

struct ScreensSetup {
  Version built_in_version{};  // the package version: that of the embedded interface
  ScreensSettings settings{};
  const platform::Clock& clock = platform::system_clock();
  std::shared_ptr<BackgroundJobs> jobs = make_thread_jobs();  // watchdog and sweeps
};

// Why a check failed; the host command answers every one alike.
enum class CheckFault : std::uint8_t {
  Download,    // the manifest could not be fetched
  Envelope,    // it is not a valid, correctly signed bundle
  NoEmbedded,  // the embedded assets were never handed over
  NoStore,     // the store has no folder
  Object,      // an object could not be fetched or does not match its entry
  Write,       // an object, the envelope or the state could not be written
};

using CheckResult = std::expected<std::optional<std::string>, CheckFault>;

class Screens {
 public:
  explicit Screens(ScreensSetup setup);
  // Drops a waiting watchdog or sweep and waits for a running one.
  ~Screens();
  Screens(const Screens&) = delete;
  Screens& operator=(const Screens&) = delete;

  // Set once, right after creation; later calls change nothing.
  void set_embedded_assets(std::shared_ptr<const AssetProvider> embedded);

  // The start-up hook, called once before any asset is asked for: creates the
  // store's folders, promotes a pending bundle to trial, chooses what to serve,
  // and starts the trial watchdog and the first sweep. Every failure is absorbed;
  // without a folder the embedded interface is served for the whole run.
  void start_bundle_store(std::shared_ptr<RunningApplication> app);

  // The asset-provider operations (paths with their leading slash).
  std::optional<std::string> read_bundle_asset(std::string_view path);
  std::vector<std::pair<std::string, std::string>> list_assets() const;
  std::vector<std::string> csp_hashes(std::string_view html_path) const;

  // The store operations behind the host commands; each blocks (disk, network).
  // A version text when a bundle is pending, nothing when there is nothing new
  // or the last network check was less than 900 seconds ago.
  CheckResult check_for_bundle();
  // True when a pending bundle went on trial and is now served.
  bool apply_pending_bundle();
  // The trial becomes the confirmed bundle; the files it no longer needs are swept.
  void confirm_trial();
  // True when a trial was ended and the fallback is now served.
  bool fail_trial();
  // Deletes the files that no kept bundle (current, pending, trial) uses.
  void sweep_store();

  // Copies, for the host and for tests.
  Disk disk() const;
  // The version of the bundle served; nothing while the embedded interface is.
  std::optional<Version> served_version() const;
  const Version& built_in_version() const { return built_in_; }
  // "<local data>/screens" once the start-up hook has made it.
  std::optional<std::filesystem::path> store_folder() const;

 private:
  std::optional<std::filesystem::path> store_path(
      std::initializer_list<std::string_view> parts) const;
  std::shared_ptr<const AssetProvider> embedded() const;
  std::shared_ptr<const ActiveBundle> active() const;

  bool open_store_folder(const RunningApplication& app);
  std::optional<ActiveBundle> load_bundle(std::string_view version_text) const;
  std::optional<ActiveBundle> choose_at_start(Disk& disk, bool& trial_served) const;
  bool write_state(const Disk& disk) const;
  void set_active_bundle(std::optional<ActiveBundle> bundle);
  void condemn(const std::string& version);
  bool end_trial(std::optional<std::string> version);
  void watch_trial(std::string version);
  void reload_web_views();

  CheckResult check_offered(const std::string& envelope, const ActiveBundle& offered);
  platform::HttpResult<std::string> download_capped(const std::string& url,
                                                    std::size_t max_bytes) const;

  const Version built_in_;
  const ScreensSettings settings_;
  const platform::Clock& clock_;

  mutable std::mutex fixed_mutex_;  // leaf lock of the values set once
  std::shared_ptr<const AssetProvider> embedded_;
  std::shared_ptr<RunningApplication> app_;
  std::optional<std::filesystem::path> folder_;
  bool started_ = false;

  std::mutex store_mutex_;  // the store lock; its value is the last network check
  std::optional<platform::MonotonicInstant> last_check_;

  mutable std::mutex state_mutex_;  // the state lock
  Disk disk_;

  mutable std::shared_mutex active_mutex_;
  std::shared_ptr<const ActiveBundle> active_;

  std::shared_ptr<BackgroundJobs> jobs_;  // stopped by the destructor, before the rest goes
};

}  // namespace tavoro::desktop::screens
