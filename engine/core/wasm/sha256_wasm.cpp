// SHA-256 on WebAssembly, where no crypto library is linked: the portable code.
#include "core/sha256.hpp"
#include "core/sha256_portable.hpp"

namespace tavoro::core {

Sha256Digest sha256(std::string_view bytes) {
  return sha256_portable(bytes);
}

}  // namespace tavoro::core
