// A vault that keeps its entries in memory and can be locked, for the tests,
// the crash tests' writer and the benchmarks alike, so it stays free of the
// test framework.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "etims-agent/agent_error.hpp"
#include "etims-agent/vault/vault.hpp"

namespace tavoro::etims::testing {

class MemoryVault final : public Vault {
 public:
  AgentStatus vault_set(std::string_view entry, std::string_view text) override {
    if (locked) return std::unexpected(EtimsAgentError::keychain_unavailable());
    entries[std::string(entry)] = std::string(text);
    return {};
  }
  AgentResult<std::optional<SecretText>> vault_get(std::string_view entry) override {
    if (locked) return std::unexpected(EtimsAgentError::keychain_unavailable());
    const auto it = entries.find(std::string(entry));
    if (it == entries.end()) return std::optional<SecretText>();
    return std::optional<SecretText>(SecretText(it->second));
  }
  AgentStatus vault_delete(std::string_view entry) override {
    if (locked) return std::unexpected(EtimsAgentError::keychain_unavailable());
    entries.erase(std::string(entry));
    return {};
  }

  std::map<std::string, std::string> entries;
  bool locked = false;
};

}  // namespace tavoro::etims::testing
