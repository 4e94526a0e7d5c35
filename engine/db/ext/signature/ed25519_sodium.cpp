// Native builds check signatures with libsodium.
#include <sodium.h>

#include "db/ext/signature/ed25519.hpp"

namespace tavoro::db {

// Starts libsodium on each call, which does nothing once it is running, then checks the detached
// signature; a failed start counts as a signature that does not verify.
bool ed25519_verifies(const Ed25519Signature& signature, std::string_view message,
                      const Ed25519PublicKey& key) {
  if (sodium_init() < 0) return false;
  return crypto_sign_ed25519_verify_detached(signature.data(),
                                             reinterpret_cast<const unsigned char*>(message.data()),
                                             message.size(), key.data()) == 0;
}

}  // namespace tavoro::db
