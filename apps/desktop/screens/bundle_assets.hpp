// BundleAssets: the web view's asset provider. Every file the web view loads
// passes through it: the served bundle's file (reread and hash-checked on each
// look-up) while a bundle is active, otherwise the embedded asset. Listing and
// policy hashes come from the embedded assets only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "desktop/lib/asset_provider.hpp"
#include "desktop/screens/screens.hpp"

namespace tavoro::desktop::screens {

class BundleAssets final : public AssetProvider {
 public:
  explicit BundleAssets(std::shared_ptr<Screens> screens) : screens_(std::move(screens)) {}

  // The start-up hook: the shell calls it once with the running application,
  // before the first look-up.
  void start_bundle_store(std::shared_ptr<RunningApplication> app) const {
    screens_->start_bundle_store(std::move(app));
  }

  // Nothing for a path the served bundle (or, without one, the embedded
  // assets) does not have, and for a file found missing or altered.
  std::optional<std::string> lookup(std::string_view path) const override;
  std::vector<std::pair<std::string, std::string>> listing() const override {
    return screens_->list_assets();
  }
  // Empty while a bundle is served.
  std::vector<std::string> csp_hashes(std::string_view html_path) const override {
    return screens_->csp_hashes(html_path);
  }

  const std::shared_ptr<Screens>& screens() const { return screens_; }

 private:
  std::shared_ptr<Screens> screens_;
};

// Step 3 of the start: hands the embedded assets to `screens` as its fallback and
// answers the provider to install in their place.
std::shared_ptr<BundleAssets> serve_through_screens(std::shared_ptr<Screens> screens,
                                                    std::shared_ptr<const AssetProvider> embedded);

}  // namespace tavoro::desktop::screens
