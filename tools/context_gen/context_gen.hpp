// The build step that turns the host configuration and the web build's output
// folder into the C++ source of the desktop program's generated host context:
// configuration, security policies, script hashes, command permissions and the
// Brotli-compressed asset table.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tavoro::tools {

template <class T>
using GenResult = std::expected<T, std::string>;

struct WindowOptions {
  std::string label;
  std::string url;
  std::string title;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t min_width = 0;
  std::uint32_t min_height = 0;
  std::string background;  // "#rrggbb"
};

struct SemVer {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string pre;
  std::string build;
};

struct CapabilitySpec {
  std::string identifier;
  std::vector<std::string> windows;
  std::vector<std::string> permissions;
};

struct HostConfig {
  std::string product_name;
  std::string version;
  SemVer package;
  std::string identifier;
  std::string package_name;
  std::string description;
  std::vector<WindowOptions> windows;
  std::string web_service;       // origins.webService: the maker's web service
  std::string download_service;  // origins.downloadService: the maker's download service
  std::string csp;               // production policy, directives joined by "; "
  std::string dev_csp;           // development policy
  std::vector<std::string> update_endpoints;
  std::string update_pubkey;
  std::string install_mode;
  std::vector<std::string> commands;         // host commands, in the handler's order
  std::vector<std::string> plugin_commands;  // "plugin:<plugin>|<command>"
  std::vector<CapabilitySpec> capabilities;
};

struct WebAsset {
  std::string path;  // absolute, "/index.html"
  std::string bytes;
};

// Semantic Versioning 2.0.0 text; the reason when it is not one.
GenResult<SemVer> parse_semver(std::string_view text);

// Reads and checks the configuration; every permission a capability grants must
// be one the command list generates.
GenResult<HostConfig> read_host_config(std::string_view json_text);

// Every regular file below `folder`, keyed by its path from the folder with a
// leading slash and forward slashes, sorted by path.
GenResult<std::vector<WebAsset>> read_web_folder(const std::filesystem::path& folder);

// The permission that allows exactly `command`: "allow-" and the name with
// hyphens for underscores; a plugin command "plugin:p|c" gives "p:allow-c".
std::string allow_permission(std::string_view command);
std::string deny_permission(std::string_view command);

// Both permissions of every command and plugin command, in command order.
std::vector<std::string> permission_list(const HostConfig& config);

// "'sha256-<standard base64 of the SHA-256 of bytes>'".
std::string hash_source(std::string_view bytes);
// The hash source of every .js and .mjs asset, sorted by text.
std::vector<std::string> script_hashes(const std::vector<WebAsset>& assets);
// The hash sources of the inline scripts (script elements without a src) of a page.
std::vector<std::string> inline_script_hashes(std::string_view html);

// One Brotli stream (RFC 7932) of `bytes`.
GenResult<std::string> brotli_compress(std::string_view bytes, int quality);

// A C++ string literal holding exactly `bytes` (split over lines, escapes kept
// unambiguous).
std::string cpp_string_literal(std::string_view bytes);

// The whole generated source.
GenResult<std::string> emit_context_source(const HostConfig& config,
                                           const std::vector<WebAsset>& assets, int quality);

}  // namespace tavoro::tools
