// SHA-256 natively, through OpenSSL's EVP digest.
#include <openssl/evp.h>

#include <memory>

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

struct ContextDeleter {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

// One context per thread, started afresh for every digest: the one-shot call
// makes and frees a context each time, which cost as much as hashing a short
// text when a chain check hashes a million entries.
EVP_MD_CTX* digest_context() {
  thread_local const std::unique_ptr<EVP_MD_CTX, ContextDeleter> context(EVP_MD_CTX_new());
  return context.get();
}

}  // namespace

Sha256Digest sha256(std::string_view bytes) {
  Sha256Digest digest{};
  unsigned int digest_bytes = 0;
  EVP_MD_CTX* const context = digest_context();
  const bool ok = context != nullptr &&
                  EVP_DigestInit_ex2(context, sha256_algorithm(), nullptr) == 1 &&
                  EVP_DigestUpdate(context, bytes.data(), bytes.size()) == 1 &&
                  EVP_DigestFinal_ex(context, digest.data(), &digest_bytes) == 1;
  // The digest fails only when the library cannot allocate or fetch the
  // algorithm; the portable code gives the same digest without either.
  if (!ok || digest_bytes != digest.size()) return sha256_portable(bytes);
  return digest;
}

}  // namespace tavoro::core
