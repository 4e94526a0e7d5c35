// The hexadecimal writing and the keyed constructions shared by every digest;
// the digest itself is platform code (native/, wasm/).
#include "core/sha256.hpp"

#include <algorithm>

namespace tavoro::core {

// Writes the high half of each byte first, so 0xa0 becomes "a0".
std::string to_hex_lower(std::span<const std::uint8_t> bytes) {
  static constexpr std::string_view kDigits = "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (const std::uint8_t byte : bytes) {
    text.push_back(kDigits[byte >> 4]);
    text.push_back(kDigits[byte & 0x0f]);
  }
  return text;
}

namespace {

constexpr std::size_t kSha256BlockBytes = 64;

// Brings the key to exactly one 64-byte block and XORs each byte with pad. A key of up to 64 bytes
// is used as it is and filled up with zeros; a 131-byte key is replaced by its 32-byte digest and
// 32 zeros.
std::string padded_key(std::span<const std::uint8_t> key, std::uint8_t pad) {
  std::array<std::uint8_t, kSha256BlockBytes> block{};
  if (key.size() > kSha256BlockBytes) {
    const Sha256Digest hashed =
        sha256(std::string_view(reinterpret_cast<const char*>(key.data()), key.size()));
    std::copy(hashed.begin(), hashed.end(), block.begin());
  } else {
    std::copy(key.begin(), key.end(), block.begin());
  }
  std::string out(kSha256BlockBytes, '\0');
  for (std::size_t i = 0; i < kSha256BlockBytes; ++i) {
    out[i] = static_cast<char>(block[i] ^ pad);
  }
  return out;
}

// The view points into the digest, so the digest must outlive it.
std::string_view digest_bytes(const Sha256Digest& digest) {
  return {reinterpret_cast<const char*>(digest.data()), digest.size()};
}

}  // namespace

Sha256Digest hmac_sha256(std::span<const std::uint8_t> key, std::string_view message) {
  const Sha256Digest inner = sha256(padded_key(key, 0x36) + std::string(message));
  return sha256(padded_key(key, 0x5c) + std::string(digest_bytes(inner)));
}

Sha256Digest hkdf_sha256(std::string_view input_key, std::string_view info) {
  const std::array<std::uint8_t, kSha256DigestBytes> no_salt{};
  const Sha256Digest pseudo_random_key = hmac_sha256(no_salt, input_key);
  // The byte 0x01 is the counter of the first expansion block. Only that block is made, so the
  // output cannot exceed 32 bytes.
  return hmac_sha256(pseudo_random_key, std::string(info) + '\x01');
}

}  // namespace tavoro::core
