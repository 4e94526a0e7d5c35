// The program's self-update and restart plugins. The updater checks the download
// service's update manifest, downloads a newer package, verifies its minisign
// signature and stages it under the local data folder; installing lays the
// package over the program's own folder when this user may write there (a
// per-user install), and the restart then starts the new program.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "desktop/lib/desktop_error.hpp"
#include "desktop/lib/host_commands.hpp"
#include "desktop/lib/host_context.hpp"
#include "desktop/screens/version.hpp"

namespace tavoro::desktop {

// A store-installed package carries this file beside its executable, and is
// updated by the store.
inline constexpr std::string_view kStorePackageManifest = "AppxManifest.xml";

// True unless the manifest lies in the executable's folder; true when the
// folder is not known.
bool self_update_registered(const std::optional<std::filesystem::path>& executable);

// The update manifest, on the download service at this path, is our own small
// JSON document (at most kMaxManifestBytes):
//
//   {
//     "version": "0.4.0",                    Semantic Versioning 2.0.0
//     "notes": "What changed",               optional text
//     "pub_date": "2026-12-01T09:00:00Z",    optional text
//     "platforms": {
//       "linux-x86_64": {
//         "url": "https://<download service>/desktop/tavoro-0.4.0.tar",
//         "signature": "<Base64 of the four-line minisign signature file>"
//       }
//     }
//   }
//
// The package must sit on the download service itself (same scheme, host and
// port) and carry a pre-hashed minisign signature by the publisher's key. It is a
// ustar archive of the program's folder (update_package.hpp).
inline constexpr std::string_view kUpdateManifestPath = "/desktop/latest-updater.json";
inline constexpr std::string_view kUpdatePlatform = "linux-x86_64";
inline constexpr std::size_t kMaxManifestBytes = 64 * 1024;
inline constexpr std::size_t kMaxPackageBytes = 512 * 1024 * 1024;
inline constexpr std::string_view kUpdatesFolder = "updates";
inline constexpr std::string_view kStagedPackageName = "package";

inline constexpr std::string_view kInstallUnavailable =
    "Tavoro is installed for every user of this computer. Install the new version with your "
    "system's package tools.";
inline constexpr std::string_view kUpdateNotDownloaded =
    "There is no downloaded update to install. Check for updates first.";
inline constexpr std::string_view kUpdateCheckFailed =
    "Tavoro could not check for updates. Check your connection and try again.";
inline constexpr std::string_view kUpdateManifestInvalid =
    "The update information from the download service is not valid.";
inline constexpr std::string_view kUpdateDownloadFailed =
    "Tavoro could not download the update. Check your connection and try again.";
inline constexpr std::string_view kUpdateSignatureInvalid =
    "The downloaded update is not signed by the publisher and was discarded.";
inline constexpr std::string_view kUpdateTooLarge = "The update is larger than Tavoro accepts.";
inline constexpr std::string_view kUpdateNotChecked =
    "There is no update to download. Check for updates first.";
inline constexpr std::string_view kUpdateStagingFailed =
    "Tavoro could not keep the downloaded update in its data folder.";

struct SelfUpdateSettings {
  std::string download_service;  // https origin of the download service
  std::string public_key;        // Base64 of the two-line minisign public-key file
  std::string test_ca_file;      // tests only
  screens::Version running_version;
  std::optional<std::filesystem::path> local_data;  // nothing: nowhere to stage
  // The running program, as it was started: the folder an install lays the package
  // over and the executable's name in it; nothing when the system does not say.
  std::optional<std::filesystem::path> executable;
  std::size_t max_package_bytes = kMaxPackageBytes;
};

struct AvailableUpdate {
  screens::Version version;
  std::string notes;
  std::string pub_date;
  std::string url;
  std::string signature;  // the four-line signature file
};

class SelfUpdater {
 public:
  explicit SelfUpdater(SelfUpdateSettings settings) : settings_(std::move(settings)) {}

  // The newer update the manifest offers for this platform; nothing when the
  // manifest's version is not newer than the running one.
  DesktopResult<std::optional<AvailableUpdate>> check();
  // Downloads the last checked update, verifies it and stages it as
  // updates/<version>/package; answers that file's path. Nothing is kept
  // when the signature fails.
  DesktopResult<std::filesystem::path> download();
  // Lays the downloaded package over the program's folder; the restart command
  // then starts the new program. Refused when this user may not write the folder.
  DesktopStatus install();

  const SelfUpdateSettings& settings() const { return settings_; }

 private:
  SelfUpdateSettings settings_;
  std::mutex mutex_;
  std::optional<AvailableUpdate> checked_;
  struct Staged {
    std::filesystem::path package;
    std::string signature;
  };
  std::optional<Staged> staged_;
};

std::shared_ptr<SelfUpdater> make_self_updater(const HostContext& context,
                                               std::optional<std::filesystem::path> local_data);

void register_self_update_commands(HostCommands& commands, std::shared_ptr<SelfUpdater> updater);
void register_restart_command(HostCommands& commands, std::function<void()> restart);

}  // namespace tavoro::desktop
