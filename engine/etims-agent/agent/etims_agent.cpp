#include "etims-agent/agent/etims_agent.hpp"

#include "etims-agent/ledger/cloud_ledger.hpp"

namespace tavoro::etims {

EtimsAgent::EtimsAgent(EtimsAgentParts parts) : parts_(std::move(parts)) {
  if (!parts_.ledger_factory) parts_.ledger_factory = cloud_ledger_factory(parts_.transport);
}

// Aliasing handles: they own nothing, the objects are the program's own.
std::shared_ptr<AgentClock> shared_system_clock() {
  return std::shared_ptr<AgentClock>(std::shared_ptr<void>(), &system_clock());
}

std::shared_ptr<SecureRandom> shared_system_random() {
  return std::shared_ptr<SecureRandom>(std::shared_ptr<void>(), &system_random());
}

}  // namespace tavoro::etims
