/*
 * Refuses both cloud archive operations with the ledger-unavailable error and lets the daily
 * checks succeed at once, without touching the agent, the store or the network.
 */
#include "etims-agent/station/sync_neighbours.hpp"

namespace tavoro::etims {
AgentStatus archive_cloud_doc(EtimsAgent&, const DeviceRow&, const DocRow&) {
  return std::unexpected(EtimsAgentError::ledger_unavailable());
}

AgentStatus cloud_receipt_lookup(EtimsAgent&, std::string_view, const std::optional<std::string>&) {
  return std::unexpected(EtimsAgentError::ledger_unavailable());
}

AgentStatus run_daily_kra_checks(EtimsAgent&, const DeviceRow&, std::string_view, std::int64_t) {
  return {};
}

}  // namespace tavoro::etims
