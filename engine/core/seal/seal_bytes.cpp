#include "core/seal/seal_bytes.hpp"

namespace tavoro::core::seal {

bool equal_constant_time(ByteView a, ByteView b) {
  if (a.size() != b.size()) {
    return false;
  }
  std::uint8_t diff = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    diff |= static_cast<std::uint8_t>(a[i] ^ b[i]);
  }
  return diff == 0;
}

void wipe(void* data, std::size_t size) {
  // Writing through a volatile pointer keeps the stores even when the memory is
  // about to be freed.
  volatile auto* p = static_cast<volatile std::uint8_t*>(data);
  for (std::size_t i = 0; i < size; ++i) {
    p[i] = 0;
  }
}

void wipe(Bytes& bytes) {
  wipe(bytes.data(), bytes.size());
}

}  // namespace tavoro::core::seal
