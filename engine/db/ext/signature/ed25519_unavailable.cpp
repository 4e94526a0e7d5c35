// The WebAssembly build carries no signature library: nothing verifies there,
// so every package reads as signed by no trusted key and is refused, never
// accepted unchecked.
#include "db/ext/signature/ed25519.hpp"

namespace tavoro::db {

bool ed25519_verifies(const Ed25519Signature&, std::string_view, const Ed25519PublicKey&) {
  return false;
}

}  // namespace tavoro::db
