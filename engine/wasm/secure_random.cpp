/*
 * Fills a buffer of any length from std::random_device, drawing one value at a time and storing
 * its bytes lowest first.
 */
#include "wasm/secure_random.hpp"

#include <algorithm>
#include <random>

namespace tavoro::wasm {

core::seal::RandomFill secure_random_fill() {
  return [](std::span<std::uint8_t> out) {
    std::random_device device;
    for (std::size_t at = 0; at < out.size(); at += sizeof(std::random_device::result_type)) {
      const std::random_device::result_type value = device();
      // Trims the last draw: with 4-byte values, a 10-byte span ends on n = 2.
      const std::size_t n = std::min(sizeof value, out.size() - at);
      for (std::size_t i = 0; i < n; ++i) {
        out[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
      }
    }
  };
}

}  // namespace tavoro::wasm
