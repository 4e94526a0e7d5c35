// The eTIMS agent's vault over the shell's credential store (the Secret Service
// on this desktop): entries under the application's identifier, the entry name
// the agent's own ("etims-device:…", "etims-install:…"). Every failure of the
// store but a missing entry is KEYCHAIN_UNAVAILABLE; its own words, which may
// name the entry, go nowhere.
#pragma once

#include <string>
#include <string_view>

#include "desktop/platform/credential_store.hpp"
#include "etims-agent/etims.hpp"

namespace tavoro::desktop::etims {

class CredentialVault final : public tavoro::etims::Vault {
 public:
  // `store` outlives the vault; `service` is the application identifier.
  CredentialVault(platform::CredentialStore& store, std::string service)
      : store_(&store), service_(std::move(service)) {}

  tavoro::etims::AgentStatus vault_set(std::string_view entry, std::string_view text) override;
  tavoro::etims::AgentResult<std::optional<tavoro::etims::SecretText>> vault_get(
      std::string_view entry) override;
  tavoro::etims::AgentStatus vault_delete(std::string_view entry) override;

 private:
  platform::CredentialStore* store_;
  std::string service_;
};

}  // namespace tavoro::desktop::etims
