/*
 * Encrypts bytes and authenticates them together with associated data that stays readable.
 * chacha20_xor turns key, nonce and block counter into a keystream; block 0 yields the one-time
 * Poly1305 key and the data starts at block 1. aead_seal encrypts first and then has aead_tag
 * cover the ciphertext, and aead_open recomputes that tag before it decrypts. Callers must not use
 * a nonce for two messages under one key, since that repeats both the keystream and the one-time
 * key.
 */
#include "core/seal/chacha20_poly1305.hpp"

#include <algorithm>

namespace tavoro::core::seal {
namespace {

inline std::uint32_t chacha_rotl(std::uint32_t x, int n) {
  return (x << n) | (x >> (32 - n));
}

inline void chacha_quarter(std::uint32_t* x, int a, int b, int c, int d) {
  x[a] += x[b];
  x[d] = chacha_rotl(x[d] ^ x[a], 16);
  x[c] += x[d];
  x[b] = chacha_rotl(x[b] ^ x[c], 12);
  x[a] += x[b];
  x[d] = chacha_rotl(x[d] ^ x[a], 8);
  x[c] += x[d];
  x[b] = chacha_rotl(x[b] ^ x[c], 7);
}

void chacha_block(const std::uint32_t (&input)[16], std::uint8_t (&out)[64]) {
  std::uint32_t x[16];
  std::copy_n(input, 16, x);
  for (int i = 0; i < 10; ++i) {
    chacha_quarter(x, 0, 4, 8, 12);
    chacha_quarter(x, 1, 5, 9, 13);
    chacha_quarter(x, 2, 6, 10, 14);
    chacha_quarter(x, 3, 7, 11, 15);
    chacha_quarter(x, 0, 5, 10, 15);
    chacha_quarter(x, 1, 6, 11, 12);
    chacha_quarter(x, 2, 7, 8, 13);
    chacha_quarter(x, 3, 4, 9, 14);
  }
  for (int i = 0; i < 16; ++i) {
    // Without adding the input back, the rounds could be run in reverse from the output to the
    // key.
    store_le32(out + 4 * i, x[i] + input[i]);
  }
  wipe(x, sizeof(x));
}

// Poly1305 over 26-bit limbs so every product fits 64 bits: no 128-bit type,
// which standard C++ lacks.
class Poly1305 {
 public:
  // Splits the first 16 key bytes into limbs; limb 1 starts at bit 26, which is bit 2 of byte 3,
  // hence the load at 3 and the shift by 2. The masks also clear the bits Poly1305 requires to be
  // zero in r.
  explicit Poly1305(const std::uint8_t* key) {
    r_[0] = load_le32(key + 0) & 0x3ffffff;
    r_[1] = (load_le32(key + 3) >> 2) & 0x3ffff03;
    r_[2] = (load_le32(key + 6) >> 4) & 0x3ffc0ff;
    r_[3] = (load_le32(key + 9) >> 6) & 0x3f03fff;
    r_[4] = (load_le32(key + 12) >> 8) & 0x00fffff;
    for (int i = 0; i < 4; ++i) {
      pad_[i] = load_le32(key + 16 + 4 * i);
    }
  }
  ~Poly1305() {
    wipe(r_, sizeof(r_));
    wipe(h_, sizeof(h_));
    wipe(pad_, sizeof(pad_));
    wipe(buf_, sizeof(buf_));
  }
  Poly1305(const Poly1305&) = delete;
  Poly1305& operator=(const Poly1305&) = delete;

  void update(const std::uint8_t* m, std::size_t size) {
    if (buf_len_ > 0) {
      const std::size_t take = std::min<std::size_t>(16 - buf_len_, size);
      std::copy_n(m, take, buf_ + buf_len_);
      buf_len_ += take;
      m += take;
      size -= take;
      if (buf_len_ < 16) {
        return;
      }
      // Limb 4 starts at bit 104, so 1 << 24 in it is bit 128, the one Poly1305 sets above each
      // full block.
      blocks(buf_, 16, 1U << 24);
      buf_len_ = 0;
    }
    // Of 37 bytes, 32 go straight through and 5 wait in the buffer, so fewer than 16 are ever left
    // there.
    const std::size_t whole = size & ~static_cast<std::size_t>(15);
    blocks(m, whole, 1U << 24);
    std::copy_n(m + whole, size - whole, buf_);
    buf_len_ = size - whole;
  }

  // Zero bytes up to the next 16-byte boundary, as the AEAD lays out its input.
  void pad_to_block() {
    if (buf_len_ > 0) {
      std::fill(buf_ + buf_len_, buf_ + 16, 0);
      blocks(buf_, 16, 1U << 24);
      buf_len_ = 0;
    }
  }

  std::array<std::uint8_t, 16> finish() {
    if (buf_len_ > 0) {
      // A short last block carries its 1 right after the data, at byte 5 for 5 bytes, so the bit
      // above the block stays 0. Zeros at the end of a message therefore still change the tag.
      buf_[buf_len_] = 1;
      std::fill(buf_ + buf_len_ + 1, buf_ + 16, 0);
      blocks(buf_, 16, 0);
    }
    std::uint32_t h0 = h_[0], h1 = h_[1], h2 = h_[2], h3 = h_[3], h4 = h_[4];
    std::uint32_t c = h1 >> 26;
    h1 &= 0x3ffffff;
    h2 += c;
    c = h2 >> 26;
    h2 &= 0x3ffffff;
    h3 += c;
    c = h3 >> 26;
    h3 &= 0x3ffffff;
    h4 += c;
    c = h4 >> 26;
    h4 &= 0x3ffffff;
    // 2^130 is 5 modulo p = 2^130 - 5, so a carry out of the top limb comes back in as five times
    // itself.
    h0 += c * 5;
    c = h0 >> 26;
    h0 &= 0x3ffffff;
    h1 += c;

    // h - p, chosen without a branch when h >= p.
    std::uint32_t g0 = h0 + 5;
    c = g0 >> 26;
    g0 &= 0x3ffffff;
    std::uint32_t g1 = h1 + c;
    c = g1 >> 26;
    g1 &= 0x3ffffff;
    std::uint32_t g2 = h2 + c;
    c = g2 >> 26;
    g2 &= 0x3ffffff;
    std::uint32_t g3 = h3 + c;
    c = g3 >> 26;
    g3 &= 0x3ffffff;
    std::uint32_t g4 = h4 + c - (1U << 26);
    // When h is below p, the subtraction in g4 goes negative, its top bit is 1 and the mask 0,
    // which keeps h; otherwise the mask is all ones and picks g. For h = p, g is 0.
    std::uint32_t mask = (g4 >> 31) - 1;
    g0 &= mask;
    g1 &= mask;
    g2 &= mask;
    g3 &= mask;
    g4 &= mask;
    mask = ~mask;
    h0 = (h0 & mask) | g0;
    h1 = (h1 & mask) | g1;
    h2 = (h2 & mask) | g2;
    h3 = (h3 & mask) | g3;
    h4 = (h4 & mask) | g4;

    h0 = h0 | (h1 << 26);
    h1 = (h1 >> 6) | (h2 << 20);
    h2 = (h2 >> 12) | (h3 << 14);
    h3 = (h3 >> 18) | (h4 << 8);

    // Adds the pad modulo 2^128, so the carry out of the last word is dropped.
    std::uint64_t f = static_cast<std::uint64_t>(h0) + pad_[0];
    h0 = static_cast<std::uint32_t>(f);
    f = static_cast<std::uint64_t>(h1) + pad_[1] + (f >> 32);
    h1 = static_cast<std::uint32_t>(f);
    f = static_cast<std::uint64_t>(h2) + pad_[2] + (f >> 32);
    h2 = static_cast<std::uint32_t>(f);
    f = static_cast<std::uint64_t>(h3) + pad_[3] + (f >> 32);
    h3 = static_cast<std::uint32_t>(f);

    std::array<std::uint8_t, 16> tag{};
    store_le32(tag.data() + 0, h0);
    store_le32(tag.data() + 4, h1);
    store_le32(tag.data() + 8, h2);
    store_le32(tag.data() + 12, h3);
    return tag;
  }

 private:
  void blocks(const std::uint8_t* m, std::size_t size, std::uint32_t hibit) {
    const std::uint64_t r0 = r_[0], r1 = r_[1], r2 = r_[2], r3 = r_[3], r4 = r_[4];
    const std::uint64_t s1 = r1 * 5, s2 = r2 * 5, s3 = r3 * 5, s4 = r4 * 5;
    std::uint32_t h0 = h_[0], h1 = h_[1], h2 = h_[2], h3 = h_[3], h4 = h_[4];
    for (; size >= 16; m += 16, size -= 16) {
      h0 += load_le32(m + 0) & 0x3ffffff;
      h1 += (load_le32(m + 3) >> 2) & 0x3ffffff;
      h2 += (load_le32(m + 6) >> 4) & 0x3ffffff;
      h3 += (load_le32(m + 9) >> 6) & 0x3ffffff;
      h4 += (load_le32(m + 12) >> 8) | hibit;
      // The r and s values are 64-bit, which widens each product; s holds 5 * r for the terms that
      // pass 2^130.
      const std::uint64_t d0 = h0 * r0 + h1 * s4 + h2 * s3 + h3 * s2 + h4 * s1;
      std::uint64_t d1 = h0 * r1 + h1 * r0 + h2 * s4 + h3 * s3 + h4 * s2;
      std::uint64_t d2 = h0 * r2 + h1 * r1 + h2 * r0 + h3 * s4 + h4 * s3;
      std::uint64_t d3 = h0 * r3 + h1 * r2 + h2 * r1 + h3 * r0 + h4 * s4;
      std::uint64_t d4 = h0 * r4 + h1 * r3 + h2 * r2 + h3 * r1 + h4 * r0;
      std::uint32_t c = static_cast<std::uint32_t>(d0 >> 26);
      h0 = static_cast<std::uint32_t>(d0) & 0x3ffffff;
      d1 += c;
      c = static_cast<std::uint32_t>(d1 >> 26);
      h1 = static_cast<std::uint32_t>(d1) & 0x3ffffff;
      d2 += c;
      c = static_cast<std::uint32_t>(d2 >> 26);
      h2 = static_cast<std::uint32_t>(d2) & 0x3ffffff;
      d3 += c;
      c = static_cast<std::uint32_t>(d3 >> 26);
      h3 = static_cast<std::uint32_t>(d3) & 0x3ffffff;
      d4 += c;
      c = static_cast<std::uint32_t>(d4 >> 26);
      h4 = static_cast<std::uint32_t>(d4) & 0x3ffffff;
      h0 += c * 5;
      c = h0 >> 26;
      h0 &= 0x3ffffff;
      // h1 may be left slightly over 26 bits, which the next block tolerates and finish carries on
      // before it compares.
      h1 += c;
    }
    h_[0] = h0;
    h_[1] = h1;
    h_[2] = h2;
    h_[3] = h3;
    h_[4] = h4;
  }

  std::uint32_t r_[5]{};
  std::uint32_t h_[5]{};
  std::uint32_t pad_[4]{};
  std::uint8_t buf_[16]{};
  std::size_t buf_len_ = 0;
};

std::array<std::uint8_t, 16> aead_tag(ByteView key, ByteView nonce, ByteView ciphertext,
                                      ByteView associated) {
  std::uint8_t otk[64] = {};
  // Over zeros the xor leaves the bare keystream, of which Poly1305 takes the first 32 bytes.
  chacha20_xor(key, nonce, 0, otk, sizeof(otk));
  Poly1305 mac(otk);
  wipe(otk, sizeof(otk));
  mac.update(associated.data(), associated.size());
  mac.pad_to_block();
  mac.update(ciphertext.data(), ciphertext.size());
  mac.pad_to_block();
  std::uint8_t lengths[16];
  // The lengths keep the padding unambiguous: without them, a zero byte ending the associated data
  // could pass for padding.
  store_le64(lengths, associated.size());
  store_le64(lengths + 8, ciphertext.size());
  mac.update(lengths, sizeof(lengths));
  return mac.finish();
}

}  // namespace

// Works in place and undoes itself when run again. Reads 32 key bytes and 12 nonce bytes; the
// counter wraps after 2^32 blocks, 256 GiB, and the keystream would then repeat.
void chacha20_xor(ByteView key, ByteView nonce, std::uint32_t counter, std::uint8_t* data,
                  std::size_t size) {
  std::uint32_t state[16] = {0x61707865, 0x3320646e, 0x79622d32, 0x6b206574};
  for (int i = 0; i < 8; ++i) {
    state[4 + i] = load_le32(key.data() + 4 * i);
  }
  state[12] = counter;
  for (int i = 0; i < 3; ++i) {
    state[13 + i] = load_le32(nonce.data() + 4 * i);
  }
  std::uint8_t stream[64];
  while (size > 0) {
    chacha_block(state, stream);
    const std::size_t take = std::min<std::size_t>(64, size);
    for (std::size_t i = 0; i < take; ++i) {
      data[i] ^= stream[i];
    }
    data += take;
    size -= take;
    ++state[12];
  }
  wipe(stream, sizeof(stream));
  wipe(state, sizeof(state));
}

std::array<std::uint8_t, 16> poly1305(ByteView key, ByteView message) {
  Poly1305 mac(key.data());
  mac.update(message.data(), message.size());
  return mac.finish();
}

Bytes aead_seal(ByteView key, ByteView nonce, ByteView plaintext, ByteView associated) {
  Bytes out(plaintext.begin(), plaintext.end());
  chacha20_xor(key, nonce, 1, out.data(), out.size());
  const auto tag = aead_tag(key, nonce, out, associated);
  out.insert(out.end(), tag.begin(), tag.end());
  return out;
}

std::optional<Bytes> aead_open(ByteView key, ByteView nonce, ByteView sealed, ByteView associated) {
  // Exactly 16 bytes is long enough: a tag alone can open to an empty plaintext.
  if (sealed.size() < kAeadTagSize) {
    return std::nullopt;
  }
  const ByteView ciphertext = sealed.first(sealed.size() - kAeadTagSize);
  const auto expected = aead_tag(key, nonce, ciphertext, associated);
  if (!equal_constant_time(expected, sealed.last(kAeadTagSize))) {
    return std::nullopt;
  }
  // Reached only once the tag has matched, so data that fails it is not decrypted.
  Bytes out(ciphertext.begin(), ciphertext.end());
  chacha20_xor(key, nonce, 1, out.data(), out.size());
  return out;
}

}  // namespace tavoro::core::seal
