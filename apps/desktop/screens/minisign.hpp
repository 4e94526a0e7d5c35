// Minisign public keys and signatures, and their verification with OpenSSL's
// Ed25519 and BLAKE2b-512. Only the pre-hashed algorithm ("ED": Ed25519 over the
// BLAKE2b-512 digest of the data) is accepted; a legacy signature over the raw
// data ("Ed") is refused even when it is genuine.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace tavoro::desktop::screens {

inline constexpr std::size_t kMinisignKeyIdBytes = 8;
inline constexpr std::size_t kEd25519PublicKeyBytes = 32;
inline constexpr std::size_t kEd25519SignatureBytes = 64;
inline constexpr std::string_view kUntrustedCommentPrefix = "untrusted comment: ";
inline constexpr std::string_view kTrustedCommentPrefix = "trusted comment: ";

using MinisignKeyId = std::array<std::uint8_t, kMinisignKeyIdBytes>;

struct MinisignPublicKey {
  MinisignKeyId key_id{};
  std::array<std::uint8_t, kEd25519PublicKeyBytes> key{};
};

enum class MinisignAlgorithm : std::uint8_t { Legacy, Prehashed };

struct MinisignSignature {
  MinisignAlgorithm algorithm = MinisignAlgorithm::Prehashed;
  MinisignKeyId key_id{};
  std::array<std::uint8_t, kEd25519SignatureBytes> signature{};
  std::string trusted_comment;  // the text after "trusted comment: "
  std::array<std::uint8_t, kEd25519SignatureBytes> global_signature{};
};

// The two-line public-key file: an untrusted comment, then the base64 key line.
std::optional<MinisignPublicKey> parse_minisign_public_key(std::string_view file_text);

// The four-line signature file: untrusted comment, signature line, trusted
// comment, global signature line. Lines end in "\n" or "\r\n"; the last may not.
std::optional<MinisignSignature> parse_minisign_signature(std::string_view file_text);

enum class MinisignFault : std::uint8_t {
  KeyMismatch,         // signed by another key
  LegacyAlgorithm,     // a signature over the raw data
  BadSignature,        // the data's signature does not verify
  BadGlobalSignature,  // the trusted comment's does not
};

std::expected<void, MinisignFault> minisign_verify(const MinisignPublicKey& key,
                                                   const MinisignSignature& signature,
                                                   std::string_view data);

}  // namespace tavoro::desktop::screens
