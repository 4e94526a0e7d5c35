// Minisign files written with OpenSSL's Ed25519 and BLAKE2b-512.
#include "fakes/minisign_key.hpp"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstdio>
#include <stdexcept>
#include <vector>

namespace tavoro::fakes {

struct MinisignKey::Pkey {
  // Null until generate() fills it. EVP_PKEY_free accepts null, so a failed key generation can
  // unwind through the destructor.
  EVP_PKEY* key = nullptr;
  ~Pkey() { EVP_PKEY_free(key); }
};

namespace {

void check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("minisign key: ") + what);
}

std::string bytes_of(const std::uint8_t* data, std::size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

std::string blake2b512(std::string_view data) {
  unsigned char digest[64];
  unsigned int length = 0;
  check(EVP_Digest(data.data(), data.size(), digest, &length, EVP_blake2b512(), nullptr) == 1,
        "BLAKE2b");
  return bytes_of(digest, length);
}

}  // namespace

std::string base64_encode(std::string_view bytes) {
  // Four characters for each started group of three bytes, plus the zero that EVP_EncodeBlock
  // appends. For 10 bytes that is 4 * 4 + 1 = 17, and the returned length of 16 leaves the zero
  // out.
  std::vector<unsigned char> out(4 * ((bytes.size() + 2) / 3) + 1);
  const int length =
      EVP_EncodeBlock(out.data(), reinterpret_cast<const unsigned char*>(bytes.data()),
                      static_cast<int>(bytes.size()));
  return std::string(reinterpret_cast<const char*>(out.data()), static_cast<std::size_t>(length));
}

MinisignKey MinisignKey::generate() {
  auto key = std::make_shared<Pkey>();
  key->key = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
  check(key->key != nullptr, "key generation");
  std::array<std::uint8_t, 8> key_id{};
  check(RAND_bytes(key_id.data(), static_cast<int>(key_id.size())) == 1, "key id");
  return MinisignKey(std::move(key), key_id);
}

MinisignKey MinisignKey::with_key_id_of(const MinisignKey& other) const {
  // The key pair is shared with this object, not copied, and only the id comes from `other`. A
  // signature made by the result carries the id of `other` but does not verify with its public
  // key.
  return MinisignKey(key_, other.key_id_);
}

std::string MinisignKey::public_key_file() const {
  unsigned char raw[32];
  std::size_t length = sizeof raw;
  check(EVP_PKEY_get_raw_public_key(key_->key, raw, &length) == 1 && length == 32, "public key");
  // The comment names the id as minisign does: the little-endian number in hex.
  char id_text[17];
  // Walks the id from its last byte to its first: bytes 01 02 ... 08 print as 0807060504030201.
  // Each call writes two digits and a zero that the next call overwrites, and the last zero fills
  // the 17th place.
  for (int i = 0; i < 8; ++i) {
    std::snprintf(id_text + 2 * i, 3, "%02X", key_id_[static_cast<std::size_t>(7 - i)]);
  }
  // 2 bytes of algorithm, 8 of id and 32 of key make 42 bytes, or 56 base64 characters. The id
  // goes in here in its stored order, not reversed as in the comment line.
  const std::string line = "Ed" + bytes_of(key_id_.data(), key_id_.size()) + bytes_of(raw, length);
  return "untrusted comment: minisign public key " + std::string(id_text) + "\n" +
         base64_encode(line) + "\n";
}

std::string MinisignKey::ed25519_sign(std::string_view message) const {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  check(ctx != nullptr, "context");
  unsigned char signature[64];
  std::size_t length = sizeof signature;
  // No digest is named, because Ed25519 does its own hashing and takes the whole message in one
  // call.
  const bool ok =
      EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key_->key) == 1 &&
      EVP_DigestSign(ctx, signature, &length,
                     reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
  // Freed before the check, since check() throws and the context is a plain pointer that nothing
  // else would release.
  EVP_MD_CTX_free(ctx);
  check(ok && length == 64, "signing");
  return bytes_of(signature, length);
}

std::string MinisignKey::sign(std::string_view data, SignatureAlgorithm algorithm,
                              std::string_view trusted_comment) const {
  const bool prehashed = algorithm == SignatureAlgorithm::Prehashed;
  // Prehashed signs the 64-byte BLAKE2b digest of the data, Legacy the data itself. The "ED" or
  // "Ed" written below tells a verifier which of the two to repeat.
  const std::string signature = ed25519_sign(prehashed ? blake2b512(data) : std::string(data));
  const std::string line =
      std::string(prehashed ? "ED" : "Ed") + bytes_of(key_id_.data(), key_id_.size()) + signature;
  // The second signature covers the 64 raw signature bytes followed by the trusted comment, so
  // changing either one invalidates it.
  const std::string global = ed25519_sign(signature + std::string(trusted_comment));
  return "untrusted comment: signature from minisign secret key\n" + base64_encode(line) + "\n" +
         "trusted comment: " + std::string(trusted_comment) + "\n" + base64_encode(global) + "\n";
}

}  // namespace tavoro::fakes
