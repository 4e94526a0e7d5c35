// Sealing and opening with libcrypto's AES-256-GCM.
#include "desktop/credentials/secret_sealer.hpp"

#include <openssl/evp.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "core/base64.hpp"
#include "db/base/text_util.hpp"

namespace tavoro::desktop::credentials {
namespace {

// Seals short texts with AES-256-GCM under one key kept as hex in the credential store, and opens
// them again. The public methods first check the names against a list, then share `seal` and
// `open`, which get the key from `sealing_key` and leave the cipher work to `gcm_seal` and
// `gcm_open`. A sealed value is base64 of nonce, ciphertext and tag, in that order. Only sealing
// may create the key. Opening keeps two outcomes apart: an error when names or store fail, and an
// empty optional when the value does not open.
constexpr std::size_t kSealKeyBytes = 32;
constexpr std::size_t kSealNonceBytes = 12;
// Nonce and tag add 12 + 16 = 28 bytes, so a text of 5 bytes becomes 33 bytes before base64.
constexpr std::size_t kSealTagBytes = 16;
constexpr std::string_view kSealHexDigits = "0123456789abcdef";

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// Key material wiped before its memory is given back.
struct WipedBytes {
  std::string bytes;
  // A plain `memset` just before the memory is freed could be optimised away; `OPENSSL_cleanse` is
  // made not to be.
  ~WipedBytes() { OPENSSL_cleanse(bytes.data(), bytes.size()); }
};

// Binds a sealed value to its place: it opens only under the same business id and meta key. The
// zero byte keeps the two parts distinct, as "ab" with "c" and "a" with "bc" would otherwise both
// give "abc". Changing this layout would make existing sealed values unopenable.
std::string seal_associated_data(std::string_view business_id, std::string_view meta_key) {
  std::string data(business_id);
  data += '\0';
  data += meta_key;
  return data;
}

// Takes exactly 64 hexadecimal digits of either case and gives 32 bytes; anything else gives
// nothing.
std::optional<std::string> hex_to_key(std::string_view hex) {
  if (hex.size() != 2 * kSealKeyBytes) return std::nullopt;
  std::string key;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    if (!db::is_hex_digit(hex[i]) || !db::is_hex_digit(hex[i + 1])) return std::nullopt;
    // Valid only for characters that passed the check above. '7' gives 7; 'B' becomes 'b' through
    // the 0x20 bit and gives 1 + 10 = 11.
    const auto nibble = [](char c) {
      return static_cast<unsigned>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
    };
    // The first digit of a pair is the high half: "3f" gives 3 * 16 + 15 = 63.
    key += static_cast<char>((nibble(hex[i]) << 4U) | nibble(hex[i + 1]));
  }
  return key;
}

std::string key_to_hex(std::string_view key) {
  std::string hex;
  for (const char c : key) {
    // Where `char` is signed, a byte from 0x80 up would be negative and index outside the digits;
    // as unsigned, 0xa7 gives 'a' and then '7'.
    const auto byte = static_cast<unsigned char>(c);
    hex += kSealHexDigits[byte >> 4U];
    hex += kSealHexDigits[byte & 15U];
  }
  return hex;
}

const unsigned char* as_uchars(std::string_view text) {
  return reinterpret_cast<const unsigned char*>(text.data());
}

// Nothing when libcrypto fails, which is not expected with these sizes.
std::optional<std::string> gcm_seal(std::string_view key, std::string_view nonce,
                                    std::string_view associated, std::string_view plain) {
  CipherContext ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  // GCM ciphertext is as long as its plaintext, so the tag starts right at `plain.size()`: for 5
  // bytes of text, bytes 0 to 4 are ciphertext and 5 to 20 the tag.
  std::string out(plain.size() + kSealTagBytes, '\0');
  auto* cipher = reinterpret_cast<unsigned char*>(out.data());
  int length = 0;
  // The order matters: the cipher is chosen before its nonce length is set, and that length before
  // key and nonce go in. The associated data, marked by the null output, must precede the text,
  // and the tag exists only after the final step. The chain stops at the first call that fails.
  if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(nonce.size()),
                          nullptr) != 1 ||
      EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, as_uchars(key), as_uchars(nonce)) != 1 ||
      EVP_EncryptUpdate(ctx.get(), nullptr, &length, as_uchars(associated),
                        static_cast<int>(associated.size())) != 1 ||
      EVP_EncryptUpdate(ctx.get(), cipher, &length, as_uchars(plain),
                        static_cast<int>(plain.size())) != 1 ||
      EVP_EncryptFinal_ex(ctx.get(), cipher + length, &length) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kSealTagBytes),
                          cipher + plain.size()) != 1) {
    return std::nullopt;
  }
  return out;
}

std::optional<std::string> gcm_open(std::string_view key, std::string_view nonce,
                                    std::string_view associated, std::string_view sealed) {
  // Keeps the subtraction below from wrapping around on input shorter than a tag.
  if (sealed.size() < kSealTagBytes) return std::nullopt;
  const std::string_view cipher = sealed.substr(0, sealed.size() - kSealTagBytes);
  // A copy, because the control call takes a pointer to non-const data.
  std::string tag(sealed.substr(cipher.size()));
  CipherContext ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  std::string plain(cipher.size(), '\0');
  int length = 0;
  // Mirrors the order of `gcm_seal`, except that the expected tag is handed in before the final
  // step, which is where it is compared. A wrong key, nonce, business id, meta key or altered byte
  // all fail there.
  if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(nonce.size()),
                          nullptr) != 1 ||
      EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, as_uchars(key), as_uchars(nonce)) != 1 ||
      EVP_DecryptUpdate(ctx.get(), nullptr, &length, as_uchars(associated),
                        static_cast<int>(associated.size())) != 1 ||
      EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()), &length,
                        as_uchars(cipher), static_cast<int>(cipher.size())) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kSealTagBytes),
                          tag.data()) != 1 ||
      EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()) + length,
                          &length) != 1) {
    // The text was already decrypted into `plain` before the tag was checked, so unverified output
    // is wiped and not returned.
    OPENSSL_cleanse(plain.data(), plain.size());
    return std::nullopt;
  }
  return plain;
}

// The page says the same when its own list refuses a key.
constexpr std::string_view kNotSealable = "This setting can't be protected on this device.";

std::unexpected<DesktopError> not_sealable() {
  return std::unexpected(DesktopError{DesktopErrorCode::InvalidInput, std::string(kNotSealable)});
}

// A template over the list's length, so that one check serves both lists of keys. An empty
// business id is refused as well as a key not in the list.
template <std::size_t N>
DesktopStatus check_seal_names(std::string_view business_id, std::string_view meta_key,
                               const std::array<std::string_view, N>& listed) {
  if (business_id.empty() || std::ranges::find(listed, meta_key) == listed.end()) {
    return not_sealable();
  }
  return {};
}

}  // namespace

// Asks only the list used by `seal_task` and `open_task`, not the one for book secrets.
bool is_sealable_meta_key(std::string_view meta_key) {
  return std::ranges::find(kSealableMetaKeys, meta_key) != kSealableMetaKeys.end();
}

// The random source is borrowed and must outlive the sealer.
SecretSealer::SecretSealer(CredentialEntries entries, platform::RandomSource& random)
    : entries_(std::move(entries)), random_(&random) {}

// Three outcomes: an error when the store fails or holds an unusable key, an empty optional when
// there is no key and `create` is false, and otherwise the 32 key bytes.
DesktopResult<std::optional<std::string>> SecretSealer::sealing_key(bool create) {
  // One read, check and create of the key at a time in the program, whichever
  // sealer asks (the page's commands and the books holder each have one), so
  // two first seals make one key.
  static std::mutex key_lock;
  std::lock_guard hold(key_lock);
  auto entry = entries_.open_credential_entry(kSealingKeyEntry);
  if (!entry) return std::unexpected(std::move(entry).error());
  auto stored = entry->read();
  if (!stored) return std::unexpected(std::move(stored).error());
  if (*stored) {
    WipedBytes hex{std::move(**stored)};
    auto decoded = hex_to_key(hex.bytes);
    // Left as it is: replacing it would make every value sealed so far unreadable.
    if (!decoded) return std::unexpected(keychain_error());
    return decoded;
  }
  // Without a key nothing can have been sealed with it, so opening reports nothing and leaves the
  // store unchanged.
  if (!create) return std::optional<std::string>();
  std::string fresh(kSealKeyBytes, '\0');
  // A true result from `fill` is taken as failure.
  if (random_->fill(std::span(reinterpret_cast<std::uint8_t*>(fresh.data()), fresh.size()))) {
    return std::unexpected(keychain_error());
  }
  WipedBytes hex{key_to_hex(fresh)};
  // The key must be in the store before anything is sealed with it; a value sealed under a key
  // that was not kept could never be opened again.
  if (auto written = entry->write(hex.bytes); !written) {
    OPENSSL_cleanse(fresh.data(), fresh.size());
    return std::unexpected(written.error());
  }
  return fresh;
}

DesktopResult<std::string> SecretSealer::seal_task(std::string_view business_id,
                                                   std::string_view meta_key,
                                                   std::string_view plain) {
  if (auto names = check_seal_names(business_id, meta_key, kSealableMetaKeys); !names) {
    return std::unexpected(names.error());
  }
  return seal(business_id, meta_key, plain);
}

// A name that is not allowed is an error here, whereas a value that does not open is a success
// holding nothing.
DesktopResult<std::optional<std::string>> SecretSealer::open_task(std::string_view business_id,
                                                                  std::string_view meta_key,
                                                                  std::string_view sealed) {
  if (auto names = check_seal_names(business_id, meta_key, kSealableMetaKeys); !names) {
    return std::unexpected(names.error());
  }
  return open(business_id, meta_key, sealed);
}

// Differs from `seal_task` only in the list that admits the key; the sealing key and the format
// are the same.
DesktopResult<std::string> SecretSealer::seal_book_secret(std::string_view business_id,
                                                          std::string_view meta_key,
                                                          std::string_view plain) {
  if (auto names = check_seal_names(business_id, meta_key, kBookSealedMetaKeys); !names) {
    return std::unexpected(names.error());
  }
  return seal(business_id, meta_key, plain);
}

DesktopResult<std::optional<std::string>> SecretSealer::open_book_secret(
    std::string_view business_id, std::string_view meta_key, std::string_view sealed) {
  if (auto names = check_seal_names(business_id, meta_key, kBookSealedMetaKeys); !names) {
    return std::unexpected(names.error());
  }
  return open(business_id, meta_key, sealed);
}

DesktopResult<std::string> SecretSealer::seal(std::string_view business_id,
                                              std::string_view meta_key, std::string_view plain) {
  // Checked before the key is fetched, so a text that is too long never causes a key to be made.
  if (plain.size() > kMaxSealedPlainBytes) return not_sealable();
  auto stored = sealing_key(true);
  if (!stored) return std::unexpected(std::move(stored).error());
  // With `create` true a success always holds a key, so the optional needs no check of its own.
  const WipedBytes key_bytes{std::move(**stored)};
  // Drawn anew for each seal, since GCM loses its protection when a nonce repeats under one key.
  // The same text sealed twice therefore gives different results.
  std::string nonce(kSealNonceBytes, '\0');
  if (random_->fill(std::span(reinterpret_cast<std::uint8_t*>(nonce.data()), nonce.size()))) {
    return std::unexpected(keychain_error());
  }
  auto sealed =
      gcm_seal(key_bytes.bytes, nonce, seal_associated_data(business_id, meta_key), plain);
  if (!sealed) return std::unexpected(keychain_error());
  // The nonce is not secret and goes in front, where `open` cuts it off again.
  return core::base64_encode(nonce + *sealed);
}

DesktopResult<std::optional<std::string>> SecretSealer::open(std::string_view business_id,
                                                             std::string_view meta_key,
                                                             std::string_view sealed) {
  const auto bytes = core::base64_decode_text(sealed);
  // Text that is not base64 or is under 28 bytes cannot be a sealed value and is answered without
  // asking the store. Exactly 28 bytes would be a sealed empty text.
  if (!bytes || bytes->size() < kSealNonceBytes + kSealTagBytes) {
    return std::optional<std::string>();
  }
  auto stored = sealing_key(false);
  if (!stored) return std::unexpected(std::move(stored).error());
  if (!*stored) return std::optional<std::string>();
  const WipedBytes key_bytes{std::move(**stored)};
  const std::string_view view(*bytes);
  // Bytes 0 to 11 are the nonce and the rest is ciphertext with its tag. A failed check comes back
  // as an empty optional inside a success, not as an error.
  return gcm_open(key_bytes.bytes, view.substr(0, kSealNonceBytes),
                  seal_associated_data(business_id, meta_key), view.substr(kSealNonceBytes));
}

}  // namespace tavoro::desktop::credentials
