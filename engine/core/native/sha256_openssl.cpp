// SHA-256 natively, through OpenSSL's EVP digest.
#include <openssl/evp.h>

#include "core/sha256.hpp"
#include "core/sha256_portable.hpp"

namespace tavoro::core {

namespace {

// Fetched once: naming the algorithm on every call makes OpenSSL look it up in
// its provider tables each time, which cost more than hashing a journal entry.
const EVP_MD* sha256_algorithm() {
  static EVP_MD* const fetched = EVP_MD_fetch(nullptr, "SHA256", nullptr);
  return fetched != nullptr ? fetched : EVP_sha256();
}

}  // namespace

Sha256Digest sha256(std::string_view bytes) {
  Sha256Digest digest{};
  unsigned int digest_bytes = 0;
  const int ok = EVP_Digest(bytes.data(), bytes.size(), digest.data(), &digest_bytes,
                            sha256_algorithm(), nullptr);
  // The one-shot digest fails only when the library cannot allocate or fetch the
  // algorithm; the portable code gives the same digest without either.
  if (ok != 1 || digest_bytes != digest.size()) return sha256_portable(bytes);
  return digest;
}

}  // namespace tavoro::core
