// The platform digest and the portable one (used on WebAssembly) must agree.
#include <gtest/gtest.h>

#include <cstddef>
#include <random>
#include <string>

#include "core/sha256.hpp"
#include "core/sha256_portable.hpp"

namespace tavoro::core {
namespace {

std::string random_bytes(std::mt19937& rng, std::size_t length) {
  std::uniform_int_distribution<int> byte(0, 255);
  std::string bytes(length, '\0');
  for (char& c : bytes) c = static_cast<char>(byte(rng));
  return bytes;
}

TEST(Sha256Native, AgreesWithPortableOnRandomInputs) {
  std::mt19937 rng(20240701);
  // Every length across the first block boundaries, where padding changes shape.
  for (std::size_t length = 0; length <= 260; ++length) {
    const std::string bytes = random_bytes(rng, length);
    ASSERT_EQ(sha256(bytes), sha256_portable(bytes)) << length << " bytes";
  }
  std::uniform_int_distribution<std::size_t> long_length(261, 200'000);
  for (int i = 0; i < 20; ++i) {
    const std::string bytes = random_bytes(rng, long_length(rng));
    ASSERT_EQ(sha256(bytes), sha256_portable(bytes)) << bytes.size() << " bytes";
  }
}

}  // namespace
}  // namespace tavoro::core
