// Making the verifier and challenge of a sign-in attempt.
#include "desktop/native_auth/pkce.hpp"

#include "core/sha256.hpp"
#include "desktop/platform/random_source.hpp"

namespace tavoro::desktop::native_auth {

std::string base64url_encode(std::span<const std::uint8_t> bytes) {
  constexpr std::string_view kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string out;
  out.reserve((bytes.size() * 4 + 2) / 3);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t group = (std::uint32_t{bytes[i]} << 16) |
                                (std::uint32_t{bytes[i + 1]} << 8) | std::uint32_t{bytes[i + 2]};
    for (int shift = 18; shift >= 0; shift -= 6) out += kAlphabet[(group >> shift) & 0x3F];
  }
  const std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    std::uint32_t group = std::uint32_t{bytes[i]} << 16;
    if (rest == 2) group |= std::uint32_t{bytes[i + 1]} << 8;
    out += kAlphabet[(group >> 18) & 0x3F];
    out += kAlphabet[(group >> 12) & 0x3F];
    if (rest == 2) out += kAlphabet[(group >> 6) & 0x3F];
  }
  return out;
}

std::string pkce_challenge(std::string_view verifier) {
  const auto digest = core::sha256(verifier);
  return base64url_encode(digest);
}

Pkce pkce_from_bytes(const std::array<std::uint8_t, kVerifierRandomBytes>& random_bytes) {
  std::string verifier = base64url_encode(random_bytes);
  std::string challenge = pkce_challenge(verifier);
  return Pkce{std::move(verifier), std::move(challenge)};
}

std::optional<Pkce> make_pkce() {
  std::array<std::uint8_t, kVerifierRandomBytes> random_bytes{};
  if (platform::secure_random().fill(random_bytes)) return std::nullopt;
  return pkce_from_bytes(random_bytes);
}

}  // namespace tavoro::desktop::native_auth
