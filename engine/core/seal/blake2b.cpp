/*
 * Hashes data of any length by filling a 128-byte buffer and folding each full block into eight
 * 64-bit words. The constructor mixes the output and key sizes into the state, update gathers
 * bytes, and finish pads, compresses the last block and writes the result out. Buffer, byte
 * counter and state live in the object, so one object makes one hash; blake2b does the whole run
 * for a caller with all its data at hand.
 */
#include "core/seal/blake2b.hpp"

#include <algorithm>

namespace tavoro::core::seal {
namespace {

constexpr std::array<std::uint64_t, 8> kBlake2bIv = {
    0x6a09e667f3bcc908ULL, 0xbb67ae8584caa73bULL, 0x3c6ef372fe94f82bULL, 0xa54ff53a5f1d36f1ULL,
    0x510e527fade682d1ULL, 0x9b05688c2b3e6c1fULL, 0x1f83d9abfb41bd6bULL, 0x5be0cd19137e2179ULL};

// Rows 10 and 11 repeat rows 0 and 1, so the twelve rounds can walk the table without taking an
// index modulo ten.
constexpr std::uint8_t kBlake2bSigma[12][16] = {
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
    {14, 10, 4, 8, 9, 15, 13, 6, 1, 12, 0, 2, 11, 7, 5, 3},
    {11, 8, 12, 0, 5, 2, 15, 13, 10, 14, 3, 6, 7, 1, 9, 4},
    {7, 9, 3, 1, 13, 12, 11, 14, 2, 6, 5, 10, 4, 0, 15, 8},
    {9, 0, 5, 7, 2, 4, 10, 15, 14, 1, 11, 12, 6, 8, 3, 13},
    {2, 12, 6, 10, 0, 11, 8, 3, 4, 13, 7, 5, 15, 14, 1, 9},
    {12, 5, 1, 15, 14, 13, 4, 10, 0, 7, 6, 3, 9, 2, 8, 11},
    {13, 11, 7, 14, 12, 1, 3, 9, 5, 0, 15, 4, 8, 6, 2, 10},
    {6, 15, 14, 9, 11, 3, 0, 8, 12, 2, 13, 7, 1, 4, 10, 5},
    {10, 2, 8, 4, 7, 6, 1, 5, 15, 11, 9, 14, 3, 12, 13, 0},
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
    {14, 10, 4, 8, 9, 15, 13, 6, 1, 12, 0, 2, 11, 7, 5, 3},
};

inline std::uint64_t blake2b_rotr(std::uint64_t x, int n) {
  return (x >> n) | (x << (64 - n));
}

inline void blake2b_mix(std::uint64_t* v, int a, int b, int c, int d, std::uint64_t x,
                        std::uint64_t y) {
  v[a] = v[a] + v[b] + x;
  v[d] = blake2b_rotr(v[d] ^ v[a], 32);
  v[c] = v[c] + v[d];
  v[b] = blake2b_rotr(v[b] ^ v[c], 24);
  v[a] = v[a] + v[b] + y;
  v[d] = blake2b_rotr(v[d] ^ v[a], 16);
  v[c] = v[c] + v[d];
  v[b] = blake2b_rotr(v[b] ^ v[c], 63);
}

}  // namespace

Blake2b::Blake2b(std::size_t out_size, ByteView key) : h_(kBlake2bIv), out_size_(out_size) {
  // Binds the hash to its sizes: 32 bytes without a key gives 0x01010020, so a 32-byte hash is not
  // the start of a 64-byte one.
  h_[0] ^= 0x01010000ULL ^ (static_cast<std::uint64_t>(key.size()) << 8) ^ out_size;
  if (!key.empty()) {
    std::array<std::uint8_t, kBlockSize> block{};
    std::copy(key.begin(), key.end(), block.begin());
    // The key fills a whole zero-padded block of its own, which stays in the buffer until data
    // follows; with no data it is the final block.
    update(block);
    wipe(block.data(), block.size());
  }
}

Blake2b::~Blake2b() {
  wipe(h_.data(), sizeof(h_));
  wipe(buf_.data(), buf_.size());
}

// The caller must already have added this block's bytes to the counter.
void Blake2b::compress(bool last) {
  std::uint64_t m[16];
  for (int i = 0; i < 16; ++i) {
    m[i] = load_le64(buf_.data() + 8 * i);
  }
  std::uint64_t v[16];
  for (std::size_t i = 0; i < 8; ++i) {
    v[i] = h_[i];
    v[i + 8] = kBlake2bIv[i];
  }
  v[12] ^= t0_;
  v[13] ^= t1_;
  if (last) {
    v[14] = ~v[14];
  }
  for (const auto& s : kBlake2bSigma) {
    blake2b_mix(v, 0, 4, 8, 12, m[s[0]], m[s[1]]);
    blake2b_mix(v, 1, 5, 9, 13, m[s[2]], m[s[3]]);
    blake2b_mix(v, 2, 6, 10, 14, m[s[4]], m[s[5]]);
    blake2b_mix(v, 3, 7, 11, 15, m[s[6]], m[s[7]]);
    blake2b_mix(v, 0, 5, 10, 15, m[s[8]], m[s[9]]);
    blake2b_mix(v, 1, 6, 11, 12, m[s[10]], m[s[11]]);
    blake2b_mix(v, 2, 7, 8, 13, m[s[12]], m[s[13]]);
    blake2b_mix(v, 3, 4, 9, 14, m[s[14]], m[s[15]]);
  }
  for (std::size_t i = 0; i < 8; ++i) {
    h_[i] ^= v[i] ^ v[i + 8];
  }
  wipe(m, sizeof(m));
  wipe(v, sizeof(v));
}

void Blake2b::update(ByteView data) {
  std::size_t at = 0;
  while (at < data.size()) {
    // The last block must be compressed with the final flag, so a full buffer
    // waits until more data shows that it is not the last.
    if (buf_len_ == kBlockSize) {
      t0_ += kBlockSize;
      // A sum below what was added means the low word wrapped.
      if (t0_ < kBlockSize) {
        ++t1_;
      }
      compress(false);
      buf_len_ = 0;
    }
    const std::size_t take = std::min(kBlockSize - buf_len_, data.size() - at);
    std::copy_n(data.data() + at, take, buf_.data() + buf_len_);
    buf_len_ += take;
    at += take;
  }
}

void Blake2b::update_le32(std::uint32_t value) {
  std::uint8_t le[4];
  store_le32(le, value);
  update(le);
}

void Blake2b::finish(std::uint8_t* out) {
  // Counts the buffered bytes but not the zero padding: a 300-byte message arrives here with 256
  // counted and 44 buffered.
  t0_ += buf_len_;
  if (t0_ < buf_len_) {
    ++t1_;
  }
  std::fill(buf_.data() + buf_len_, buf_.data() + kBlockSize, std::uint8_t{0});
  compress(true);
  std::uint8_t full[kMaxOutput];
  for (std::size_t i = 0; i < 8; ++i) {
    store_le64(full + 8 * i, h_[i]);
  }
  std::copy_n(full, out_size_, out);
  wipe(full, sizeof(full));
}

Bytes blake2b(std::size_t out_size, ByteView data, ByteView key) {
  Blake2b state(out_size, key);
  state.update(data);
  Bytes out(out_size);
  state.finish(out.data());
  return out;
}

}  // namespace tavoro::core::seal
