// The one error of the eTIMS agent and its commands: an upper-case code the
// interface keys its follow-up on, and one sentence for the user. Eight kinds
// have a fixed sentence; INVALID_INPUT, KRA_REJECTED and OFFLINE_LIMIT carry the
// sentence of whoever raised them. An error never carries a secret, a cause or
// the command's name: the payload is built from the error alone.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace tavoro::etims {

enum class EtimsAgentErrorCode : std::uint8_t {
  NotConfigured,
  InvalidInput,
  KeychainUnavailable,
  KraRejected,
  KraUnavailable,
  LeaseOffline,
  OfflineLimit,
  Revoked,
  LedgerUnavailable,
  Disabled,
  StorageError,
};
inline constexpr std::size_t kEtimsAgentErrorCodes = 11;

class EtimsAgentError {
 public:
  EtimsAgentErrorCode kind() const { return kind_; }
  bool operator==(const EtimsAgentError&) const = default;

  static EtimsAgentError not_configured();
  static EtimsAgentError invalid_input(std::string message);
  static EtimsAgentError keychain_unavailable();
  static EtimsAgentError kra_rejected(std::string message);
  static EtimsAgentError kra_unavailable();
  static EtimsAgentError lease_offline();
  static EtimsAgentError offline_limit(std::string message);
  static EtimsAgentError revoked();
  static EtimsAgentError ledger_unavailable();
  static EtimsAgentError disabled();
  static EtimsAgentError storage_error();

 private:
  EtimsAgentError(EtimsAgentErrorCode kind, std::string carried)
      : kind_(kind), carried_(std::move(carried)) {}
  friend std::string_view etims_agent_error_message(const EtimsAgentError& error);

  EtimsAgentErrorCode kind_;
  std::string carried_;  // empty for the kinds with a fixed sentence
};

template <class T>
using AgentResult = std::expected<T, EtimsAgentError>;
using AgentStatus = std::expected<void, EtimsAgentError>;

// "NOT_CONFIGURED", "INVALID_INPUT", ...: the code never depends on the message.
std::string_view etims_agent_error_code(const EtimsAgentError& error);
// The fixed sentence of the kind, or the carried one.
std::string_view etims_agent_error_message(const EtimsAgentError& error);

// The error reply of every eTIMS command.
struct ErrorPayload {
  std::string code;
  std::string message;
  bool operator==(const ErrorPayload&) const = default;
};

ErrorPayload agent_error_payload(const EtimsAgentError& error);
// {"code":…,"message":…}: the interface's form puts the code first.
std::string write_error_payload(const ErrorPayload& payload);

}  // namespace tavoro::etims
