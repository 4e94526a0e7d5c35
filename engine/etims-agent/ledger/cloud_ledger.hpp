// The client of the maker's cloud ledger, which lets the computers of one
// business share one KRA device: every request is a POST of compact JSON under
// "<service address>/api/etims/ledger/", with the installation's credential
// (but for "register" and "pair/join", made before there is one), a 30 s limit
// and no retry of its own. Answers become records or exactly one agent error;
// a refusal's text is masked so no secret of the request or the credential
// reaches a message.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "core/raw_json.hpp"
#include "etims-agent/agent/etims_agent.hpp"
#include "etims-agent/agent/transport.hpp"
#include "etims-agent/agent_error.hpp"
#include "etims-agent/records/ledger_records.hpp"
#include "etims-agent/records/local_records.hpp"
#include "etims-agent/records/secret_text.hpp"

namespace tavoro::etims {

inline constexpr std::chrono::milliseconds kLedgerTimeout{30'000};
inline constexpr std::string_view kLedgerApiPath = "/api/etims/ledger";

// "https://" in lower case, no "?", "#" or "@", no blank at either end; else
// INVALID_INPUT "Use the HTTPS address of the Tavoro service.". The host is not parsed.
AgentStatus check_api_base(std::string_view address);

class CloudLedger {
 public:
  virtual ~CloudLedger() = default;
  // One POST of `body` (compact JSON text) to the path below the base; the
  // answer of a 2xx reply.
  virtual AgentResult<core::RawJson> cloud_ledger_request(std::string_view path,
                                                          std::string_view body) = 0;
  virtual AgentResult<Registration> register_with_ledger(const RegisterRequest& request) = 0;
  virtual AgentResult<LedgerState> ledger_heartbeat() = 0;
};

// The client of a service address (trailing "/" dropped) and an installation
// credential; both empty before the computer has one.
std::shared_ptr<CloudLedger> new_cloud_ledger(std::shared_ptr<HttpsTransport> transport,
                                              std::string_view api_base,
                                              std::string_view install_id,
                                              const SecretText& install_token);
// The agent's factory over its transport.
LedgerFactory cloud_ledger_factory(std::shared_ptr<HttpsTransport> transport);

// The device's client through the agent's factory, with the install token from
// the vault; KEYCHAIN_UNAVAILABLE when it cannot be read or is not there.
AgentResult<std::shared_ptr<CloudLedger>> open_cloud_ledger(EtimsAgent& agent,
                                                            const DeviceRow& device);

// The agent error of a refused request (a status below 200, or 300 to 499 but
// 401, with a JSON body): the ledger's `error` word picks the kind, and the
// message of INVALID_INPUT is the ledger's `message` cleaned of the install
// token, of the request's secret-named values and cut at 300 characters.
EtimsAgentError ledger_refusal(const core::RawJson& reply, std::string_view authorization,
                               std::string_view request_body);

}  // namespace tavoro::etims
