// Proof-key values of one sign-in attempt (S256): a verifier from 32 secure random
// bytes and its challenge, both base64url without padding, 43 characters each.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tavoro::desktop::native_auth {

inline constexpr std::size_t kVerifierRandomBytes = 32;

struct Pkce {
  std::string verifier;
  std::string challenge;
};

// RFC 4648 section 5 alphabet, no padding.
std::string base64url_encode(std::span<const std::uint8_t> bytes);

// base64url of SHA-256 of the verifier's ASCII characters.
std::string pkce_challenge(std::string_view verifier);

Pkce pkce_from_bytes(const std::array<std::uint8_t, kVerifierRandomBytes>& random_bytes);

// Nothing when the random source fails.
std::optional<Pkce> make_pkce();

}  // namespace tavoro::desktop::native_auth
