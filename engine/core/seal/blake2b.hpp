// BLAKE2b (RFC 7693): the hash under Argon2id.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "core/seal/seal_bytes.hpp"

namespace tavoro::core::seal {

class Blake2b {
 public:
  static constexpr std::size_t kMaxOutput = 64;
  static constexpr std::size_t kBlockSize = 128;

  // out_size is 1..64 and key at most 64 bytes; callers inside this module
  // keep to that, so a wrong size is a broken invariant, not bad input.
  explicit Blake2b(std::size_t out_size, ByteView key = {});
  ~Blake2b();
  Blake2b(const Blake2b&) = delete;
  Blake2b& operator=(const Blake2b&) = delete;

  void update(ByteView data);
  void update_le32(std::uint32_t value);
  // Writes out_size bytes; the object is spent afterwards.
  void finish(std::uint8_t* out);

 private:
  void compress(bool last);

  std::array<std::uint64_t, 8> h_{};
  std::uint64_t t0_ = 0;
  std::uint64_t t1_ = 0;
  std::array<std::uint8_t, kBlockSize> buf_{};
  std::size_t buf_len_ = 0;
  std::size_t out_size_;
};

Bytes blake2b(std::size_t out_size, ByteView data, ByteView key = {});

}  // namespace tavoro::core::seal
