// The generated host context as the program uses it: configuration, the main
// window's entry, the policy, the command permissions of each window and the
// embedded assets, built once at start from the generated data.
#pragma once

#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "desktop/lib/asset_provider.hpp"
#include "desktop/lib/generated_context.hpp"
#include "desktop/platform/window_system.hpp"

namespace tavoro::desktop {

// "#rrggbb" as a colour; nothing for any other text.
std::optional<platform::Rgb> parse_colour(std::string_view text);

// "major.minor.patch", then "-pre" and "+build" when present.
std::string version_text(const generated::PackageVersion& version);

// The assets compiled into the program, decompressed on each look-up.
class EmbeddedAssets final : public AssetProvider {
 public:
  explicit EmbeddedAssets(const generated::GeneratedContext& data);
  // False when two entries share a path.
  bool indexed() const { return index_.size() == data_.assets.size(); }

  std::optional<std::string> lookup(std::string_view path) const override;
  std::vector<std::pair<std::string, std::string>> listing() const override;
  std::vector<std::string> csp_hashes(std::string_view html_path) const override;

 private:
  const generated::GeneratedContext& data_;
  std::unordered_map<std::string_view, const generated::EmbeddedAsset*> index_;
};

// Which commands each window may call, from the capabilities.
class CommandPermissions {
 public:
  explicit CommandPermissions(const generated::GeneratedContext& data);
  // True when `window` holds the permission that allows `command`.
  bool allows(std::string_view window, std::string_view command) const;

 private:
  std::unordered_map<std::string_view, std::string_view> permission_of_;
  std::unordered_map<std::string_view, std::unordered_set<std::string_view>> granted_;
};

inline constexpr std::string_view kBundlesPath = "/screens";

// The settings of the outside services, from the configuration; no address or
// key is written in code.
struct ServiceSettings {
  std::string web_service = {};        // the maker's web service (sign-in, sessions)
  std::string download_service = {};   // the download service's origin (program updates)
  std::string bundle_base_url = {};    // the download service's interface bundles
  std::string bundle_public_key = {};  // the publisher's minisign key (also the updater's)
  std::string test_ca_file = {};       // tests only: an authority to trust instead of the system's
};

struct HostContext {
  const generated::GeneratedContext* data = nullptr;
  const generated::WindowEntry* main_window = nullptr;  // the first window entry
  platform::Rgb main_background;
  std::string version;  // of the package information, as text
  std::shared_ptr<const EmbeddedAssets> embedded;
  std::shared_ptr<const CommandPermissions> permissions;
  ServiceSettings settings;
};

// Fails (with the reason) only on a defect of the build: no window entry, a
// background that is not a colour, two assets with one path.
std::expected<HostContext, std::string> build_host_context(const generated::GeneratedContext& data);

}  // namespace tavoro::desktop
