// The sealer of a host that holds a key of its own rather than a credential
// store (the browser's device key, the command-line tool's key file): the core's
// ChaCha20-Poly1305 under that key, so every such host seals alike and no
// platform cipher is needed where the page cannot give one.
#pragma once

#include <string>

#include "core/error.hpp"
#include "core/seal/backup.hpp"
#include "core/seal/seal_bytes.hpp"
#include "db/base/sync/sync_key.hpp"

namespace tavoro::db {

inline constexpr std::size_t kMetaSealingKeyBytes = 32;

// Seals under `key` (kMetaSealingKeyBytes) with a fresh nonce from `random`; the
// business and the meta key, joined by NUL, are the associated data. The sealed
// text is base64 of nonce, ciphertext and tag. A value that does not open (another
// key, business or meta key, or changed) opens as none.
MetaSealer key_meta_sealer(core::seal::SecretBytes key, std::string business_id,
                           core::seal::RandomFill random);

// For a host that has no key to give (a browser that keeps none): sealing fails
// with `reason`, so the key is never stored in the clear, and nothing opens.
MetaSealer refusing_meta_sealer(core::EngineError reason);

}  // namespace tavoro::db
