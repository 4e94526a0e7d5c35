// A minisign key pair made at test time (Ed25519 through OpenSSL, a random key
// id), writing the minisign public-key and signature files itself: the signer
// behind the fake download service and the signed envelopes of the store tests.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace tavoro::fakes {

// Standard base64 with padding.
std::string base64_encode(std::string_view bytes);

enum class SignatureAlgorithm { Prehashed, Legacy };

class MinisignKey {
 public:
  // A fresh key. Throws on failure.
  static MinisignKey generate();

  // The two-line public-key file, and its base64 (the store's key setting).
  std::string public_key_file() const;
  std::string public_key_setting() const { return base64_encode(public_key_file()); }

  // The four-line signature file over `data`.
  std::string sign(std::string_view data,
                   SignatureAlgorithm algorithm = SignatureAlgorithm::Prehashed,
                   std::string_view trusted_comment = "timestamp:1767225600\tfile:manifest") const;

  // This key with another key's id (a wrong key that claims to be the right one).
  MinisignKey with_key_id_of(const MinisignKey& other) const;

 private:
  struct Pkey;
  MinisignKey(std::shared_ptr<Pkey> key, std::array<std::uint8_t, 8> key_id)
      : key_(std::move(key)), key_id_(key_id) {}
  std::string ed25519_sign(std::string_view message) const;

  std::shared_ptr<Pkey> key_;
  std::array<std::uint8_t, 8> key_id_{};
};

}  // namespace tavoro::fakes
