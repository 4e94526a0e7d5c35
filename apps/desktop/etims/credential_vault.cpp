/*
 * Each call is one operation on the platform's credential store under the fixed `service_` name,
 * and a failure of that operation, whatever its kind, comes back as the same keychain error.
 */
#include "desktop/etims/credential_vault.hpp"

namespace tavoro::desktop::etims {

using tavoro::etims::AgentResult;
using tavoro::etims::AgentStatus;
using tavoro::etims::EtimsAgentError;
using tavoro::etims::SecretText;

AgentStatus CredentialVault::vault_set(std::string_view entry, std::string_view text) {
  if (!store_->write(service_, entry, text)) {
    return std::unexpected(EtimsAgentError::keychain_unavailable());
  }
  return {};
}

AgentResult<std::optional<SecretText>> CredentialVault::vault_get(std::string_view entry) {
  auto read = store_->read(service_, entry);
  if (!read) return std::unexpected(EtimsAgentError::keychain_unavailable());
  // The outer result says whether the store answered, the inner optional whether it holds the
  // entry, so a caller has to check both before using the text.
  if (!read->has_value()) return std::optional<SecretText>();
  // Moved, not copied: the store's buffer becomes the secret's and is zeroed with it.
  return std::optional<SecretText>(SecretText(std::move(**read)));
}

AgentStatus CredentialVault::vault_delete(std::string_view entry) {
  if (!store_->remove(service_, entry)) {
    return std::unexpected(EtimsAgentError::keychain_unavailable());
  }
  return {};
}

}  // namespace tavoro::desktop::etims
