// ChaCha20, Poly1305 and their AEAD construction (RFC 8439).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "core/seal/seal_bytes.hpp"

namespace tavoro::core::seal {

inline constexpr std::size_t kAeadKeySize = 32;
inline constexpr std::size_t kAeadNonceSize = 12;
inline constexpr std::size_t kAeadTagSize = 16;

// XORs the ChaCha20 key stream, starting at block `counter`, into data.
void chacha20_xor(ByteView key, ByteView nonce, std::uint32_t counter, std::uint8_t* data,
                  std::size_t size);

// The one-time authenticator of a message under a 32-byte key.
std::array<std::uint8_t, 16> poly1305(ByteView key, ByteView message);

// The ciphertext with its 16-byte tag appended.
Bytes aead_seal(ByteView key, ByteView nonce, ByteView plaintext, ByteView associated);

// The plaintext, or nothing when the tag does not match the key, nonce,
// ciphertext and associated data (nothing is decrypted before the tag is checked).
std::optional<Bytes> aead_open(ByteView key, ByteView nonce, ByteView sealed, ByteView associated);

}  // namespace tavoro::core::seal
