// The station keys KRA issues at set-up and the install token the cloud ledger
// issues live in the operating system's credential store, never in the agent
// store, the request log or a message. The vault is the agent's view of that
// store; the desktop gives it the real one. Keys and tokens are held in
// SecretText, which zeroes its bytes when released.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "etims-agent/agent_error.hpp"
#include "etims-agent/records/secret_text.hpp"

namespace tavoro::etims {

// Every failure of the store but a missing entry is KEYCHAIN_UNAVAILABLE.
class Vault {
 public:
  virtual ~Vault() = default;
  // Creates the entry or replaces its text.
  virtual AgentStatus vault_set(std::string_view entry, std::string_view text) = 0;
  // None when the store has no such entry.
  virtual AgentResult<std::optional<SecretText>> vault_get(std::string_view entry) = 0;
  // Done also when there was no such entry.
  virtual AgentStatus vault_delete(std::string_view entry) = 0;
};

// "etims-device:" + id: the station keys as JSON text.
std::string device_keys_entry(std::string_view device_id);
// "etims-install:" + id: the cloud ledger's install token as plain text.
std::string install_token_entry(std::string_view device_id);

struct StationKeys {
  SecretText cmc_key;
  SecretText sign_key;
  SecretText intrl_key;
  std::uint32_t key_version = 1;
  bool operator==(const StationKeys&) const = default;
};

// {"cmcKey":…,"signKey":…,"intrlKey":…,"keyVersion":n}, the texts as KRA issued them.
SecretText write_vault_keys(const StationKeys& keys);
// KEYCHAIN_UNAVAILABLE when the text is not JSON or a key is missing, not text
// or empty; a `keyVersion` that is not a whole number of 32 bits reads as 1.
AgentResult<StationKeys> read_vault_keys(std::string_view text);

// The keys of the device; NOT_CONFIGURED when the store has none.
AgentResult<StationKeys> etims_vault_keys(Vault& vault, std::string_view device_id);
// True when the install token or the station keys are absent. A read that fails
// counts as present, so a locked store never reports the keys as gone.
bool keys_missing(Vault& vault, std::string_view device_id);

}  // namespace tavoro::etims
