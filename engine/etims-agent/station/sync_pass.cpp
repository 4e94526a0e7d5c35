/*
 * Runs a pass under the issuing lock: a heartbeat if one is due, then queued documents, then Z
 * reports, and the ledger duties last. A heartbeat failure is kept aside until delivery is over
 * and only then returned, so a ledger that cannot be reached does not hold up KRA. The ledger
 * state starts from the stored copy and is replaced by the heartbeat's and the settlement's
 * replies, so later steps act on the newest answer. The worker loop repeats passes and keeps going
 * after a failed one.
 */
#include "etims-agent/station/sync_pass.hpp"

#include <algorithm>
#include <charconv>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/result.hpp"
#include "etims-agent/agent/device_setup.hpp"
#include "etims-agent/ledger/ledger_operations.hpp"
#include "etims-agent/ledger/ledger_state.hpp"
#include "etims-agent/station/day_close.hpp"
#include "etims-agent/station/outbox_rows.hpp"
#include "etims-agent/time/kra_time.hpp"

namespace tavoro::etims {
namespace {

// The stored time of the last heartbeat; 0 (due at once) when missing or not
// a whole number.
AgentResult<std::int64_t> last_heartbeat_at(AgentStore& store) {
  auto text = TAVORO_TRY(store.agent_kv_get(kHeartbeatAtKey));
  if (!text || text->empty()) return 0;
  std::int64_t at = 0;
  const char* end = text->data() + text->size();
  const auto [stop, error] = std::from_chars(text->data(), end, at);
  // The whole text has to parse: "12abc" stops at the "a" and counts as 0, as does a number too
  // large for 64 bits.
  if (error != std::errc() || stop != end) return 0;
  return at;
}

bool heartbeat_due(std::int64_t last_at, std::int64_t now, std::int64_t heartbeat_seconds) {
  // An interval of 0 or less counts as 1 s; the 128-bit product keeps a huge stored interval from
  // overflowing.
  const __int128 interval_ms =
      static_cast<__int128>(std::max<std::int64_t>(heartbeat_seconds, 1)) * 1000;
  return static_cast<__int128>(now) - last_at >= interval_ms;
}

SettleItem settle_item_of(const DocRow& doc) {
  return SettleItem{doc.ref,         doc.kind == "sale" ? DocKind::Sale : DocKind::CreditNote,
                    doc.invc_no,     doc.cur_rcpt_no,
                    doc.tot_rcpt_no, doc.amount_cents,
                    doc.tax_cents,   doc.issued_at};
}

// The ledger part of the pass, run only while the ledger answers.
AgentStatus pass_ledger_duties(EtimsAgent& agent, const DeviceRow& device, CloudLedger& ledger,
                               LedgerState state, std::int64_t now) {
  // Settling comes first because it drops the held block, which lets the lease step below ask for
  // a new one.
  const auto held = TAVORO_TRY(agent.store().load_number_block());
  if (held) {
    state = TAVORO_TRY(
        settle_number_block(agent, ledger, *held, now, SettleFailure::RecordLedgerFailure));
  }
  if (state.role == "master") {
    TAVORO_TRY(close_completed_days(agent, device, ledger, now));
  }
  if (state.lease.mine && state.settings.block_size > 0) {
    // Asked again because settlement has changed the store since `held` was read.
    const auto still_held = TAVORO_TRY(agent.store().load_number_block());
    if (!still_held) {
      auto block = ledger_request_block(ledger, state.settings.block_size);
      if (!block) {
        TAVORO_TRY(record_ledger_failure(agent, block.error()));
        return std::unexpected(std::move(block).error());
      }
      TAVORO_TRY(store_number_block(agent.store(), *block, now));
      TAVORO_TRY(store_ledger_state(agent, state, now));
    }
  }
  (void)daily_kra_checks(agent, device, state.settings.client_version, now);
  return {};
}

AgentStatus locked_pass(EtimsAgent& agent, std::int64_t now) {
  const auto device = TAVORO_TRY(agent.store().load_agent_device());
  if (!device) return {};
  const auto ledger = TAVORO_TRY(open_cloud_ledger(agent, *device));
  LedgerState state = TAVORO_TRY(read_ledger_state(*device));

  std::optional<EtimsAgentError> heartbeat_failure;
  const std::int64_t last_at = TAVORO_TRY(last_heartbeat_at(agent.store()));
  if (heartbeat_due(last_at, now, state.settings.heartbeat_seconds)) {
    auto beat = ledger->ledger_heartbeat();
    if (beat) {
      TAVORO_TRY(store_ledger_state(agent, *beat, now));
      state = std::move(*beat);
      // Saved only after a good beat, so a failed one is due again on the next pass.
      TAVORO_TRY(agent.store().agent_kv_set(kHeartbeatAtKey, std::to_string(now)));
    } else {
      TAVORO_TRY(record_ledger_failure(agent, beat.error()));
      heartbeat_failure = std::move(beat).error();
    }
  }

  const auto docs = TAVORO_TRY(due_docs(agent.store(), now));
  for (const DocRow& doc : docs) {
    // Returning here also skips the Z reports and the ledger duties, and a heartbeat failure
    // already recorded is not returned.
    if (agent.closing()) return {};
    TAVORO_TRY(send_doc_to_kra(agent, *device, doc, now));
  }
  const auto reports = TAVORO_TRY(due_zreports(agent.store(), now));
  for (const ZReportRow& report : reports) {
    if (agent.closing()) return {};
    TAVORO_TRY(send_zreport_to_kra(agent, *device, report, now));
  }

  if (heartbeat_failure) return std::unexpected(std::move(*heartbeat_failure));
  // When no beat was due, this flag is what earlier exchanges left; while it is off, the duties
  // wait for a later pass.
  if (!agent.ledger_online()) return {};
  return pass_ledger_duties(agent, *device, *ledger, std::move(state), now);
}

}  // namespace

AgentStatus run_agent_sync_pass(EtimsAgent& agent, std::int64_t now) {
  // Checked before the lock, so a closing agent does not wait for an issue in progress.
  if (agent.closing()) return {};
  const std::lock_guard<std::mutex> issuing(agent.issuing_lock());
  return locked_pass(agent, now);
}

AgentResult<LedgerState> settle_number_block(EtimsAgent& agent, CloudLedger& ledger,
                                             const BlockRow& block, std::int64_t now,
                                             SettleFailure on_failure) {
  const auto docs = TAVORO_TRY(docs_of_block(agent.store(), block.id));
  std::vector<SettleItem> items;
  items.reserve(docs.size());
  for (const DocRow& doc : docs) items.push_back(settle_item_of(doc));
  // The ledger is told before the store changes: if the call fails, the block stays held and its
  // documents unsettled, and a later settlement reports them again.
  auto state = ledger_settle(ledger, block.id, items);
  if (!state) {
    if (on_failure == SettleFailure::RecordLedgerFailure) {
      TAVORO_TRY(record_ledger_failure(agent, state.error()));
    }
    return std::unexpected(std::move(state).error());
  }
  TAVORO_TRY(settle_block(agent.store(), block.id));
  TAVORO_TRY(store_ledger_state(agent, *state, now));
  return std::move(*state);
}

AgentStatus record_pass_failure(EtimsAgent& agent, const EtimsAgentError& error) {
  return update_device_row(agent.store(),
                           ErrorTextChange{std::string(etims_agent_error_message(error))});
}

void etims_worker_loop(const std::atomic<bool>& stop, EtimsAgent& agent, const SyncPass& pass) {
  while (!stop.load(std::memory_order_acquire)) {
    // Neither a failed pass nor a failure to record it ends the loop.
    if (auto done = pass(agent, agent.clock().now_ms()); !done) {
      (void)record_pass_failure(agent, done.error());
    }
    // The wait is cut into short steps so that a set stop flag ends the thread after about 100 ms
    // instead of up to 15 s.
    for (int step = 0; step < kWorkerWaitSteps; ++step) {
      if (stop.load(std::memory_order_acquire)) return;
      std::this_thread::sleep_for(kWorkerWaitStep);
    }
  }
}

}  // namespace tavoro::etims
