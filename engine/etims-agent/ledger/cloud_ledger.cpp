/*
 * Sends the agent's requests to the cloud ledger and turns each answer into a value or one agent
 * error. `open_cloud_ledger` reads the install token from the vault and asks the agent's factory
 * for a client; `new_cloud_ledger` builds the base address and the credential that client keeps.
 * The typed calls, register and heartbeat, go through `cloud_ledger_request` and then decode the
 * JSON into a record. The order of the status checks there decides which error a caller sees.
 */
#include "etims-agent/ledger/cloud_ledger.hpp"

#include <array>
#include <nlohmann/json.hpp>
#include <vector>

#include "core/unicode_text.hpp"
#include "etims-agent/records/records.hpp"
#include "etims-agent/vault/vault.hpp"

namespace tavoro::etims {
namespace {

// The paths a computer calls before it holds a credential.
bool without_credential(std::string_view path) {
  return path == "register" || path == "pair/join";
}

template <class R>
AgentResult<R> decoded(AgentResult<core::RawJson> result) {
  if (!result) return std::unexpected(std::move(result).error());
  auto record = read_record<R>(result->value());
  // A reply that is JSON but lacks what the record needs counts as no usable answer, just like a
  // reply that does not parse.
  if (!record) return std::unexpected(EtimsAgentError::ledger_unavailable());
  return std::move(*record);
}

class HttpsCloudLedger final : public CloudLedger {
 public:
  HttpsCloudLedger(std::shared_ptr<HttpsTransport> transport, std::string base,
                   SecretText authorization)
      : transport_(std::move(transport)),
        base_(std::move(base)),
        authorization_(std::move(authorization)) {}

  AgentResult<core::RawJson> cloud_ledger_request(std::string_view path,
                                                  std::string_view body) override {
    std::vector<HttpsHeader> headers{{"content-type", "application/json"}};
    // The open paths go without the header even when the client does hold a credential.
    if (!without_credential(path)) {
      headers.push_back({"authorization", std::string(authorization_.view())});
    }
    const std::string url = base_ + "/" + std::string(path);
    HttpsResult answer = transport_->https_post(url, headers, body, kLedgerTimeout);
    // More than one header means the credential was added, and it is then the last one. The plain
    // copy made for this request moves into a `SecretText` before any of the returns below.
    if (headers.size() > 1) {
      const SecretText zeroed_on_release(std::move(headers.back().value));
    }

    if (!answer) return std::unexpected(EtimsAgentError::ledger_unavailable());
    // 401 and 5xx are settled before the body is parsed, so their bodies, JSON or not, have no say
    // in the error.
    if (answer->status == 401) return std::unexpected(EtimsAgentError::revoked());
    if (answer->status >= 500) return std::unexpected(EtimsAgentError::ledger_unavailable());
    core::Json reply = core::parse_json(answer->body);
    if (reply.is_discarded()) return std::unexpected(EtimsAgentError::ledger_unavailable());
    core::RawJson value(std::move(reply));
    if (answer->status >= 200 && answer->status <= 299) return value;
    // Statuses below 200 and from 300 to 499 other than 401 end here, if their body is JSON; an
    // HTML 404 has already left as unavailable. The credential and the request go along so that
    // their secrets can be masked in the message.
    return std::unexpected(ledger_refusal(value, authorization_.view(), body));
  }

  AgentResult<Registration> register_with_ledger(const RegisterRequest& request) override {
    return decoded<Registration>(cloud_ledger_request("register", write_record_text(request)));
  }

  AgentResult<LedgerState> ledger_heartbeat() override {
    return decoded<LedgerState>(cloud_ledger_request("heartbeat", "{}"));
  }

 private:
  std::shared_ptr<HttpsTransport> transport_;
  // Ends without "/"; each request adds the one before its path.
  std::string base_;
  // The whole header value, not the bare token.
  SecretText authorization_;
};

}  // namespace

AgentStatus check_api_base(std::string_view address) {
  // The prefix test must stay first: it rules out an empty address, on which `front` and `back`
  // would be undefined.
  const bool fine = address.starts_with("https://") &&
                    address.find_first_of("?#@") == std::string_view::npos &&
                    !core::is_ascii_blank(address.front()) && !core::is_ascii_blank(address.back());
  if (fine) return {};
  return std::unexpected(
      EtimsAgentError::invalid_input("Use the HTTPS address of the Tavoro service."));
}

std::shared_ptr<CloudLedger> new_cloud_ledger(std::shared_ptr<HttpsTransport> transport,
                                              std::string_view api_base,
                                              std::string_view install_id,
                                              const SecretText& install_token) {
  while (api_base.ends_with('/')) api_base.remove_suffix(1);
  std::string base = std::string(api_base).append(kLedgerApiPath);
  std::string authorization;
  // "EtimsInstall " and the dot take 14 characters, so the 16 spare ones cover them and the text
  // is built in one allocation.
  authorization.reserve(16 + install_id.size() + install_token.view().size());
  authorization.append("EtimsInstall ").append(install_id).append(".");
  authorization.append(install_token.view());
  return std::make_shared<HttpsCloudLedger>(std::move(transport), std::move(base),
                                            SecretText(std::move(authorization)));
}

LedgerFactory cloud_ledger_factory(std::shared_ptr<HttpsTransport> transport) {
  // The factory keeps the transport and hands it to each client it makes, so they all share one.
  return [transport = std::move(transport)](std::string_view api_base, std::string_view install_id,
                                            const SecretText& install_token) {
    return new_cloud_ledger(transport, api_base, install_id, install_token);
  };
}

AgentResult<std::shared_ptr<CloudLedger>> open_cloud_ledger(EtimsAgent& agent,
                                                            const DeviceRow& device) {
  auto token = agent.vault().vault_get(install_token_entry(device.device_id));
  // A vault that fails to answer and a vault without the entry are two different results, but both
  // give the caller the same error.
  if (!token || !token->has_value())
    return std::unexpected(EtimsAgentError::keychain_unavailable());
  return agent.ledger_factory()(device.api_base, device.install_id, **token);
}

}  // namespace tavoro::etims
