/*
 * Writes and opens encrypted backup files. A random data key seals the book, and that key is
 * itself sealed twice, under the passphrase and under the recovery key, so either secret opens the
 * file. In front of the sealed book stand the magic, version, header length, JSON header, both key
 * slots, a nonce and a digest of all of these. Writing appends these parts strictly in order,
 * because the digest and the seal each cover the file as built so far. Reading first splits the
 * file into checked views, compares the digest, then opens a slot and last the book.
 */
#include "core/seal/backup.hpp"

#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "core/seal/argon2id.hpp"
#include "core/seal/blake2b.hpp"
#include "core/seal/chacha20_poly1305.hpp"

namespace tavoro::core::seal {
namespace {

constexpr std::array<std::uint8_t, 8> kBackupMagic = {'T', 'A', 'V', 'O', 'R', 'O', 'B', 'K'};
constexpr std::uint32_t kBackupFormatVersion = 2;
// Files of the first format, written before the digest, still open: they are
// somebody's books. Without the digest, a changed slot there reads as a wrong secret.
constexpr std::uint32_t kBackupFormatWithoutDigest = 1;
constexpr std::size_t kHeadDigestSize = 32;
constexpr std::size_t kBackupFixedHead = 16;  // magic, version, header length
constexpr std::size_t kSlotSaltSize = 16;
// A slot is the salt, three 32-bit Argon2 parameters, a nonce and the sealed data key. The
// parameters end at byte 28, and everything up to there is authenticated with the key.
constexpr std::size_t kSlotParamsEnd = kSlotSaltSize + 12;
constexpr std::uint32_t kSlotLanes = 1;
static_assert(kSlotLanes <= kMaxBackupLanes && kBackupCost.memory_kib <= kMaxBackupMemoryKib &&
                  kBackupCost.passes <= kMaxBackupPasses,
              "every backup this program writes must stay readable");
// Exactly 32 symbols, one for each five-bit value; I, L, O and U are left out.
constexpr std::string_view kRecoveryAlphabet = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";

ByteView backup_text_bytes(std::string_view text) {
  return ByteView(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

void append_le32(Bytes& out, std::uint32_t value) {
  std::uint8_t le[4];
  store_le32(le, value);
  out.insert(out.end(), le, le + 4);
}

Bytes random_bytes(const RandomFill& random, std::size_t size) {
  Bytes out(size);
  random(out);
  return out;
}

// Changes a to z only and leaves other bytes as they are, whatever the locale.
std::string upper_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 'a' + 'A');
    }
  }
  return out;
}

// Views into the file's bytes, valid only as long as those are. The digest is empty for the format
// without one; associated runs from the first byte to the start of the sealed book.
struct BackupParts {
  ByteView header;
  ByteView passphrase_slot;
  ByteView recovery_slot;
  ByteView nonce;
  ByteView digest;
  ByteView sealed;
  ByteView associated;
};

// The digest of everything before it: magic to nonce.
Bytes head_digest(ByteView head) {
  return blake2b(kHeadDigestSize, head);
}

Result<BackupParts> split_backup(ByteView file) {
  // The size comes first: the magic and both numbers below are read from these 16 bytes.
  if (file.size() < kBackupFixedHead ||
      !std::equal(kBackupMagic.begin(), kBackupMagic.end(), file.begin())) {
    return std::unexpected(invalid_backup());
  }
  const std::uint32_t version = load_le32(file.data() + 8);
  if (version != kBackupFormatVersion && version != kBackupFormatWithoutDigest) {
    return std::unexpected(invalid_backup());
  }
  const std::size_t header_size = load_le32(file.data() + 12);
  const std::size_t digest_at =
      kBackupFixedHead + header_size + 2 * kWrappedKeySize + kAeadNonceSize;
  const std::size_t digest_size = version == kBackupFormatVersion ? kHeadDigestSize : 0;
  const std::size_t body_at = digest_at + digest_size;
  // Nothing is cut out before both limits hold, since a span cut past its end is undefined. The
  // shortest body is a tag alone, the seal of an empty book.
  if (header_size > kMaxBackupHeaderSize || file.size() < body_at + kAeadTagSize) {
    return std::unexpected(invalid_backup());
  }
  BackupParts parts;
  std::size_t at = kBackupFixedHead;
  parts.header = file.subspan(at, header_size);
  at += header_size;
  parts.passphrase_slot = file.subspan(at, kWrappedKeySize);
  at += kWrappedKeySize;
  parts.recovery_slot = file.subspan(at, kWrappedKeySize);
  at += kWrappedKeySize;
  parts.nonce = file.subspan(at, kAeadNonceSize);
  parts.digest = file.subspan(digest_at, digest_size);
  parts.sealed = file.subspan(body_at);
  parts.associated = file.first(body_at);
  return parts;
}

Result<Json> parse_backup_header(ByteView header) {
  // As characters: libc++ has no char_traits for unsigned char.
  const std::string_view text(reinterpret_cast<const char*>(header.data()), header.size());
  Json parsed = core::parse_json(text);
  if (parsed.is_discarded() || !parsed.is_object()) {
    return std::unexpected(invalid_backup());
  }
  return parsed;
}

}  // namespace

// Derives a key from the secret and seals the data key with it. The salt and the cost are stored
// in the slot, so a file keeps opening after the default cost changes.
Bytes wrap_key(ByteView data_key, std::string_view secret, const RandomFill& random,
               BackupCost cost) {
  Bytes slot = random_bytes(random, kSlotSaltSize);
  append_le32(slot, cost.memory_kib);
  append_le32(slot, cost.passes);
  append_le32(slot, kSlotLanes);
  const Bytes nonce = random_bytes(random, kAeadNonceSize);
  slot.insert(slot.end(), nonce.begin(), nonce.end());
  const Argon2Params params{.memory_kib = cost.memory_kib,
                            .passes = cost.passes,
                            .lanes = kSlotLanes,
                            .tag_size = kAeadKeySize};
  const SecretBytes kek =
      argon2id(backup_text_bytes(secret), ByteView(slot).first(kSlotSaltSize), params);
  // The salt and parameters go in as associated data, so a slot in which they were changed no
  // longer opens.
  const Bytes sealed = aead_seal(kek.view(), nonce, data_key, ByteView(slot).first(kSlotParamsEnd));
  slot.insert(slot.end(), sealed.begin(), sealed.end());
  return slot;
}

Result<SecretBytes> unwrap_key(ByteView wrapped, std::string_view secret) {
  // With the exact size known, all fixed offsets below are in range.
  if (wrapped.size() != kWrappedKeySize) {
    return std::unexpected(invalid_backup());
  }
  const Argon2Params params{.memory_kib = load_le32(wrapped.data() + kSlotSaltSize),
                            .passes = load_le32(wrapped.data() + kSlotSaltSize + 4),
                            .lanes = load_le32(wrapped.data() + kSlotSaltSize + 8),
                            .tag_size = kAeadKeySize};
  // The cost is read from the file and decides how much memory argon2id takes, up to about 4 TiB
  // in a 32-bit count of KiB. So the ceilings are checked before the key is derived.
  if (!argon2_params_valid(params) || params.memory_kib > kMaxBackupMemoryKib ||
      params.passes > kMaxBackupPasses || params.lanes > kMaxBackupLanes) {
    return std::unexpected(invalid_backup());
  }
  const SecretBytes kek = argon2id(backup_text_bytes(secret), wrapped.first(kSlotSaltSize), params);
  auto key =
      aead_open(kek.view(), wrapped.subspan(kSlotParamsEnd, kAeadNonceSize),
                wrapped.subspan(kSlotParamsEnd + kAeadNonceSize), wrapped.first(kSlotParamsEnd));
  if (!key) {
    return std::unexpected(wrong_secret());
  }
  return SecretBytes(std::move(*key));
}

std::string generate_recovery_key(const RandomFill& random) {
  // 20 bytes are exactly 32 symbols of five bits.
  SecretBytes bits(20);
  random(std::span<std::uint8_t>(bits.data(), bits.size()));
  std::string key;
  for (std::size_t symbol = 0; symbol < 32; ++symbol) {
    // A hyphen before every fourth symbol but the first makes 32 + 7 = 39 characters, the length
    // is_recovery_key_form expects.
    if (symbol > 0 && symbol % 4 == 0) {
      key += '-';
    }
    std::uint32_t value = 0;
    for (std::size_t bit = 0; bit < 5; ++bit) {
      // Bits are taken from the highest of each byte down and run across byte borders. For bytes
      // FF 00 the first symbol is 11111, Z, and the second 11100, W.
      const std::size_t at = symbol * 5 + bit;
      const std::uint32_t byte = bits.data()[at / 8];
      value = (value << 1) | ((byte >> (7 - at % 8)) & 1U);
    }
    key += kRecoveryAlphabet[value];
  }
  return key;
}

// Tests the form alone: eight groups of four letters or digits, hyphens at positions 4, 9 and so
// on to 34. Lower case passes, as do letters the generator never uses, so a passphrase may have
// this form too.
bool is_recovery_key_form(std::string_view text) {
  if (text.size() != 39) {
    return false;
  }
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (i % 5 == 4) {
      if (c != '-') {
        return false;
      }
    } else if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) {
      return false;
    }
  }
  return true;
}

Result<Bytes> encrypt_backup(ByteView book, const Json& header, std::string_view passphrase,
                             std::string_view recovery_key, const RandomFill& random,
                             BackupCost cost) {
  if (!header.is_object() || passphrase.empty() || !is_recovery_key_form(recovery_key)) {
    return std::unexpected(fields_error());
  }
  const std::string header_text = header.dump();
  // The same limit split_backup applies, so a header too long to be read back is refused before
  // anything is written.
  if (header_text.size() > kMaxBackupHeaderSize) {
    return std::unexpected(fields_error());
  }
  Bytes file(kBackupMagic.begin(), kBackupMagic.end());
  append_le32(file, kBackupFormatVersion);
  append_le32(file, static_cast<std::uint32_t>(header_text.size()));
  file.insert(file.end(), header_text.begin(), header_text.end());

  // A fresh key for each file. The secrets seal only this key and never the book itself, which is
  // why two of them can open one file.
  SecretBytes data_key(random_bytes(random, kBackupDataKeySize));
  const Bytes passphrase_slot = wrap_key(data_key.view(), passphrase, random, cost);
  // Folded to upper case just as decrypt_backup folds what is typed; the two must stay alike or
  // recovery keys stop opening files.
  const Bytes recovery_slot = wrap_key(data_key.view(), upper_ascii(recovery_key), random, cost);
  file.insert(file.end(), passphrase_slot.begin(), passphrase_slot.end());
  file.insert(file.end(), recovery_slot.begin(), recovery_slot.end());
  const Bytes nonce = random_bytes(random, kAeadNonceSize);
  file.insert(file.end(), nonce.begin(), nonce.end());
  // Taken after the nonce and before its own bytes are appended, the same range decrypt_backup
  // hashes again.
  const Bytes digest = head_digest(file);
  file.insert(file.end(), digest.begin(), digest.end());

  // At this point the file is exactly what split_backup returns as associated, digest included.
  // Appending anything before sealing would make the book impossible to open.
  const Bytes sealed = aead_seal(data_key.view(), nonce, book, file);
  file.insert(file.end(), sealed.begin(), sealed.end());
  return file;
}

Result<Bytes> decrypt_backup(ByteView file, std::string_view secret) {
  const BackupParts parts = TAVORO_TRY(split_backup(file));
  // Compared before any key is derived, so damage to the head is reported as an invalid file and
  // not as a wrong secret. The hashed range is the associated part without the digest's own 32
  // bytes.
  if (!parts.digest.empty() &&
      !std::ranges::equal(head_digest(file.first(parts.associated.size() - parts.digest.size())),
                          parts.digest)) {
    return std::unexpected(invalid_backup());
  }
  // Starting as a wrong secret sends text without the recovery form straight to the passphrase
  // slot.
  Result<SecretBytes> key = std::unexpected(wrong_secret());
  if (is_recovery_key_form(secret)) {
    key = unwrap_key(parts.recovery_slot, upper_ascii(secret));
  }
  // A passphrase that looks like a recovery key gets its turn here, with its case unchanged. Any
  // other error, such as parameters over the limits, ends the attempt.
  if (!key && error_code(key.error()) == "WRONG_SECRET") {
    key = unwrap_key(parts.passphrase_slot, secret);
  }
  if (!key) {
    return std::unexpected(key.error());
  }
  auto book = aead_open(key->view(), parts.nonce, parts.sealed, parts.associated);
  if (!book) {
    // The slot opened, so the secret is right and the file has been changed.
    return std::unexpected(invalid_backup());
  }
  return std::move(*book);
}

// Needs no secret, as the header is stored unencrypted. It is checked against the digest and the
// seal only in decrypt_backup.
Result<Json> read_backup_meta(ByteView file) {
  const BackupParts parts = TAVORO_TRY(split_backup(file));
  return parse_backup_header(parts.header);
}

}  // namespace tavoro::core::seal
