// Reading and checking signed bundle manifests.
#include "desktop/screens/bundle_manifest.hpp"

#include <algorithm>
#include <initializer_list>
#include <limits>
#include <nlohmann/json.hpp>

#include "core/base64.hpp"
#include "desktop/screens/minisign.hpp"

namespace tavoro::desktop::screens {
namespace {

using ManifestJson = nlohmann::json;

// A manifest whose members have the right JSON types but whose values are still unchecked;
// check_rules judges the paths, hashes and sizes. The creation time is required in the text but
// not kept.
struct Manifest {
  std::string version;
  std::uint32_t shell_api = 0;
  BundleFiles files;
};

// An object with exactly these members, none missing and no other.
bool has_exactly(const ManifestJson& value, std::initializer_list<std::string_view> names) {
  // Equal counts plus every name present rule out extra members, provided the names given are
  // distinct.
  if (!value.is_object() || value.size() != names.size()) return false;
  return std::all_of(names.begin(), names.end(),
                     [&](std::string_view name) { return value.contains(std::string(name)); });
}

// The member must exist, because the const [] of the JSON library does not handle a missing key.
// Callers therefore run has_exactly first.
bool is_text(const ManifestJson& value, std::string_view name) {
  return value[std::string(name)].is_string();
}

// Needs a member that is_text has accepted. The reference points into `value` and lives no longer
// than it does.
const std::string& member_text(const ManifestJson& value, std::string_view name) {
  return value[std::string(name)].get_ref<const std::string&>();
}

std::optional<std::uint64_t> unsigned_of(const ManifestJson& value) {
  // Refuses negative numbers and fractions, even 1.0, instead of letting get convert them.
  if (!value.is_number_unsigned()) return std::nullopt;
  return value.get<std::uint64_t>();
}

std::optional<Entry> read_manifest_entry(const ManifestJson& value) {
  // Only the type of the hash is checked here; its form is left to check_rules.
  if (!has_exactly(value, {"sha256", "size"}) || !is_text(value, "sha256")) return std::nullopt;
  const auto size = unsigned_of(value["size"]);
  if (!size) return std::nullopt;
  return Entry{member_text(value, "sha256"), *size};
}

std::optional<Manifest> read_manifest(std::string_view text) {
  // The false turns exceptions off, so malformed text comes back as a discarded value.
  const ManifestJson value = ManifestJson::parse(text, nullptr, false);
  // The order matters: the shape is settled before is_text and [] touch a member.
  if (value.is_discarded() || !has_exactly(value, {"version", "shellApi", "createdAt", "files"}) ||
      !is_text(value, "version") || !is_text(value, "createdAt") || !value["files"].is_object()) {
    return std::nullopt;
  }
  const auto shell_api = unsigned_of(value["shellApi"]);
  // Checked before narrowing, since 4294967297 would turn into 1 and could pass for another API
  // number.
  if (!shell_api || *shell_api > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  Manifest manifest{member_text(value, "version"), static_cast<std::uint32_t>(*shell_api), {}};
  // The parser keeps the later of two members with one name, as the format says.
  for (const auto& [path, entry_value] : value["files"].items()) {
    auto entry = read_manifest_entry(entry_value);
    // One bad entry refuses the whole manifest, so a bundle is never accepted with files silently
    // left out.
    if (!entry) return std::nullopt;
    manifest.files.insert_or_assign(path, std::move(*entry));
  }
  return manifest;
}

bool is_path_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '_' || c == '-';
}

EnvelopeFault fault_of(MinisignFault fault) {
  switch (fault) {
    case MinisignFault::KeyMismatch:
      return EnvelopeFault::KeyMismatch;
    case MinisignFault::LegacyAlgorithm:
      return EnvelopeFault::LegacySignature;
    case MinisignFault::BadSignature:
      return EnvelopeFault::BadSignature;
    case MinisignFault::BadGlobalSignature:
      return EnvelopeFault::BadGlobalSignature;
  }
  // Reached only by a value outside the cases above, which still ends in a refusal.
  return EnvelopeFault::BadSignature;
}

// Both the key and the signature arrive as base64 around the complete minisign text. The key is
// read first, so when both are unreadable the fault reported is BadPublicKey.
std::expected<void, EnvelopeFault> check_signature(std::string_view manifest_text,
                                                   std::string_view signature_base64,
                                                   std::string_view public_key_base64) {
  const auto key_file = core::base64_decode_text(public_key_base64);
  const auto key = key_file ? parse_minisign_public_key(*key_file) : std::nullopt;
  if (!key) return std::unexpected(EnvelopeFault::BadPublicKey);
  const auto signature_file = core::base64_decode_text(signature_base64);
  const auto signature = signature_file ? parse_minisign_signature(*signature_file) : std::nullopt;
  if (!signature) return std::unexpected(EnvelopeFault::BadSignatureFile);
  // Verifies the manifest string exactly as it was carried in the envelope. Parsing it and writing
  // it out again could change spacing or member order and break the signature.
  if (auto verified = minisign_verify(*key, *signature, manifest_text); !verified) {
    return std::unexpected(fault_of(verified.error()));
  }
  return {};
}

// The order of the checks decides which fault is reported when several rules are broken: a sum
// that overflows comes first, then the limits on the bundle as a whole, then the faults of single
// files.
std::expected<void, EnvelopeFault> check_rules(const Manifest& manifest) {
  std::uint64_t total_bytes = 0;
  for (const auto& [path, entry] : manifest.files) {
    // Compares with the room left, because the sum itself would wrap round. With 10 bytes counted,
    // a size of the maximum minus 10 still fits and one more is refused.
    if (entry.size > std::numeric_limits<std::uint64_t>::max() - total_bytes) {
      return std::unexpected(EnvelopeFault::SizeOverflow);
    }
    total_bytes += entry.size;
  }
  if (manifest.shell_api != kShellApi) return std::unexpected(EnvelopeFault::WrongShellApi);
  if (!manifest.files.contains(kIndexPath)) return std::unexpected(EnvelopeFault::NoIndex);
  // Limits the count before the loop below looks at each path and hash.
  if (manifest.files.size() > kMaxBundleFiles) return std::unexpected(EnvelopeFault::TooManyFiles);
  if (total_bytes > kMaxBundleTotalBytes) return std::unexpected(EnvelopeFault::TooLarge);
  for (const auto& [path, entry] : manifest.files) {
    if (!is_bundle_path(path)) return std::unexpected(EnvelopeFault::BadPath);
    if (!is_sha256_hex(entry.sha256)) return std::unexpected(EnvelopeFault::BadSha256);
    if (entry.size > kMaxBundleFileBytes) return std::unexpected(EnvelopeFault::FileTooLarge);
  }
  return {};
}

}  // namespace

// Takes the path apart at each slash and judges every segment by itself. "a/b.js" passes, as does
// "a..b", while "a/../b" fails on its middle segment. A leading, doubled or trailing slash gives
// an empty segment and fails, and so does an empty path. Backslashes, percent signs, spaces and
// non-ASCII bytes fail in is_path_char.
bool is_bundle_path(std::string_view path) {
  if (path.size() > kMaxBundlePathBytes) return false;
  std::size_t start = 0;
  while (true) {
    const std::size_t slash = path.find('/', start);
    const std::string_view segment =
        path.substr(start, slash == std::string_view::npos ? slash : slash - start);
    if (segment.empty() || segment == "." || segment == ".." ||
        !std::all_of(segment.begin(), segment.end(), is_path_char)) {
      return false;
    }
    if (slash == std::string_view::npos) return true;
    // May equal the path's length after a trailing slash; substr then gives an empty segment,
    // which is refused.
    start = slash + 1;
  }
}

// Upper-case digits are refused, so a hash has a single accepted spelling.
bool is_sha256_hex(std::string_view text) {
  return text.size() == kSha256HexChars && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

// Works from the outside in: the envelope's shape, the signature, then the manifest's shape,
// version and rules. Each step relies on the one before and the first fault ends the check, so a
// bundle comes back only when all have passed.
std::expected<ActiveBundle, EnvelopeFault> check_envelope(std::string_view envelope_bytes,
                                                          std::string_view public_key_base64) {
  const ManifestJson envelope = ManifestJson::parse(envelope_bytes, nullptr, false);
  if (envelope.is_discarded() || !has_exactly(envelope, {"manifest", "signature"}) ||
      !is_text(envelope, "manifest") || !is_text(envelope, "signature")) {
    return std::unexpected(EnvelopeFault::BadEnvelope);
  }
  // Refers into `envelope`, which must stay alive and unchanged until the manifest has been read.
  const std::string& manifest_text = member_text(envelope, "manifest");
  if (auto signed_ok =
          check_signature(manifest_text, member_text(envelope, "signature"), public_key_base64);
      !signed_ok) {
    return std::unexpected(signed_ok.error());
  }
  // The manifest is parsed only after its signature has been verified, so an unsigned one yields a
  // signature fault whatever it contains.
  auto manifest = read_manifest(manifest_text);
  if (!manifest) return std::unexpected(EnvelopeFault::BadManifest);
  auto version = parse_version(manifest->version);
  if (!version) return std::unexpected(EnvelopeFault::BadVersion);
  if (auto ruled = check_rules(*manifest); !ruled) return std::unexpected(ruled.error());
  // The API number is not passed on, since check_rules has already required it to equal kShellApi.
  return ActiveBundle{std::move(*version), std::move(manifest->files)};
}

}  // namespace tavoro::desktop::screens
