// The agent's background duty cycle: one pass keeps the heartbeat with the
// cloud ledger, delivers every due queued document (sale, then receipt) and Z
// report to KRA, and, while the ledger answers, settles the leased block,
// closes past days on the master, takes a fresh block for the lease holder and
// runs the daily KRA checks. A pass holds the issuing lock throughout, so it
// never interleaves with an issue; the closing flag stops it before its next
// document or Z report. The worker thread runs a pass, then waits 15 s.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>

#include "etims-agent/agent/etims_agent.hpp"
#include "etims-agent/agent_error.hpp"
#include "etims-agent/ledger/cloud_ledger.hpp"
#include "etims-agent/records/ledger_records.hpp"
#include "etims-agent/station/send_document.hpp"
#include "etims-agent/store/agent_store.hpp"

namespace tavoro::etims {

inline constexpr std::string_view kHeartbeatAtKey = "heartbeat_at";
inline constexpr std::chrono::milliseconds kWorkerWaitStep{100};
inline constexpr int kWorkerWaitSteps = 150;

// One pass at `now`. Takes the issuing lock itself: a caller must not hold it.
AgentStatus run_agent_sync_pass(EtimsAgent& agent, std::int64_t now);

// What a failed settle call does besides being returned: the pass records it
// as a failed ledger exchange; the day-close command leaves that to nobody.
enum class SettleFailure : std::uint8_t { RecordLedgerFailure, ReturnOnly };

// Reports the block's unsettled documents to the ledger (also when none used
// it), then marks them settled, drops the block and stores the ledger's state,
// which it returns. The caller holds the issuing lock.
AgentResult<LedgerState> settle_number_block(EtimsAgent& agent, CloudLedger& ledger,
                                             const BlockRow& block, std::int64_t now,
                                             SettleFailure on_failure);

// One background pass of the agent at the given time.
using SyncPass = std::function<AgentStatus(EtimsAgent& agent, std::int64_t now_ms)>;

// The body of the worker thread: a pass with the clock's time, its failure's
// sentence written to the device's last error, then 150 waits of 100 ms, the
// stop flag looked at before each; until the stop flag is set. Tests hand in
// a pass of their own.
void etims_worker_loop(const std::atomic<bool>& stop, EtimsAgent& agent,
                       const SyncPass& pass = run_agent_sync_pass);
AgentStatus record_pass_failure(EtimsAgent& agent, const EtimsAgentError& error);

}  // namespace tavoro::etims
