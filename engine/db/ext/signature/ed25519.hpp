// Ed25519 signature checks (RFC 8032) over a message's bytes.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace tavoro::db {

using Ed25519PublicKey = std::array<std::uint8_t, 32>;
using Ed25519Signature = std::array<std::uint8_t, 64>;

// True only when the signature verifies under the key; a key that is not a
// valid public key verifies nothing.
bool ed25519_verifies(const Ed25519Signature& signature, std::string_view message,
                      const Ed25519PublicKey& key);

}  // namespace tavoro::db
