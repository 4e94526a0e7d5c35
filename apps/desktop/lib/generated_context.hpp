// The shape of the data that the build step (tools/context_gen) bakes into the
// program: configuration, policies, script hashes, command permissions and the
// Brotli-compressed asset table. Static and read-only for the whole run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace tavoro::desktop::generated {

struct WindowEntry {
  std::string_view label;
  std::string_view url;
  std::string_view title;
  std::uint32_t width;  // logical pixels
  std::uint32_t height;
  std::uint32_t min_width;
  std::uint32_t min_height;
  std::string_view background;  // "#rrggbb"
};

// The maker's outside services, as https addresses without a path.
struct Services {
  std::string_view web_service;       // sign-in and the session
  std::string_view download_service;  // program updates and interface bundles
};

struct Updater {
  std::span<const std::string_view> endpoints;
  std::string_view pubkey;  // Base64 of the two-line minisign public-key file
  std::string_view install_mode;
};

struct PackageVersion {
  std::uint64_t major;
  std::uint64_t minor;
  std::uint64_t patch;
  std::string_view pre;  // empty when none
  std::string_view build;
};

struct CommandPermission {
  std::string_view command;
  std::string_view permission;  // the one that allows exactly this command
};

struct Capability {
  std::string_view identifier;
  std::span<const std::string_view> windows;
  std::span<const std::string_view> permissions;
};

struct DocumentHashes {
  std::string_view path;
  std::span<const std::string_view> hashes;  // the page's inline scripts
};

struct EmbeddedAsset {
  std::string_view path;    // "/index.html"
  std::string_view brotli;  // the file as one Brotli stream
  std::size_t size;         // bytes once decompressed
};

struct GeneratedContext {
  std::string_view product_name;
  std::string_view version;
  std::string_view identifier;
  std::string_view package_name;
  std::string_view description;
  PackageVersion package;
  std::span<const WindowEntry> windows;
  Services services;
  Updater updater;
  std::string_view csp;
  std::string_view dev_csp;
  std::span<const std::string_view> script_hashes;  // sorted
  std::span<const DocumentHashes> inline_hashes;
  std::span<const CommandPermission> commands;  // host commands, then plugin commands
  std::span<const std::string_view> permissions;
  std::span<const Capability> capabilities;
  std::span<const EmbeddedAsset> assets;  // sorted by path
};

// Defined by the generated source.
const GeneratedContext& generated_context_data();

}  // namespace tavoro::desktop::generated
