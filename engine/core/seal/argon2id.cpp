/*
 * Computes an Argon2id tag by filling a large array of 1 KiB blocks, each mixed from the block
 * before it and an earlier one picked pseudo-randomly. The inputs are hashed into a seed, which
 * gives the first two blocks of every lane; then passes, slices and lanes are walked in that
 * nesting, and the lanes' last blocks are XORed and hashed into the tag. The block array is the
 * one shared state, and a slice must be finished in all lanes before the next begins. Callers
 * check the parameters first, because the index arithmetic relies on their limits.
 */
#include "core/seal/argon2id.hpp"

#include <algorithm>
#include <array>

#include "core/seal/blake2b.hpp"

namespace tavoro::core::seal {
namespace {

constexpr std::uint32_t kArgonVersion = 0x13;
constexpr std::uint32_t kArgonTypeId = 2;
// Each pass is cut into this many slices; blocks of another lane may be referenced only from
// slices that lane has finished.
constexpr std::uint32_t kArgonSyncPoints = 4;
constexpr std::size_t kArgonBlockWords = 128;
constexpr std::size_t kArgonBlockBytes = 1024;

// Starts as all zeros, which the address generation in argon_fill_segment relies on.
struct ArgonBlock {
  std::array<std::uint64_t, kArgonBlockWords> v{};
};

// n must be 1 to 63: at 0 the left shift would be by 64, which is undefined.
inline std::uint64_t argon_rotr(std::uint64_t x, int n) {
  return (x >> n) | (x << (64 - n));
}

// BLAKE2b's mixing with the multiplication Argon2 adds to it.
inline std::uint64_t argon_fblamka(std::uint64_t x, std::uint64_t y) {
  // Only the low halves are multiplied, so the product fits 64 bits; the doubling and the sums
  // wrap modulo 2^64, as the algorithm wants.
  const std::uint64_t lo = 0xffffffffULL;
  return x + y + 2 * ((x & lo) * (y & lo));
}

inline void argon_gb(std::uint64_t& a, std::uint64_t& b, std::uint64_t& c, std::uint64_t& d) {
  a = argon_fblamka(a, b);
  d = argon_rotr(d ^ a, 32);
  c = argon_fblamka(c, d);
  b = argon_rotr(b ^ c, 24);
  a = argon_fblamka(a, b);
  d = argon_rotr(d ^ a, 16);
  c = argon_fblamka(c, d);
  b = argon_rotr(b ^ c, 63);
}

// The permutation P over sixteen words picked by index.
inline void argon_round(std::uint64_t* w, const std::size_t (&i)[16]) {
  // The first four calls mix the columns of a 4 × 4 matrix of words, the next four its diagonals,
  // so they must follow in this order.
  argon_gb(w[i[0]], w[i[4]], w[i[8]], w[i[12]]);
  argon_gb(w[i[1]], w[i[5]], w[i[9]], w[i[13]]);
  argon_gb(w[i[2]], w[i[6]], w[i[10]], w[i[14]]);
  argon_gb(w[i[3]], w[i[7]], w[i[11]], w[i[15]]);
  argon_gb(w[i[0]], w[i[5]], w[i[10]], w[i[15]]);
  argon_gb(w[i[1]], w[i[6]], w[i[11]], w[i[12]]);
  argon_gb(w[i[2]], w[i[7]], w[i[8]], w[i[13]]);
  argon_gb(w[i[3]], w[i[4]], w[i[9]], w[i[14]]);
}

// The compression G: next = P(prev ^ ref) ^ prev ^ ref, XORed into next's old
// value from the second pass on (version 0x13).
void argon_fill(const ArgonBlock& prev, const ArgonBlock& ref, ArgonBlock& next, bool with_xor) {
  // Both inputs and the old value of next are read into r and keep before next is written. So next
  // may be the same block as ref, which the address generation uses.
  ArgonBlock r;
  ArgonBlock keep;
  for (std::size_t k = 0; k < kArgonBlockWords; ++k) {
    r.v[k] = prev.v[k] ^ ref.v[k];
    keep.v[k] = with_xor ? r.v[k] ^ next.v[k] : r.v[k];
  }
  for (std::size_t row = 0; row < 8; ++row) {
    std::size_t idx[16];
    for (std::size_t k = 0; k < 16; ++k) {
      idx[k] = 16 * row + k;
    }
    argon_round(r.v.data(), idx);
  }
  // A column is a pair of neighbouring words from each of the eight rows: col 1 takes 2, 3, 18, 19
  // and so on to 114, 115.
  for (std::size_t col = 0; col < 8; ++col) {
    std::size_t idx[16];
    for (std::size_t k = 0; k < 8; ++k) {
      idx[2 * k] = 2 * col + 16 * k;
      idx[2 * k + 1] = 2 * col + 16 * k + 1;
    }
    argon_round(r.v.data(), idx);
  }
  // Adding the input back makes the step one-way; the permutation alone could be run backwards.
  for (std::size_t k = 0; k < kArgonBlockWords; ++k) {
    next.v[k] = keep.v[k] ^ r.v[k];
  }
}

// H' of RFC 9106 §3.3: BLAKE2b stretched to any output length.
void argon_hash_long(std::uint8_t* out, std::uint32_t out_size, ByteView in) {
  if (out_size <= Blake2b::kMaxOutput) {
    Blake2b h(out_size);
    h.update_le32(out_size);
    h.update(in);
    h.finish(out);
    return;
  }
  std::uint8_t v[Blake2b::kMaxOutput];
  {
    Blake2b h(Blake2b::kMaxOutput);
    h.update_le32(out_size);
    h.update(in);
    h.finish(v);
  }
  // Each 64-byte digest gives its first 32 bytes and feeds the next one; the last is used whole.
  // For 1024 bytes that is 30 × 32 plus a final 64.
  std::copy_n(v, 32, out);
  std::size_t at = 32;
  while (out_size - at > Blake2b::kMaxOutput) {
    Blake2b h(Blake2b::kMaxOutput);
    h.update(ByteView(v, Blake2b::kMaxOutput));
    h.finish(v);
    std::copy_n(v, 32, out + at);
    at += 32;
  }
  // Between 33 and 64 here, since the loop stops as soon as one digest can cover the rest.
  const std::size_t last = out_size - at;
  Blake2b h(last);
  h.update(ByteView(v, Blake2b::kMaxOutput));
  h.finish(out + at);
  wipe(v, sizeof(v));
}

void argon_block_from_bytes(ArgonBlock& b, const std::uint8_t* bytes) {
  for (std::size_t k = 0; k < kArgonBlockWords; ++k) {
    b.v[k] = load_le64(bytes + 8 * k);
  }
}

// A lane is lane_length consecutive blocks made of four segments, and the lanes lie one after
// another, so block i of lane l is at l × lane_length + i.
struct ArgonShape {
  std::uint32_t lanes;
  std::uint32_t passes;
  std::uint32_t blocks;  // m' of the RFC
  std::uint32_t lane_length;
  std::uint32_t segment_length;
};

// Where the reference block of the index-th block of a segment lies within its
// lane (RFC 9106 §3.4.1.2).
std::uint32_t argon_ref_index(const ArgonShape& s, std::uint32_t pass, std::uint32_t slice,
                              std::uint32_t index, std::uint32_t rand_low, bool same_lane) {
  // The number of blocks that may be referenced. The block just before the current one is left
  // out, as it is already the other input of the mix. In the very first slice index starts at 2,
  // which keeps this at least 1.
  std::uint32_t area;
  if (pass == 0) {
    if (slice == 0) {
      area = index - 1;
    } else if (same_lane) {
      area = slice * s.segment_length + index - 1;
    } else {
      area = slice * s.segment_length - (index == 0 ? 1 : 0);
    }
  } else if (same_lane) {
    area = s.lane_length - s.segment_length + index - 1;
  } else {
    area = s.lane_length - s.segment_length - (index == 0 ? 1 : 0);
  }
  // Squaring favours recent blocks. With an area of 10 and rand_low 0x80000000 the square's high
  // half is a quarter of 2^32, so rel is 10 - 1 - 2 = 7; a rand_low of 0 gives 9, the newest.
  std::uint64_t rel = rand_low;
  rel = (rel * rel) >> 32;
  rel = area - 1 - ((static_cast<std::uint64_t>(area) * rel) >> 32);
  // From the second pass on the window begins at the oldest segment, the one after the current,
  // and wraps round the lane. After the last slice that is segment 0 again.
  std::uint32_t start = 0;
  if (pass != 0 && slice != kArgonSyncPoints - 1) {
    start = (slice + 1) * s.segment_length;
  }
  return static_cast<std::uint32_t>((start + rel) % s.lane_length);
}

// Fills a quarter of one lane for one pass, strictly in order, as each block needs the one before.
// It never reads another lane's segment of the same slice, so the order of lanes does not matter.
void argon_fill_segment(std::vector<ArgonBlock>& memory, const ArgonShape& s, std::uint32_t pass,
                        std::uint32_t slice, std::uint32_t lane) {
  // Argon2id takes its references independently of the data in the first half
  // of the first pass, and from the data afterwards.
  const bool independent = pass == 0 && slice < kArgonSyncPoints / 2;
  ArgonBlock zero;
  ArgonBlock input;
  ArgonBlock address;
  if (independent) {
    input.v[0] = pass;
    input.v[1] = lane;
    input.v[2] = slice;
    input.v[3] = s.blocks;
    input.v[4] = s.passes;
    input.v[5] = kArgonTypeId;
  }
  const auto next_addresses = [&] {
    // The counter rises first, so the first address block is made with 1. Each call gives 128
    // pseudo-random words, one for each block to fill.
    ++input.v[6];
    argon_fill(zero, input, address, false);
    argon_fill(zero, address, address, false);
  };
  std::uint32_t first = 0;
  if (pass == 0 && slice == 0) {
    // Starting at 2 misses the refill at multiples of 128, so the first addresses are made here
    // and their words 0 and 1 go unused.
    first = 2;  // the first two blocks of each lane come from H0
    if (independent) {
      next_addresses();
    }
  }
  std::size_t current = static_cast<std::size_t>(lane) * s.lane_length +
                        static_cast<std::size_t>(slice) * s.segment_length + first;
  for (std::uint32_t i = first; i < s.segment_length; ++i, ++current) {
    // The first block of a lane follows that lane's last one. This happens only from the second
    // pass on, when the last block is already filled.
    const std::size_t previous =
        (current % s.lane_length == 0) ? current + s.lane_length - 1 : current - 1;
    std::uint64_t pseudo;
    if (independent) {
      if (i % kArgonBlockWords == 0) {
        next_addresses();
      }
      pseudo = address.v[i % kArgonBlockWords];
    } else {
      pseudo = memory[previous].v[0];
    }
    // The high half of the word picks the lane, the low half the block in it. In the first slice
    // no other lane has a finished segment, so the own lane is taken.
    std::uint32_t ref_lane = static_cast<std::uint32_t>((pseudo >> 32) % s.lanes);
    if (pass == 0 && slice == 0) {
      ref_lane = lane;
    }
    const std::uint32_t ref_index =
        argon_ref_index(s, pass, slice, i, static_cast<std::uint32_t>(pseudo), ref_lane == lane);
    const ArgonBlock& ref = memory[static_cast<std::size_t>(ref_lane) * s.lane_length + ref_index];
    argon_fill(memory[previous], ref, memory[current], pass != 0);
  }
}

}  // namespace

// The limit on lanes is tested before 8 × lanes is formed, so the product cannot overflow. Eight
// blocks a lane make segments of at least two, room for the two seeded blocks.
bool argon2_params_valid(const Argon2Params& p) {
  return p.lanes >= 1 && p.lanes <= 0xffffffU && p.passes >= 1 && p.tag_size >= 4 &&
         p.memory_kib >= 8 * p.lanes;
}

SecretBytes argon2id(ByteView password, ByteView salt, const Argon2Params& params, ByteView secret,
                     ByteView associated) {
  // The seed plus room for two 32-bit numbers, the block's index and its lane, rewritten for each
  // starting block.
  std::uint8_t h0[Blake2b::kMaxOutput + 8];
  {
    Blake2b h(Blake2b::kMaxOutput);
    h.update_le32(params.lanes);
    h.update_le32(params.tag_size);
    h.update_le32(params.memory_kib);
    h.update_le32(params.passes);
    h.update_le32(kArgonVersion);
    h.update_le32(kArgonTypeId);
    // Each input goes in behind its length, so moving a byte from the password to the salt gives
    // another seed.
    for (ByteView part : {password, salt, secret, associated}) {
      h.update_le32(static_cast<std::uint32_t>(part.size()));
      h.update(part);
    }
    h.finish(h0);
  }

  ArgonShape s{};
  s.lanes = params.lanes;
  s.passes = params.passes;
  // Rounded down to whole segments: 100 KiB over 3 lanes gives segments of 8 and 96 blocks in use.
  // The seed above still holds the requested 100.
  s.segment_length = params.memory_kib / (kArgonSyncPoints * params.lanes);
  s.lane_length = s.segment_length * kArgonSyncPoints;
  s.blocks = s.lane_length * params.lanes;

  std::vector<ArgonBlock> memory(s.blocks);
  std::uint8_t block_bytes[kArgonBlockBytes];
  for (std::uint32_t lane = 0; lane < s.lanes; ++lane) {
    for (std::uint32_t k = 0; k < 2; ++k) {
      store_le32(h0 + Blake2b::kMaxOutput, k);
      store_le32(h0 + Blake2b::kMaxOutput + 4, lane);
      argon_hash_long(block_bytes, kArgonBlockBytes, ByteView(h0, sizeof(h0)));
      argon_block_from_bytes(memory[static_cast<std::size_t>(lane) * s.lane_length + k],
                             block_bytes);
    }
  }
  wipe(h0, sizeof(h0));

  for (std::uint32_t pass = 0; pass < s.passes; ++pass) {
    for (std::uint32_t slice = 0; slice < kArgonSyncPoints; ++slice) {
      for (std::uint32_t lane = 0; lane < s.lanes; ++lane) {
        argon_fill_segment(memory, s, pass, slice, lane);
      }
    }
  }

  ArgonBlock final_block = memory[s.lane_length - 1];
  for (std::uint32_t lane = 1; lane < s.lanes; ++lane) {
    const ArgonBlock& last =
        memory[static_cast<std::size_t>(lane) * s.lane_length + s.lane_length - 1];
    for (std::size_t k = 0; k < kArgonBlockWords; ++k) {
      final_block.v[k] ^= last.v[k];
    }
  }
  for (std::size_t k = 0; k < kArgonBlockWords; ++k) {
    store_le64(block_bytes + 8 * k, final_block.v[k]);
  }
  SecretBytes tag(params.tag_size);
  argon_hash_long(tag.data(), params.tag_size, ByteView(block_bytes, kArgonBlockBytes));

  wipe(block_bytes, sizeof(block_bytes));
  wipe(final_block.v.data(), sizeof(final_block.v));
  wipe(memory.data(), memory.size() * sizeof(ArgonBlock));
  return tag;
}

}  // namespace tavoro::core::seal
