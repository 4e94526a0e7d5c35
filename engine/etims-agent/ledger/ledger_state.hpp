// The cloud ledger's view of the device, kept as the device row's
// `ledger_json`, and what the agent records after each exchange with the
// ledger: the state it answered, or the failure (which may block issuing
// through kv `ledger_blocked`). The offline figures decide whether this
// computer may still issue while documents wait for KRA.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "etims-agent/agent/etims_agent.hpp"
#include "etims-agent/agent_error.hpp"
#include "etims-agent/records/ledger_records.hpp"
#include "etims-agent/records/local_records.hpp"
#include "etims-agent/records/status_records.hpp"
#include "etims-agent/store/agent_store.hpp"

namespace tavoro::etims {

inline constexpr std::string_view kLedgerBlockedKey = "ledger_blocked";
// Both limits warn from this share of themselves.
inline constexpr double kOfflineWarningShare = 0.8;

// NOT_CONFIGURED without a stored state; STORAGE_ERROR when it does not read back.
AgentResult<LedgerState> read_ledger_state(const DeviceRow& device);

// The six changes of the device row, one statement and one transaction each.
struct StoreStateChange {
  std::string ledger_json;
  std::int64_t at = 0;
};
struct ErrorTextChange {
  std::string text;
};
struct SuccessChange {
  std::int64_t at = 0;
};
struct ServerOffsetChange {
  std::int64_t offset_ms = 0;
};
struct KraVersionChange {
  std::string version;
};
struct RoleChange {
  std::string role;
};
using DeviceChange = std::variant<StoreStateChange, ErrorTextChange, SuccessChange,
                                  ServerOffsetChange, KraVersionChange, RoleChange>;

AgentStatus update_device_row(AgentStore& store, const DeviceChange& change);
// The same on a connection already inside a write, to commit with the rest of it.
AgentStatus update_device_row(AgentConnection& connection, const DeviceChange& change);

// After an exchange that answered the device's state (or none, for the replies
// that carry no state: the stored one is written back unchanged): stores it,
// takes the ledger's role and unblocks in one write, then sets the ledger
// online; a failed write changes nothing.
AgentStatus store_ledger_state(EtimsAgent& agent, const LedgerState& state, std::int64_t now);
// After a failed exchange: the ledger offline, REVOKED and DISABLED block
// issuing, and the error's sentence goes to `last_error`.
AgentStatus record_ledger_failure(EtimsAgent& agent, const EtimsAgentError& error);

// REVOKED or DISABLED while kv `ledger_blocked` holds that word; nothing otherwise.
AgentStatus ledger_block(AgentStore& store);

// The figures of the queue: the oldest queued issue time and the queued sum,
// against the stored settings (the defaults without). The comparisons are
// "at least", so a limit of 0 or less blocks even an empty queue.
Offline offline_figures(std::optional<std::int64_t> oldest_queued_at, std::int64_t queued_cents,
                        std::int64_t now, const Settings* settings);

}  // namespace tavoro::etims
