/*
 * Checks how a device's keys are kept in the keychain: the names of the two entries, the JSON text
 * the keys are written as and read back from, and the error a caller gets when that fails. A
 * MemoryVault takes the place of the real store; tests fill it through `vault_set` or its
 * `entries` map and set `locked` to imitate a keychain that does not answer. An absent entry reads
 * as not configured, while a damaged entry or a locked vault reads as keychain unavailable.
 */
#include "etims-agent/vault/vault.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "etims-agent/testing/agent_fixture.hpp"

namespace tavoro::etims {
namespace {

using testing::MemoryVault;

TEST(VaultEntries, AreNamedByTheirPrefixAndTheDeviceId) {
  EXPECT_EQ(device_keys_entry("dev-7"), "etims-device:dev-7");
  EXPECT_EQ(install_token_entry("dev-7"), "etims-install:dev-7");
}

TEST(VaultKeys, WrittenKeysReadBackAsTheyWere) {
  // The quote, the backslash and the é exercise the escaping in both directions; 4294967295 is the
  // largest 32-bit version and must come back without wrapping.
  const StationKeys keys{SecretText("cmc \"quoted\" \\ é"), SecretText("sign"), SecretText("intrl"),
                         4'294'967'295u};
  const SecretText text = write_vault_keys(keys);
  // Member order, the absence of spaces and é as plain UTF-8 are part of the expected text, not
  // just its meaning.
  EXPECT_EQ(text.view(), R"({"cmcKey":"cmc \"quoted\" \\ é","signKey":"sign","intrlKey":"intrl",)"
                         R"("keyVersion":4294967295})");
  auto read = read_vault_keys(text.view());
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, keys);
}

TEST(VaultKeys, AKeyVersionOutsideThirtyTwoBitsReadsAsOne) {
  // Left without its closing brace so that each case can add a `keyVersion` member before "}" is
  // appended; the empty case leaves the member out.
  const std::string keys = R"({"cmcKey":"c","signKey":"s","intrlKey":"i")";
  // Zero is in range and kept, so 1 is the fallback and not a minimum. 4294967296 is 2^32: cut to
  // 32 bits it would read as 0, but 1 is expected.
  const std::vector<std::pair<std::string, std::uint32_t>> cases{
      {"", 1},
      {R"(,"keyVersion":0)", 0},
      {R"(,"keyVersion":7)", 7},
      {R"(,"keyVersion":4294967296)", 1},
      {R"(,"keyVersion":-1)", 1},
      {R"(,"keyVersion":2.5)", 1},
      {R"(,"keyVersion":"2")", 1},
      {R"(,"keyVersion":null)", 1},
      {R"(,"keyVersion":[2])", 1},
  };
  for (const auto& [extra, version] : cases) {
    auto read = read_vault_keys(keys + extra + "}");
    ASSERT_TRUE(read) << extra;
    EXPECT_EQ(read->key_version, version) << extra;
  }
}

TEST(VaultKeys, KeysThatDoNotReadAreAKeychainFailure) {
  // Unlike a bad `keyVersion`, a key that is missing, empty, null, of another type or given twice
  // fails the whole read, as does text after the closing brace.
  for (std::string_view text : {
           "",
           "not json",
           "[]",
           R"({"signKey":"s","intrlKey":"i"})",
           R"({"cmcKey":"c","signKey":"","intrlKey":"i"})",
           R"({"cmcKey":"c","signKey":"s","intrlKey":5})",
           R"({"cmcKey":null,"signKey":"s","intrlKey":"i"})",
           R"({"cmcKey":"c","signKey":"s","intrlKey":"i"} extra)",
           R"({"cmcKey":"c","cmcKey":"d","signKey":"s","intrlKey":"i"})",
       }) {
    EXPECT_EQ(read_vault_keys(text).error(), EtimsAgentError::keychain_unavailable()) << text;
  }
  // A member the reader does not know is passed over, even a nested one.
  auto other =
      read_vault_keys(R"({"note":{"deep":[1]},"cmcKey":"c","signKey":"s","intrlKey":"i"})");
  EXPECT_TRUE(other);
}

TEST(VaultKeys, TheDeviceKeysComeFromTheVault) {
  MemoryVault vault;
  EXPECT_EQ(etims_vault_keys(vault, "dev-7").error(), EtimsAgentError::not_configured());
  ASSERT_TRUE(
      vault.vault_set("etims-device:dev-7", R"({"cmcKey":"c","signKey":"s","intrlKey":"i"})"));
  auto keys = etims_vault_keys(vault, "dev-7");
  ASSERT_TRUE(keys);
  EXPECT_EQ(keys->cmc_key.view(), "c");
  EXPECT_EQ(keys->key_version, 1u);
  ASSERT_TRUE(vault.vault_set("etims-device:dev-7", R"({"cmcKey":"c"})"));
  EXPECT_EQ(etims_vault_keys(vault, "dev-7").error(), EtimsAgentError::keychain_unavailable());
  EXPECT_TRUE(vault.entries.contains("etims-device:dev-7"));  // not repaired, not deleted
  vault.locked = true;
  EXPECT_EQ(etims_vault_keys(vault, "dev-7").error(), EtimsAgentError::keychain_unavailable());
}

TEST(VaultKeys, KeysAreMissingWhenEitherEntryIsGoneButNotWhenLocked) {
  struct Case {
    const char* name;
    bool token;
    bool keys;
    bool locked;
    bool missing;
  };
  // The locked row holds no entries and still expects false: a vault that cannot be read does not
  // prove that the keys are gone.
  for (const Case& c :
       {Case{"both", true, true, false, false},
        Case{"keys without token", false, true, false, true},
        Case{"token without keys", true, false, false, true},
        Case{"neither", false, false, false, true}, Case{"locked", false, false, true, false}}) {
    MemoryVault vault;
    if (c.token) vault.entries["etims-install:dev-7"] = "tok";
    // "{}" is no readable set of keys, so the "both" row shows that `keys_missing` goes by the
    // entry's presence and not by its content.
    if (c.keys) vault.entries["etims-device:dev-7"] = "{}";
    vault.locked = c.locked;
    EXPECT_EQ(keys_missing(vault, "dev-7"), c.missing) << c.name;
  }
}

}  // namespace
}  // namespace tavoro::etims
