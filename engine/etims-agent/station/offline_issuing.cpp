/*
 * Pure decisions over figures the caller has already loaded; neither reads the store nor asks the
 * ledger.
 */
#include "etims-agent/station/offline_issuing.hpp"

#include <string>

namespace tavoro::etims {

NumberSource number_source(bool cloud_issue, const LedgerState& state,
                           const std::optional<BlockRow>& block) {
  // With size 50, a block with 49 used still serves; with 50 or 51 it does not.
  const bool from_block = !cloud_issue && state.lease.mine && block && block->used < block->size;
  return from_block ? NumberSource::Block : NumberSource::Ledger;
}

AgentStatus check_offline_limits(const Offline& offline) {
  if (!offline.blocked) return {};
  return std::unexpected(EtimsAgentError::offline_limit(std::string(kOfflineLimitMessage)));
}

}  // namespace tavoro::etims
