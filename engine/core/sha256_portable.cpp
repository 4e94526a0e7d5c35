/*
 * Computes SHA-256 over a message that is wholly in memory. Full 64-byte blocks are compressed
 * straight from the input, then the remainder is padded in a local buffer and compressed as one or
 * two more blocks. The eight state words carry the result from block to block, so blocks must be
 * processed in order, and at the end they are written out big-endian.
 */
#include "core/sha256_portable.hpp"

#include <bit>
#include <cstddef>
#include <cstdint>

namespace tavoro::core {
namespace {

constexpr std::size_t kBlockBytes = 64;
constexpr std::size_t kLengthFieldBytes = 8;

constexpr std::array<std::uint32_t, 64> kRoundConstants{
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

constexpr std::array<std::uint32_t, 8> kInitialState{
    0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19,
};

using State = std::array<std::uint32_t, 8>;

// Each byte is widened before the shift, since a byte promoted to int could overflow when moved up
// by 24.
std::uint32_t load_be32(const unsigned char* p) {
  return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
         (static_cast<std::uint32_t>(p[2]) << 8) | static_cast<std::uint32_t>(p[3]);
}

// Folds one 64-byte block into the state. The caller must provide all 64 bytes, as no length is
// checked. Sums wrap modulo 2^32, which the algorithm relies on.
void compress(State& state, const unsigned char* block) {
  std::array<std::uint32_t, 64> w{};
  for (std::size_t t = 0; t < 16; ++t) w[t] = load_be32(block + 4 * t);
  // Each further word depends on words 2, 7, 15 and 16 places back, so the schedule has to be
  // filled in ascending order.
  for (std::size_t t = 16; t < 64; ++t) {
    const std::uint32_t s0 = std::rotr(w[t - 15], 7) ^ std::rotr(w[t - 15], 18) ^ (w[t - 15] >> 3);
    const std::uint32_t s1 = std::rotr(w[t - 2], 17) ^ std::rotr(w[t - 2], 19) ^ (w[t - 2] >> 10);
    w[t] = w[t - 16] + s0 + w[t - 7] + s1;
  }
  // The binding copies the state, so the rounds leave the old values intact for the addition at
  // the end.
  auto [a, b, c, d, e, f, g, h] = state;
  for (std::size_t t = 0; t < 64; ++t) {
    const std::uint32_t sum1 = std::rotr(e, 6) ^ std::rotr(e, 11) ^ std::rotr(e, 25);
    const std::uint32_t choose = (e & f) ^ (~e & g);
    const std::uint32_t t1 = h + sum1 + choose + kRoundConstants[t] + w[t];
    const std::uint32_t sum0 = std::rotr(a, 2) ^ std::rotr(a, 13) ^ std::rotr(a, 22);
    const std::uint32_t majority = (a & b) ^ (a & c) ^ (b & c);
    const std::uint32_t t2 = sum0 + majority;
    // The words shift down from the last to the first; another order would overwrite a value
    // before it is passed on.
    h = g;
    g = f;
    f = e;
    e = d + t1;
    d = c;
    c = b;
    b = a;
    a = t1 + t2;
  }
  const State working{a, b, c, d, e, f, g, h};
  for (std::size_t i = 0; i < state.size(); ++i) state[i] += working[i];
}

}  // namespace

Sha256Digest sha256_portable(std::string_view bytes) {
  State state = kInitialState;
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t full_blocks = bytes.size() / kBlockBytes;
  for (std::size_t i = 0; i < full_blocks; ++i) compress(state, data + i * kBlockBytes);

  // The tail, the 0x80 marker and the 64-bit bit length fill one or two blocks.
  std::array<unsigned char, 2 * kBlockBytes> tail{};
  const std::size_t tail_bytes = bytes.size() % kBlockBytes;
  for (std::size_t i = 0; i < tail_bytes; ++i) tail[i] = data[full_blocks * kBlockBytes + i];
  tail[tail_bytes] = 0x80;
  // A tail of 55 bytes fits one block, as 55 + 1 + 8 = 64; with 56 the sum is 65 and a second
  // block is needed. The zero-initialised buffer supplies the padding between marker and length.
  const std::size_t tail_blocks = tail_bytes + 1 + kLengthFieldBytes > kBlockBytes ? 2 : 1;
  const std::uint64_t bit_length = static_cast<std::uint64_t>(bytes.size()) * 8;
  const std::size_t tail_end = tail_blocks * kBlockBytes;
  for (std::size_t i = 0; i < kLengthFieldBytes; ++i) {
    // Fills the length from the last byte backwards, which makes it big-endian: "abc" is 24 bits,
    // so the block ends in 0x18.
    tail[tail_end - 1 - i] = static_cast<unsigned char>(bit_length >> (8 * i));
  }
  for (std::size_t i = 0; i < tail_blocks; ++i) compress(state, tail.data() + i * kBlockBytes);

  Sha256Digest digest{};
  for (std::size_t i = 0; i < state.size(); ++i) {
    for (std::size_t j = 0; j < 4; ++j) {
      digest[4 * i + j] = static_cast<std::uint8_t>(state[i] >> (24 - 8 * j));
    }
  }
  return digest;
}

}  // namespace tavoro::core
