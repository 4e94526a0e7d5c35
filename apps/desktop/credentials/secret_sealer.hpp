// SecretSealer: seals the few secrets a book keeps for this device alone (the
// backup passphrase and recovery key, the sync space key) so that the book file never holds them in
// the clear. AES-256-GCM under a random key made on first use and kept in the
// credential store; the key never leaves the shell, the page only gets sealed or
// opened values. The business id and the meta key are the associated data, so a
// sealed value moved to another business or key does not open.
//
// Sealed text: base64 of the 12-byte nonce, the ciphertext and the 16-byte tag.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "desktop/credentials/credential_entries.hpp"
#include "desktop/lib/desktop_error.hpp"
#include "desktop/platform/random_source.hpp"

namespace tavoro::desktop::credentials {

inline constexpr std::string_view kSealingKeyEntry = "secret-sealing-key";
// Only these meta keys may be sealed; the page keeps the same list.
inline constexpr std::array<std::string_view, 1> kSealableMetaKeys{"backup.secret"};
// The secrets the engine keeps sealed itself, through the books holder (the
// sync space key): the page gets them opened from the engine, never seals them.
inline constexpr std::array<std::string_view, 1> kBookSealedMetaKeys{"sync.key"};
inline constexpr std::size_t kMaxSealedPlainBytes = 64 * 1024;

bool is_sealable_meta_key(std::string_view meta_key);

class SecretSealer {
 public:
  // `random` must outlive the sealer.
  SecretSealer(CredentialEntries entries, platform::RandomSource& random);

  // The jobs of `secret_seal` and `secret_open`. INVALID_INPUT for a meta key off
  // the list, an empty business id or a text over the limit; KEYCHAIN_UNAVAILABLE
  // when the store fails or holds a key that is not one we made.
  DesktopResult<std::string> seal_task(std::string_view business_id, std::string_view meta_key,
                                       std::string_view plain);
  // Nothing when the value does not open here: sealed on another device (a
  // restored or moved book), for another business or key, changed, or no key yet.
  DesktopResult<std::optional<std::string>> open_task(std::string_view business_id,
                                                      std::string_view meta_key,
                                                      std::string_view sealed);

  // The same sealing of the engine's own secrets (kBookSealedMetaKeys).
  DesktopResult<std::string> seal_book_secret(std::string_view business_id,
                                              std::string_view meta_key, std::string_view plain);
  DesktopResult<std::optional<std::string>> open_book_secret(std::string_view business_id,
                                                             std::string_view meta_key,
                                                             std::string_view sealed);

 private:
  DesktopResult<std::string> seal(std::string_view business_id, std::string_view meta_key,
                                  std::string_view plain);
  DesktopResult<std::optional<std::string>> open(std::string_view business_id,
                                                 std::string_view meta_key,
                                                 std::string_view sealed);
  // The stored key; with `create`, a fresh one is written first when there is none.
  DesktopResult<std::optional<std::string>> sealing_key(bool create);

  CredentialEntries entries_;
  platform::RandomSource* random_;
};

}  // namespace tavoro::desktop::credentials
