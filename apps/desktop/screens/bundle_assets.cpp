// The asset provider over the bundle store.
#include "desktop/screens/bundle_assets.hpp"

namespace tavoro::desktop::screens {

std::optional<std::string> BundleAssets::lookup(std::string_view path) const {
  try {
    return screens_->read_bundle_asset(path);
  } catch (...) {
    // The web-view shell answers a missing asset; nothing thrown reaches it.
    return std::nullopt;
  }
}

std::shared_ptr<BundleAssets> serve_through_screens(std::shared_ptr<Screens> screens,
                                                    std::shared_ptr<const AssetProvider> embedded) {
  screens->set_embedded_assets(std::move(embedded));
  return std::make_shared<BundleAssets>(std::move(screens));
}

}  // namespace tavoro::desktop::screens
