// The opened agent: one per run, shared by the commands and the worker thread.
// It holds the seams the agent is built on (credential vault, HTTPS transport,
// cloud ledger factory, clock, secure random source), its store, the addresses
// of KRA's device API, the issuing lock and its two flags. The desktop builds
// it with the real seams; tests build it with fixed ones.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "etims-agent/agent/transport.hpp"
#include "etims-agent/records/secret_text.hpp"
#include "etims-agent/store/agent_store.hpp"
#include "etims-agent/vault/vault.hpp"

namespace tavoro::etims {

class CloudLedger;

// Builds the cloud ledger client of a service address and installation
// credential; every opening of a ledger client goes through it.
using LedgerFactory = std::function<std::shared_ptr<CloudLedger>(
    std::string_view api_base, std::string_view install_id, const SecretText& install_token)>;

// The base addresses of KRA's device API, each ending in "/etims-api". A setting
// so the agent can be pointed at a stand-in; which one a device uses is its
// environment, and release builds refuse the sandbox whatever its address.
struct KraBaseUrls {
  std::string production = "https://etims-api.kra.go.ke/etims-api";
  std::string sandbox = "https://etims-api-sbx.kra.go.ke/etims-api";
};

struct EtimsAgentParts {
  std::shared_ptr<Vault> vault;
  std::shared_ptr<HttpsTransport> transport;
  LedgerFactory ledger_factory;  // empty: the real client over `transport`
  std::shared_ptr<AgentClock> clock;
  std::shared_ptr<SecureRandom> random;
  std::unique_ptr<AgentStore> store;
  KraBaseUrls kra;
};

class EtimsAgent {
 public:
  explicit EtimsAgent(EtimsAgentParts parts);
  EtimsAgent(const EtimsAgent&) = delete;
  EtimsAgent& operator=(const EtimsAgent&) = delete;

  Vault& vault() { return *parts_.vault; }
  HttpsTransport& transport() { return *parts_.transport; }
  const std::shared_ptr<HttpsTransport>& shared_transport() const { return parts_.transport; }
  const LedgerFactory& ledger_factory() const { return parts_.ledger_factory; }
  AgentClock& clock() { return *parts_.clock; }
  SecureRandom& random() { return *parts_.random; }
  AgentStore& store() { return *parts_.store; }
  const KraBaseUrls& kra_urls() const { return parts_.kra; }

  // Held by an issue, a sync pass and the commands that talk to KRA or the
  // ledger, network calls included; the store's lock is only ever taken inside it.
  std::mutex& issuing_lock() { return issuing_; }

  // True while the last exchange with the cloud ledger succeeded.
  bool ledger_online() const { return ledger_online_.load(); }
  void set_ledger_online(bool online) { ledger_online_.store(online); }
  // Set once at program exit; a sync pass stops before its next document.
  bool closing() const { return closing_.load(); }
  void set_closing() { closing_.store(true); }

 private:
  EtimsAgentParts parts_;
  std::mutex issuing_;
  std::atomic<bool> ledger_online_{false};
  std::atomic<bool> closing_{false};
};

// The shared handle of a clock or random source that lives for the whole run.
std::shared_ptr<AgentClock> shared_system_clock();
std::shared_ptr<SecureRandom> shared_system_random();

}  // namespace tavoro::etims
