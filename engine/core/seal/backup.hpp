// Encrypted backup files of a whole book.
//
// A backup opens with either of two secrets, the owner's passphrase or the
// recovery key printed at set-up, and its header stays readable without either
// so the restore screen can say whose books a file holds before asking for one.
// The book is sealed once under a random data key; that key is sealed twice,
// under an Argon2id key of each secret.
//
// File layout (integers little-endian):
//
//   offset   size  field
//   0        8     magic "TAVOROBK"
//   8        4     format version, 2
//   12       4     header length n, at most kMaxBackupHeaderSize
//   16       n     header: a JSON object (createdAt, appVersion, packId,
//                  companyName), UTF-8
//   16+n     88    passphrase slot
//   104+n    88    recovery-key slot
//   192+n    12    book nonce
//   204+n    32    BLAKE2b-256 of bytes 0 .. 204+n, unkeyed
//   236+n    ...   book sealed with ChaCha20-Poly1305 under the data key, with
//                  bytes 0 .. 236+n as associated data (so a changed header,
//                  slot or nonce fails the tag), then its 16-byte tag
//
// Files of format version 1 are the same without the digest (the book sealed with
// bytes 0 .. 204+n as associated data); they still open.
//
// A slot that does not open looks the same whether the secret is wrong or the
// slot was changed; the unkeyed digest tells a damaged file from a wrong
// secret before any key is derived. It proves nothing against a forger, who
// can write it again: the book's tag is what holds against one.
//
// A slot:
//
//   0    16  Argon2id salt
//   16   4   memory in KiB
//   20   4   passes
//   24   4   lanes
//   28   12  nonce
//   40   48  the 32-byte data key sealed under the Argon2id key of the secret,
//            with slot bytes 0 .. 28 as associated data, then its tag
//
// The cost parameters travel in the slot so that later versions can raise them
// and still open older files; a reader refuses any above the kMaxBackup limits
// before spending memory on them, since the file may come from anyone.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "core/error.hpp"
#include "core/json.hpp"
#include "core/seal/seal_bytes.hpp"

namespace tavoro::core::seal {

// Fills the span with cryptographically secure random bytes. The browser module
// and the desktop host each pass their own.
using RandomFill = std::function<void(std::span<std::uint8_t>)>;

struct BackupCost {
  std::uint32_t memory_kib = 0;
  std::uint32_t passes = 0;
};

// 64 MiB and three passes: RFC 9106's choice for machines without much memory to
// spare. Making a backup derives two keys and opening one derives one or two; the
// portable Argon2id in the browser takes well under a second per key at this
// cost, and ChaCha20-Poly1305 over a 50 MB book a fraction of one more, so the
// whole stays under five seconds, while each guess at a passphrase costs an
// attacker 64 MiB of memory for as long.
inline constexpr BackupCost kBackupCost{.memory_kib = 64 * 1024, .passes = 3};

// Limits on what a file may ask of the reader: no more than this program ever
// writes, so a crafted file cannot make opening it cost more than opening a real
// one (nor ask for memory the browser module may fail to get). A version that
// raises kBackupCost raises these with it, and still opens every older file.
inline constexpr std::uint32_t kMaxBackupMemoryKib = kBackupCost.memory_kib;
inline constexpr std::uint32_t kMaxBackupPasses = kBackupCost.passes;
inline constexpr std::uint32_t kMaxBackupLanes = 1;
inline constexpr std::size_t kMaxBackupHeaderSize = 64 * 1024;

inline constexpr std::size_t kBackupDataKeySize = 32;
inline constexpr std::size_t kWrappedKeySize = 88;

// A slot holding data_key sealed under the secret.
Bytes wrap_key(ByteView data_key, std::string_view secret, const RandomFill& random,
               BackupCost cost);
// The data key of a slot; WRONG_SECRET when the secret does not open it,
// INVALID_BACKUP when the slot is not one wrap_key makes.
Result<SecretBytes> unwrap_key(ByteView wrapped, std::string_view secret);

// Eight groups of four upper-case letters and digits joined by hyphens, 160
// random bits from an alphabet without I, L, O and U, which read like digits.
std::string generate_recovery_key(const RandomFill& random);
// Eight groups of four letters or digits separated by hyphens, in any case.
bool is_recovery_key_form(std::string_view text);

// INVALID_INPUT when the header is not an object or too long, the passphrase
// is empty or the recovery key is not in its form.
Result<Bytes> encrypt_backup(ByteView book, const Json& header, std::string_view passphrase,
                             std::string_view recovery_key, const RandomFill& random,
                             BackupCost cost = kBackupCost);
// The book's bytes. A secret in the recovery key's form is tried (upper-cased)
// as the recovery key and then as the passphrase, anything else as the
// passphrase; WRONG_SECRET when neither opens it, INVALID_BACKUP when the file
// is not an intact backup (its digest is checked before either slot).
Result<Bytes> decrypt_backup(ByteView file, std::string_view secret);
// The header, read without either secret (nor the digest: a file whose
// header was changed still says whose books it claims to hold).
Result<Json> read_backup_meta(ByteView file);

}  // namespace tavoro::core::seal
