// Building the host context from the generated data, and the embedded assets'
// look-ups with Brotli decompression.
#include "desktop/lib/host_context.hpp"

#include <brotli/decode.h>

#include <charconv>

namespace tavoro::desktop {
namespace {

// size goes in as the room available and comes out as the bytes written, so asset.size must be
// exact. With a size of 100, a stream of 110 bytes doesn't fit and fails, and one of 90 decodes
// but is rejected by the size comparison.
std::optional<std::string> decompress(const generated::EmbeddedAsset& asset) {
  std::string bytes(asset.size, '\0');
  std::size_t size = bytes.size();
  const auto result = BrotliDecoderDecompress(
      asset.brotli.size(), reinterpret_cast<const std::uint8_t*>(asset.brotli.data()), &size,
      reinterpret_cast<std::uint8_t*>(bytes.data()));
  if (result != BROTLI_DECODER_RESULT_SUCCESS || size != asset.size) return std::nullopt;
  return bytes;
}

}  // namespace

// Takes exactly "#" and six hex digits of either case: "#1a2b3c" gives 26, 43 and 60. Short forms
// such as "#abc" fail the length check.
std::optional<platform::Rgb> parse_colour(std::string_view text) {
  if (text.size() != 7 || text.front() != '#') return std::nullopt;
  std::uint8_t channels[3] = {};
  for (std::size_t i = 0; i < 3; ++i) {
    const char* first = text.data() + 1 + 2 * i;
    const auto [end, error] = std::from_chars(first, first + 2, channels[i], 16);
    // from_chars stops at the first character that is not a hex digit and still reports success,
    // so "1g" would read as 1. Checking the end requires both digits.
    if (error != std::errc{} || end != first + 2) return std::nullopt;
  }
  return platform::Rgb{channels[0], channels[1], channels[2]};
}

// Version 1.2.3 with pre "beta.1" and build "7" gives "1.2.3-beta.1+7"; an empty part leaves out
// its sign too.
std::string version_text(const generated::PackageVersion& version) {
  std::string text = std::to_string(version.major) + "." + std::to_string(version.minor) + "." +
                     std::to_string(version.patch);
  if (!version.pre.empty()) text += "-" + std::string(version.pre);
  if (!version.build.empty()) text += "+" + std::string(version.build);
  return text;
}

// The index points at the entries of data.assets and copies none of them, so the generated data
// must outlive this object.
EmbeddedAssets::EmbeddedAssets(const generated::GeneratedContext& data) : data_(data) {
  for (const generated::EmbeddedAsset& asset : data.assets) index_.emplace(asset.path, &asset);
}

// An unknown path and a stream that doesn't decompress both give nullopt. Each call decompresses
// afresh.
std::optional<std::string> EmbeddedAssets::lookup(std::string_view path) const {
  const auto found = index_.find(path);
  if (found == index_.end()) return std::nullopt;
  return decompress(*found->second);
}

// Follows the table's order and leaves out an asset that fails to decompress, so the list can be
// shorter than the table.
std::vector<std::pair<std::string, std::string>> EmbeddedAssets::listing() const {
  std::vector<std::pair<std::string, std::string>> all;
  for (const generated::EmbeddedAsset& asset : data_.assets) {
    if (auto bytes = decompress(asset))
      all.emplace_back(std::string(asset.path), std::move(*bytes));
  }
  return all;
}

std::vector<std::string> EmbeddedAssets::csp_hashes(std::string_view html_path) const {
  for (const generated::DocumentHashes& document : data_.inline_hashes) {
    if (document.path == html_path) return {document.hashes.begin(), document.hashes.end()};
  }
  return {};
}

// Builds two maps that allows() joins: command to permission, and window to the set of permissions
// granted. A window named in several capabilities gets the union of their permissions.
CommandPermissions::CommandPermissions(const generated::GeneratedContext& data) {
  for (const generated::CommandPermission& command : data.commands) {
    permission_of_.emplace(command.command, command.permission);
  }
  for (const generated::Capability& capability : data.capabilities) {
    for (std::string_view window : capability.windows) {
      granted_[window].insert(capability.permissions.begin(), capability.permissions.end());
    }
  }
}

// A command or window that is not in the maps is refused. Both iterators are compared with end()
// before the last operand dereferences them, so that order must stay.
bool CommandPermissions::allows(std::string_view window, std::string_view command) const {
  const auto permission = permission_of_.find(command);
  const auto grants = granted_.find(window);
  return permission != permission_of_.end() && grants != granted_.end() &&
         grants->second.contains(permission->second);
}

// The first window listed is the main one, and only its background is parsed here. The result
// keeps pointers into data, which must therefore outlive it. The checks come before the context is
// put together, so a failure yields only its message.
std::expected<HostContext, std::string> build_host_context(
    const generated::GeneratedContext& data) {
  if (data.windows.empty()) return std::unexpected("the configuration lists no window");
  const generated::WindowEntry& main = data.windows.front();
  const auto background = parse_colour(main.background);
  if (!background) return std::unexpected("the window background is not a colour");
  auto embedded = std::make_shared<const EmbeddedAssets>(data);
  if (!embedded->indexed()) return std::unexpected("two embedded assets share a path");
  return HostContext{&data,
                     &main,
                     *background,
                     version_text(data.package),
                     std::move(embedded),
                     std::make_shared<const CommandPermissions>(data),
                     ServiceSettings{
                         .web_service = std::string(data.services.web_service),
                         .download_service = std::string(data.services.download_service),
                         .bundle_base_url = std::string(data.services.download_service) +
                                            std::string(kBundlesPath),
                         .bundle_public_key = std::string(data.updater.pubkey),
                     }};
}

}  // namespace tavoro::desktop
