/*
 * Seals a sample value through key_meta_sealer under known keys and predictable nonces, then tries
 * to open it with one thing altered at a time, to show what a seal is bound to. A refused value
 * has to come back as an empty optional inside a successful result, which the shared opening
 * helper checks on every call. The second test covers the sealer that refuses outright and a key
 * of the wrong length, where the error comes out of seal.
 */
#include "db/base/sync/key_sealer.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <span>
#include <string>

#include "core/base64.hpp"

namespace tavoro::db {
namespace {

constexpr std::string_view kPlain = "c2VjcmV0LXNwYWNlLWtleQ==";

// Repeats one byte to the full key length, so key_of(7) and key_of(8) are both well-formed and
// differ only in value.
core::seal::SecretBytes key_of(std::uint8_t fill) {
  return core::seal::SecretBytes(core::seal::Bytes(kMetaSealingKeyBytes, fill));
}

// Nonces counting up from `first`, so a test sees each seal draw a fresh one.
core::seal::RandomFill counting_nonces(std::uint8_t first) {
  // The counter lives inside the lambda, hence mutable. Starting from 1, the first call fills its
  // span with 0x01 bytes and the second with 0x02 bytes.
  return [next = first](std::span<std::uint8_t> out) mutable {
    for (std::uint8_t& byte : out) byte = next;
    ++next;
  };
}

std::optional<std::string> opened(const MetaSealer& sealer, std::string_view meta_key,
                                  std::string_view sealed) {
  const auto result = sealer.open(meta_key, sealed);
  EXPECT_TRUE(result.has_value());
  // An error has already failed the expectation above; flattening it to none lets the remaining
  // cases run.
  return result.value_or(std::nullopt);
}

TEST(KeyMetaSealer, SealsWithAFreshNonceAndOpensOnlyUnderItsKeyBusinessAndMetaKey) {
  const MetaSealer sealer = key_meta_sealer(key_of(7), "duka2024", counting_nonces(1));
  const auto first = sealer.seal(kSyncKeyMetaKey, kPlain);
  const auto second = sealer.seal(kSyncKeyMetaKey, kPlain);
  ASSERT_TRUE(first && second);
  EXPECT_NE(*first, *second) << "each seal draws its own nonce";
  EXPECT_EQ(first->find(kPlain), std::string::npos);
  const auto raw = core::base64_decode_text(*first);
  ASSERT_TRUE(raw);
  // kPlain has 24 characters, so the raw text is 12 + 24 + 16 = 52 bytes.
  EXPECT_EQ(raw->size(), 12 + kPlain.size() + 16) << "nonce, ciphertext and tag";
  EXPECT_EQ(raw->find("c2VjcmV0"), std::string::npos);
  EXPECT_EQ(opened(sealer, kSyncKeyMetaKey, *first), std::string(kPlain));
  EXPECT_EQ(opened(sealer, kSyncKeyMetaKey, *second), std::string(kPlain));

  std::string changed = *raw;
  // Index 14 lies past the 12 nonce bytes, so this flips one bit in the third ciphertext byte.
  changed[14] = static_cast<char>(changed[14] ^ 1);
  // The short row keeps 27 bytes, one fewer than the 28 that a nonce and a tag take with no text
  // at all.
  const struct {
    const char* what;
    MetaSealer sealer;
    std::string_view meta_key;
    std::string sealed;
  } refused[] = {
      {"another key", key_meta_sealer(key_of(8), "duka2024", counting_nonces(1)), kSyncKeyMetaKey,
       *first},
      {"another business", key_meta_sealer(key_of(7), "duka2025", counting_nonces(1)),
       kSyncKeyMetaKey, *first},
      {"another meta key", sealer, "backup.secret", *first},
      {"a changed byte", sealer, kSyncKeyMetaKey, core::base64_encode(changed)},
      {"too short", sealer, kSyncKeyMetaKey, core::base64_encode(raw->substr(0, 27))},
      {"no base64", sealer, kSyncKeyMetaKey, "not base64!"},
  };
  for (const auto& c : refused) {
    EXPECT_EQ(opened(c.sealer, c.meta_key, c.sealed), std::nullopt) << c.what;
  }
}

TEST(KeyMetaSealer, AHostWithoutAKeyRefusesToSealAndOpensNothing) {
  const core::EngineError reason = core::keychain_unavailable("No key here.");
  const MetaSealer sealer = refusing_meta_sealer(reason);
  EXPECT_EQ(sealer.seal(kSyncKeyMetaKey, kPlain), std::unexpected(reason));
  const auto sealed =
      key_meta_sealer(key_of(7), "duka2024", counting_nonces(1)).seal(kSyncKeyMetaKey, kPlain);
  ASSERT_TRUE(sealed);
  // The value is a genuine seal, so none here is the refusing sealer's answer and not a sign of
  // bad input.
  EXPECT_EQ(opened(sealer, kSyncKeyMetaKey, *sealed), std::nullopt);

  // Sixteen bytes is half the required length; building the sealer still succeeds, and the error
  // waits until seal is called.
  const MetaSealer short_key = key_meta_sealer(core::seal::SecretBytes(core::seal::Bytes(16, 7)),
                                               "duka2024", counting_nonces(1));
  EXPECT_EQ(short_key.seal(kSyncKeyMetaKey, kPlain).error().code, "INTERNAL");
}

}  // namespace
}  // namespace tavoro::db
