// Where a new document's numbers come from, and when the queue waiting for KRA
// stops new documents. A computer numbers from its leased block only while it
// holds the lease and the block has numbers left; every other issue asks the
// ledger. Independently of that, nothing new is issued while the queue is at
// either offline limit, so a computer cannot drift further from KRA.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "etims-agent/agent_error.hpp"
#include "etims-agent/records/ledger_records.hpp"
#include "etims-agent/records/status_records.hpp"
#include "etims-agent/store/agent_store.hpp"

namespace tavoro::etims {

inline constexpr std::string_view kOfflineLimitMessage =
    "Connect this computer and reconcile eTIMS before issuing more receipts.";

enum class NumberSource : std::uint8_t { Block, Ledger };

// The block only for an issue of this computer's own (not a cloud station
// issue), with the stored lease its own and a block row not used up.
NumberSource number_source(bool cloud_issue, const LedgerState& state,
                           const std::optional<BlockRow>& block);

// OFFLINE_LIMIT while the offline figures say `blocked`.
AgentStatus check_offline_limits(const Offline& offline);

}  // namespace tavoro::etims
