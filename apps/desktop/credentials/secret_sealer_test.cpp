/*
 * Checks the sealer's contract against an in-memory credential store, and once against a real
 * session keyring. Most cases go through a fixture whose sealer and store are fresh for each test,
 * so the number of store writes tells how many keys were made. A value that does not open comes
 * back as a success holding nothing, while refused input and a failing store come back as errors,
 * and the cases keep these outcomes apart. Extra sealers over the same store stand for other parts
 * of the program, and one over another store stands for another device.
 */
#include "desktop/credentials/secret_sealer.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>
#include <vector>

#include "desktop/platform/testing/memory_credential_store.hpp"
#include "desktop/platform/testing/scripted_random.hpp"

namespace tavoro::desktop::credentials {
namespace {

using platform::testing::CredentialOp;
using platform::testing::MemoryCredentialStore;
using Opened = DesktopResult<std::optional<std::string>>;

constexpr const char* kSealService = "ke.tavoro.desktop.test";
constexpr std::string_view kSecret = R"({"passphrase":"river stone lamp","recoveryKey":"ABCD"})";

class SecretSealing : public ::testing::Test {
 protected:
  // Reads the entry straight from the store, past the sealer, so a test can see the key as it is
  // kept without causing one to be made.
  std::optional<std::string> stored_key() const {
    return store_.peek(kSealService, std::string(kSealingKeyEntry));
  }
  // value() throws when sealing fails, so a test that only needs a sealed text stops there instead
  // of going on with an empty one.
  std::string seal(std::string_view business = "biz1") {
    return sealer_.seal_task(business, "backup.secret", kSecret).value();
  }
  // Declared before the sealer because members are built in this order and the sealer's
  // initializer uses the store.
  MemoryCredentialStore store_;
  SecretSealer sealer_{CredentialEntries(store_, kSealService), platform::secure_random()};
};

TEST_F(SecretSealing, SealsWithOneKeyMadeOnFirstUseAndOpensAgain) {
  // Opening comes first, while the store is still empty: a missing key must read as a value that
  // does not open, and must not lead to a key being written.
  EXPECT_EQ(sealer_.open_task("biz1", "backup.secret", "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"),
            Opened(std::nullopt));
  EXPECT_EQ(stored_key(), std::nullopt) << "opening makes no key";

  const std::string first = seal();
  const std::string second = seal();
  EXPECT_NE(first, second) << "a fresh nonce each time";
  // Two seals and one write: the second seal found the key the first had stored.
  EXPECT_EQ(store_.writes(), 1u);
  ASSERT_TRUE(stored_key().has_value());
  // 64 characters for a 256-bit key: 32 bytes at two hex digits each.
  EXPECT_EQ(stored_key()->size(), 64u);
  EXPECT_EQ(first.find("river"), std::string::npos);
  EXPECT_EQ(first.find(*stored_key()), std::string::npos);
  // Both texts open, in either order of sealing, because each carries its own nonce and shares the
  // stored key.
  for (const std::string& sealed : {first, second}) {
    EXPECT_EQ(sealer_.open_task("biz1", "backup.secret", sealed), Opened(std::string(kSecret)));
  }
}

TEST_F(SecretSealing, WhatWasSealedElsewhereOrChangedDoesNotOpen) {
  const std::string sealed = seal();
  std::string changed = sealed;
  // Character 20 holds bits 120 to 125, so it falls in byte 15, past the 12-byte nonce and inside
  // the ciphertext. Swapping in another base64 letter keeps the text decodable, so it is the
  // authentication tag that has to reject it.
  changed[20] = changed[20] == 'A' ? 'B' : 'A';
  MemoryCredentialStore other_store;
  SecretSealer other_device(CredentialEntries(other_store, kSealService),
                            platform::secure_random());
  // Gives the other device a key of its own; without this its open below would find nothing merely
  // because no key exists there.
  ASSERT_TRUE(other_device.seal_task("biz1", "backup.secret", "x").has_value());

  EXPECT_EQ(sealer_.open_task("biz2", "backup.secret", sealed), Opened(std::nullopt));
  EXPECT_EQ(sealer_.open_task("biz1", "backup.secret", changed), Opened(std::nullopt));
  // Text that is not base64, or decodes to 3 bytes where nonce and tag alone need 28, counts as a
  // value that does not open, not as invalid input.
  EXPECT_EQ(sealer_.open_task("biz1", "backup.secret", "not base64!"), Opened(std::nullopt));
  EXPECT_EQ(sealer_.open_task("biz1", "backup.secret", "AAAA"), Opened(std::nullopt));
  EXPECT_EQ(other_device.open_task("biz1", "backup.secret", sealed), Opened(std::nullopt));
}

TEST_F(SecretSealing, SealsOnlyListedKeysOfANamedBusiness) {
  // Each pair has one wrong part: a key that belongs to the engine's list, then an empty business
  // id.
  for (const auto& [business, key] :
       {std::pair{"biz1", "sync.key"}, std::pair{"", "backup.secret"}}) {
    const auto sealed = sealer_.seal_task(business, key, "x");
    ASSERT_FALSE(sealed.has_value()) << key;
    EXPECT_EQ(sealed.error().code, DesktopErrorCode::InvalidInput);
    // The sealed text passed here is a good one, so the error can only come from the business id
    // or the meta key.
    EXPECT_EQ(sealer_.open_task(business, key, seal()).error().code,
              DesktopErrorCode::InvalidInput);
  }
  // 65537 bytes, one more than the limit of 65536.
  const auto too_long =
      sealer_.seal_task("biz1", "backup.secret", std::string(kMaxSealedPlainBytes + 1, 'a'));
  EXPECT_EQ(too_long.error().code, DesktopErrorCode::InvalidInput);
}

TEST_F(SecretSealing, TheEnginesSecretsHaveTheirOwnListAndTheSameKey) {
  const auto sealed = sealer_.seal_book_secret("biz1", "sync.key", "c2VjcmV0");
  ASSERT_TRUE(sealed.has_value());
  EXPECT_EQ(sealer_.open_book_secret("biz1", "sync.key", *sealed), Opened(std::string("c2VjcmV0")));
  // The business id is bound into engine secrets too, so the same text under another business
  // gives nothing.
  EXPECT_EQ(sealer_.open_book_secret("biz2", "sync.key", *sealed), Opened(std::nullopt));
  // Another sealer of the program finds the key the first one made.
  SecretSealer page_side(CredentialEntries(store_, kSealService), platform::secure_random());
  // Sealed by the fixture's sealer and opened by this one: what they share is the store and the
  // service name, not any state in memory.
  EXPECT_EQ(page_side.open_task("biz1", "backup.secret", seal()), Opened(std::string(kSecret)));
  EXPECT_EQ(store_.writes(), 1u);
  // The mirror of the page's case: the key that seal_task accepts is refused here, so neither side
  // can seal or open the other's secrets.
  for (const auto& [business, key] :
       {std::pair{"biz1", "backup.secret"}, std::pair{"", "sync.key"}}) {
    EXPECT_EQ(sealer_.seal_book_secret(business, key, "x").error().code,
              DesktopErrorCode::InvalidInput)
        << key;
    EXPECT_EQ(sealer_.open_book_secret(business, key, *sealed).error().code,
              DesktopErrorCode::InvalidInput)
        << key;
  }
}

TEST_F(SecretSealing, StoreAndRandomFailuresAreKeychainUnavailable) {
  // A store that cannot be read must not pass for one without a key, or a new key could be written
  // over the one already there.
  store_.inject_fault(CredentialOp::Read, {}, platform::CredentialFailure::Unreachable, 1);
  EXPECT_EQ(sealer_.seal_task("biz1", "backup.secret", "x"), std::unexpected(keychain_error()));
  store_.inject_fault(CredentialOp::Write, {}, platform::CredentialFailure::Locked, 1);
  EXPECT_EQ(sealer_.seal_task("biz1", "backup.secret", "x"), std::unexpected(keychain_error()));
  // The failed write left nothing behind, and the seal above failed with it, so no value exists
  // under a key that was never kept.
  EXPECT_EQ(stored_key(), std::nullopt);

  const std::string sealed = seal();
  store_.inject_fault(CredentialOp::Read, {}, platform::CredentialFailure::Locked, 1);
  // An error and not an empty result: the value may still open once the store is unlocked, so the
  // caller must not take it for lost.
  EXPECT_EQ(sealer_.open_task("biz1", "backup.secret", sealed), std::unexpected(keychain_error()));

  // A stored key we did not make is refused and kept: replacing it would lose
  // every value sealed under it.
  store_.put(kSealService, std::string(kSealingKeyEntry), "not hex");
  EXPECT_EQ(sealer_.seal_task("biz1", "backup.secret", "x"), std::unexpected(keychain_error()));
  EXPECT_EQ(stored_key(), "not hex");

  platform::testing::ScriptedRandom random{{1}};
  random.failing = true;
  MemoryCredentialStore fresh_store;
  SecretSealer no_random(CredentialEntries(fresh_store, kSealService), random);
  EXPECT_EQ(no_random.seal_task("biz1", "backup.secret", "x"), std::unexpected(keychain_error()));
  // With no random bytes there is no key, and nothing half made is written in its place.
  EXPECT_EQ(fresh_store.size(), 0u);
}

// Eight threads race to be the first to seal. If two of them each wrote a key, the later write
// would replace the earlier one and the values sealed under that would no longer open.
TEST_F(SecretSealing, SimultaneousFirstSealsMakeOneKey) {
  // Sized up front so the elements never move: each thread writes to its own element by reference.
  std::vector<std::string> sealed(8);
  std::vector<std::thread> callers;
  for (auto& out : sealed) {
    callers.emplace_back([&] { out = seal(); });
  }
  // All threads must be done before the results and the write count are read.
  for (auto& caller : callers) caller.join();
  EXPECT_EQ(store_.writes(), 1u);
  for (const auto& value : sealed) {
    EXPECT_EQ(sealer_.open_task("biz1", "backup.secret", value), Opened(std::string(kSecret)));
  }
}

TEST(SecretSealingKeyring, SealsAndOpensWithTheSessionKeyring) {
  if (std::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr) {
    // Without a session bus the test is skipped, unless this variable is set; then the missing bus
    // is a failure, so a run meant to cover the keyring cannot pass by skipping it.
    ASSERT_EQ(std::getenv("TAVORO_REQUIRE_SECRET_SERVICE"), nullptr) << "no session bus";
    GTEST_SKIP() << "no D-Bus session bus; scripts/test.sh runs this with a keyring";
  }
  auto store = platform::make_secret_service_store();
  // A service name of this run alone, so nothing of a real keyring is touched.
  const std::string service =
      "tavoro.test.sealer." + platform::random_alphanumeric(platform::secure_random(), 12).value();
  SecretSealer sealer(CredentialEntries(*store, service), platform::secure_random());
  const auto sealed = sealer.seal_task("biz1", "backup.secret", kSecret);
  ASSERT_TRUE(sealed.has_value()) << sealed.error().message;
  // A second sealer has to fetch the key from the keyring, which shows it was really stored there.
  SecretSealer again(CredentialEntries(*store, service), platform::secure_random());
  EXPECT_EQ(again.open_task("biz1", "backup.secret", *sealed), Opened(std::string(kSecret)));
  // Removes the entry this run made, and sets up the last check: once the key is gone, the sealed
  // value does not open.
  EXPECT_TRUE(store->remove(service, std::string(kSealingKeyEntry)));
  EXPECT_EQ(again.open_task("biz1", "backup.secret", *sealed), Opened(std::nullopt));
}

}  // namespace
}  // namespace tavoro::desktop::credentials
