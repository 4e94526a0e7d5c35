// SHA-256 natively, through OpenSSL's EVP digest.
#include <openssl/evp.h>

#include "core/sha256.hpp"
#include "core/sha256_portable.hpp"

namespace tavoro::core {

Sha256Digest sha256(std::string_view bytes) {
  Sha256Digest digest{};
  unsigned int digest_bytes = 0;
  const int ok =
      EVP_Digest(bytes.data(), bytes.size(), digest.data(), &digest_bytes, EVP_sha256(), nullptr);
  // The one-shot digest fails only when the library cannot allocate or fetch the
  // algorithm; the portable code gives the same digest without either.
  if (ok != 1 || digest_bytes != digest.size()) return sha256_portable(bytes);
  return digest;
}

}  // namespace tavoro::core
