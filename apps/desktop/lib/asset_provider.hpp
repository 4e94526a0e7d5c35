// Where the web view's files come from. The embedded assets are one provider;
// the interface-bundle store is another, put in front of them at start.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavoro::desktop {

class AssetProvider {
 public:
  virtual ~AssetProvider() = default;
  // The asset's bytes, uncompressed, for a path with a leading slash
  // ("/index.html"); nothing when there is no such asset.
  virtual std::optional<std::string> lookup(std::string_view path) const = 0;
  // Every asset path with its bytes.
  virtual std::vector<std::pair<std::string, std::string>> listing() const = 0;
  // The hash sources of the inline scripts of an HTML asset.
  virtual std::vector<std::string> csp_hashes(std::string_view html_path) const = 0;
};

}  // namespace tavoro::desktop
