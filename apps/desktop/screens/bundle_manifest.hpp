// The signed manifest of one interface bundle: the envelope as downloaded
// ({manifest, signature}), the manifest inside it and the rules a bundle must keep
// before any of its files is served. `verify_envelope` is the one way from
// downloaded bytes to an `ActiveBundle`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "desktop/screens/version.hpp"

namespace tavoro::desktop::screens {

// The contract number between this shell and the bundles it can run.
inline constexpr std::uint32_t kShellApi = 1;
inline constexpr std::size_t kMaxBundleFiles = 5000;
inline constexpr std::uint64_t kMaxBundleTotalBytes = 134'217'728;  // 128 MiB
inline constexpr std::uint64_t kMaxBundleFileBytes = 33'554'432;    // 32 MiB
inline constexpr std::size_t kMaxBundlePathBytes = 200;
inline constexpr std::size_t kSha256HexChars = 64;
inline constexpr std::string_view kIndexPath = "index.html";

struct Entry {
  std::string sha256;  // lower-case hexadecimal
  std::uint64_t size = 0;

  bool operator==(const Entry&) const = default;
};

using BundleFiles = std::map<std::string, Entry, std::less<>>;

// The bundle being served: what a successful `verify_envelope` yields.
struct ActiveBundle {
  Version version;
  BundleFiles files;  // ordered by path, byte-wise
};

// Why an envelope was refused. Nothing reports it: a refused bundle is absent.
enum class EnvelopeFault : std::uint8_t {
  BadEnvelope,         // not {manifest, signature} texts
  BadPublicKey,        // the configured key cannot be read
  BadSignatureFile,    // the signature cannot be read
  KeyMismatch,         // signed by another key
  LegacySignature,     // the legacy algorithm, refused
  BadSignature,        // the manifest's signature does not verify
  BadGlobalSignature,  // the trusted comment's signature does not verify
  BadManifest,         // not {version, shellApi, createdAt, files} of the right types
  BadVersion,          // `version` is not a version
  SizeOverflow,        // the sizes add up past 64 bits
  WrongShellApi,
  NoIndex,
  TooManyFiles,
  TooLarge,   // the sizes add up past 128 MiB
  BadPath,    // a path breaks the path rule
  BadSha256,  // not 64 lower-case hexadecimal characters
  FileTooLarge,
};

// A path of at most 200 bytes whose "/"-separated segments are non-empty, not "."
// or "..", and only ASCII letters, digits, ".", "_" and "-".
bool is_bundle_path(std::string_view path);
bool is_sha256_hex(std::string_view text);

// `public_key_base64` is the configured key: base64 of the two-line minisign
// public-key file.
std::expected<ActiveBundle, EnvelopeFault> check_envelope(std::string_view envelope_bytes,
                                                          std::string_view public_key_base64);

inline std::optional<ActiveBundle> verify_envelope(std::string_view envelope_bytes,
                                                   std::string_view public_key_base64) {
  auto bundle = check_envelope(envelope_bytes, public_key_base64);
  if (!bundle) return std::nullopt;
  return std::move(*bundle);
}

}  // namespace tavoro::desktop::screens
