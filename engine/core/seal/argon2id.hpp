// Argon2id (RFC 9106, version 0x13): turns a passphrase or recovery key into a
// key-wrapping key at a cost in memory and time that makes guessing expensive.
#pragma once

#include <cstdint>

#include "core/seal/seal_bytes.hpp"

namespace tavoro::core::seal {

struct Argon2Params {
  std::uint32_t memory_kib = 0;  // at least 8 × lanes
  std::uint32_t passes = 0;      // at least 1
  std::uint32_t lanes = 1;       // 1..2^24 - 1
  std::uint32_t tag_size = 32;   // at least 4
};

// Whether the parameters are ones argon2id() accepts. File readers check the
// stored parameters with it before spending any memory on them.
bool argon2_params_valid(const Argon2Params& params);

// The tag of the password under the salt, with the optional secret and
// associated data of RFC 9106 §3.1. The parameters must be valid; the lanes are
// filled one after another, which gives the same tag as filling them in parallel.
SecretBytes argon2id(ByteView password, ByteView salt, const Argon2Params& params,
                     ByteView secret = {}, ByteView associated = {});

}  // namespace tavoro::core::seal
