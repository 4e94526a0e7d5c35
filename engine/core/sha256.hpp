// SHA-256 digests and their hexadecimal form. The digest comes from the
// platform's crypto library natively and from the portable code on WebAssembly;
// both give the same bytes.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tavoro::core {

inline constexpr std::size_t kSha256DigestBytes = 32;
using Sha256Digest = std::array<std::uint8_t, kSha256DigestBytes>;

Sha256Digest sha256(std::string_view bytes);

// HMAC over SHA-256 with a key of any length.
Sha256Digest hmac_sha256(std::span<const std::uint8_t> key, std::string_view message);

// HKDF over SHA-256 with an empty salt, expanded to one digest's length.
Sha256Digest hkdf_sha256(std::string_view input_key, std::string_view info);

// Two lower-case hexadecimal characters per byte.
std::string to_hex_lower(std::span<const std::uint8_t> bytes);

}  // namespace tavoro::core
