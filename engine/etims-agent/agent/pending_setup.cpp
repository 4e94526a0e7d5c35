#include "etims-agent/agent/pending_setup.hpp"

#include "core/result.hpp"

namespace tavoro::etims {

AgentResult<std::optional<PendingSetup>> etims_pending_setup(EtimsAgent& agent) {
  const auto text = TAVORO_TRY(agent.store().agent_kv_get(kPendingSetupKey));
  if (!text) return std::optional<PendingSetup>();
  auto pending = read_record_text<PendingSetup>(*text);
  if (!pending) return std::unexpected(EtimsAgentError::storage_error());
  return std::optional<PendingSetup>(std::move(*pending));
}

}  // namespace tavoro::etims
