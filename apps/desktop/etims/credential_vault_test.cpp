/*
 * Checks the vault first over an in-memory store, where entries can be looked at directly and
 * faults injected, then over the desktop's real Secret Service. The agent's own helpers,
 * `etims_vault_keys` and `keys_missing`, are run over the same vault, so the tests also show how a
 * store error and an absent entry stay apart once they reach the agent.
 */
#include "desktop/etims/credential_vault.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "desktop/platform/testing/memory_credential_store.hpp"

namespace tavoro::desktop::etims {
namespace {

using platform::CredentialFailure;
using platform::testing::CredentialOp;
using platform::testing::MemoryCredentialStore;
using tavoro::etims::EtimsAgentError;
using tavoro::etims::StationKeys;

const EtimsAgentError kKeychain = EtimsAgentError::keychain_unavailable();

TEST(CredentialVault, EntriesLiveUnderTheApplicationIdentifier) {
  MemoryCredentialStore store;
  CredentialVault vault(store, "ke.tavoro.desktop");
  ASSERT_TRUE(vault.vault_set("etims-install:dev-7", "token-1"));
  EXPECT_EQ(store.peek("ke.tavoro.desktop", "etims-install:dev-7"), "token-1");
  auto read = vault.vault_get("etims-install:dev-7");
  ASSERT_TRUE(read);
  ASSERT_TRUE(read->has_value());
  EXPECT_EQ((*read)->view(), "token-1");
  // Same device, but an entry name that was never written. `value()` throws if the call failed, so
  // this line checks both that the read succeeded and that it found nothing.
  EXPECT_EQ(vault.vault_get("etims-device:dev-7").value(), std::nullopt);
  ASSERT_TRUE(vault.vault_delete("etims-install:dev-7"));
  EXPECT_TRUE(vault.vault_delete("etims-install:dev-7"));  // already gone is done
  EXPECT_EQ(store.size(), 0u);
}

TEST(CredentialVault, EveryFailureOfTheStoreIsTheKeychainsAndTheKeysStayPresent) {
  for (CredentialFailure failure :
       {CredentialFailure::Locked, CredentialFailure::Unreachable, CredentialFailure::Refused}) {
    MemoryCredentialStore store;
    // Put directly into the store, so the entry exists while each vault operation on it fails: the
    // errors below cannot stem from an absent entry.
    store.put("ke.tavoro.desktop", "etims-install:dev-7", "tok");
    store.inject_fault(CredentialOp::Read, {}, failure);
    store.inject_fault(CredentialOp::Write, {}, failure);
    store.inject_fault(CredentialOp::Remove, {}, failure);
    CredentialVault vault(store, "ke.tavoro.desktop");
    EXPECT_EQ(vault.vault_get("etims-install:dev-7").error(), kKeychain);
    EXPECT_EQ(vault.vault_set("etims-install:dev-7", "x").error(), kKeychain);
    EXPECT_EQ(vault.vault_delete("etims-install:dev-7").error(), kKeychain);
    // The helper has to pass the vault's error on unchanged. An absent entry gives
    // `not_configured` instead, as the last test expects.
    EXPECT_EQ(tavoro::etims::etims_vault_keys(vault, "dev-7").error(), kKeychain);
    // A store that cannot be read never says the keys are gone.
    EXPECT_FALSE(tavoro::etims::keys_missing(vault, "dev-7"));
  }
}

// Against the session's real Secret Service, which scripts/test.sh provides (a
// private D-Bus session with a freshly unlocked gnome-keyring).
TEST(CredentialVault, StationKeysAndTokenGoThroughTheSecretService) {
  // Without a session bus the test is normally skipped. When TAVORO_REQUIRE_SECRET_SERVICE is set,
  // even to an empty text, the assertion fails and returns first, so a run that must cover the
  // keyring cannot pass by skipping.
  if (std::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr) {
    ASSERT_EQ(std::getenv("TAVORO_REQUIRE_SECRET_SERVICE"), nullptr) << "no session bus";
    GTEST_SKIP() << "no D-Bus session bus; scripts/test.sh runs this with a keyring";
  }
  auto store = platform::make_secret_service_store();
  // A service of this run alone, so nothing of a real keyring is touched.
  const std::string run =
      std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
  CredentialVault vault(*store, "tavoro.test.etims." + run);
  const std::string device = "dev-" + run;

  EXPECT_TRUE(tavoro::etims::keys_missing(vault, device));
  const StationKeys keys{tavoro::etims::SecretText("cmc-1"), tavoro::etims::SecretText("sign-1"),
                         tavoro::etims::SecretText("intrl-1"), 3};
  // The three secrets and the number are stored as one text under one entry. Reading them back
  // through `etims_vault_keys` must give an equal `StationKeys`, so this also checks that the text
  // survives the real keyring unchanged.
  ASSERT_TRUE(vault.vault_set(tavoro::etims::device_keys_entry(device),
                              tavoro::etims::write_vault_keys(keys).view()));
  EXPECT_TRUE(tavoro::etims::keys_missing(vault, device));  // the install token is still absent
  ASSERT_TRUE(vault.vault_set(tavoro::etims::install_token_entry(device), "token-1"));
  EXPECT_FALSE(tavoro::etims::keys_missing(vault, device));

  auto read = tavoro::etims::etims_vault_keys(vault, device);
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, keys);

  ASSERT_TRUE(vault.vault_delete(tavoro::etims::device_keys_entry(device)));
  ASSERT_TRUE(vault.vault_delete(tavoro::etims::install_token_entry(device)));
  // Deleting the same entry a second time: the real service, like the in-memory store, has to
  // count an absent entry as success.
  EXPECT_TRUE(vault.vault_delete(tavoro::etims::install_token_entry(device)));
  EXPECT_EQ(tavoro::etims::etims_vault_keys(vault, device).error(),
            EtimsAgentError::not_configured());
}

}  // namespace
}  // namespace tavoro::desktop::etims
