/*
 * Assembles one status snapshot from the device row, its saved ledger state, the document and
 * report queues, the number block, any pending setup and the vault. Parts tied to a device are
 * filled only when one is stored; the queues, block and pending setup are read either way. The
 * reads are separate, so figures from different steps may come from slightly different moments,
 * and a failed read ends the call with its error.
 */
#include "etims-agent/station/device_status.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/result.hpp"
#include "etims-agent/agent/pending_setup.hpp"
#include "etims-agent/ledger/ledger_state.hpp"
#include "etims-agent/time/kra_time.hpp"
#include "etims-agent/vault/vault.hpp"

namespace tavoro::etims {
namespace {

// Unaliased, so each figure is read under the column name SQLite gives it.
constexpr std::string_view kQueuedDocs = "SELECT COUNT(*) FROM docs WHERE state = 'queued'";
constexpr std::string_view kRejectedDocs = "SELECT COUNT(*) FROM docs WHERE state = 'rejected'";
// MIN over no rows still gives one row, holding NULL, which becomes an empty optional: nothing is
// waiting.
constexpr std::string_view kOldestQueued = "SELECT MIN(issued_at) FROM docs WHERE state = 'queued'";
// SUM over no rows is NULL; COALESCE turns it into 0, which `count` needs because it treats NULL
// as an error.
constexpr std::string_view kQueuedCents =
    "SELECT COALESCE(SUM(amount_cents), 0) FROM docs WHERE state = 'queued'";

struct DocFigures {
  std::int64_t queued = 0;
  std::int64_t rejected = 0;
  std::optional<std::int64_t> oldest_queued_at;
  std::int64_t queued_cents = 0;
};

// `column` must repeat the selected expression exactly, so a change to a query's text needs the
// same change where it is read.
AgentResult<std::optional<std::int64_t>> figure(AgentConnection& connection, std::string_view sql,
                                                std::string_view column) {
  const auto rows = TAVORO_TRY(connection.query(sql));
  if (rows.size() != 1) return std::unexpected(EtimsAgentError::storage_error());
  return rows.front().optional_integer(column);
}

AgentResult<std::int64_t> count(AgentConnection& connection, std::string_view sql,
                                std::string_view column) {
  const auto value = TAVORO_TRY(figure(connection, sql, column));
  if (!value) return std::unexpected(EtimsAgentError::storage_error());
  return *value;
}

// The four under one hold of the connection lock, each its own statement.
AgentResult<DocFigures> doc_figures(AgentStore& store) {
  DocFigures figures;
  TAVORO_TRY(store.read([&figures](AgentConnection& connection) -> AgentStatus {
    figures.queued = TAVORO_TRY(count(connection, kQueuedDocs, "COUNT(*)"));
    figures.rejected = TAVORO_TRY(count(connection, kRejectedDocs, "COUNT(*)"));
    figures.oldest_queued_at = TAVORO_TRY(figure(connection, kOldestQueued, "MIN(issued_at)"));
    figures.queued_cents =
        TAVORO_TRY(count(connection, kQueuedCents, "COALESCE(SUM(amount_cents), 0)"));
    return {};
  }));
  return figures;
}

StatusLease lease_view(const LedgerState& state) {
  StatusLease lease;
  lease.mine = state.lease.mine;
  const auto holder = std::ranges::find(state.tills, state.lease.holder, &Till::install_id);
  // If no till matches the lease's holder, `holder_name` keeps its default and the lease is still
  // reported.
  if (holder != state.tills.end()) lease.holder_name = holder->name;
  return lease;
}

void take_device(EtimsDeviceStatus& status, const DeviceRow& device) {
  status.configured = true;
  status.role = device.role;
  status.environment = device.environment;
  status.tin = device.tin;
  status.bhf_id = device.bhf_id;
  status.serial = device.serial;
  status.sdc_id = device.sdc_id;
  status.mrc_no = device.mrc_no;
  status.taxpayer_name = device.taxpayer_name;
  status.branch_name = device.branch_name;
  if (device.last_sync_at) status.last_sync_at = format_local_datetime(*device.last_sync_at);
  status.last_error = device.last_error;
}

}  // namespace

AgentResult<EtimsDeviceStatus> agent_device_status(EtimsAgent& agent) {
  AgentStore& store = agent.store();
  EtimsDeviceStatus status;
  const auto device = TAVORO_TRY(store.load_agent_device());
  std::optional<LedgerState> state;
  if (device) {
    // Read before the status is filled, because both the lease and the offline settings further
    // down come from it.
    state = TAVORO_TRY(read_ledger_state(*device));
    take_device(status, *device);
    status.lease = lease_view(*state);
  }
  status.online = agent.ledger_online();

  const DocFigures docs = TAVORO_TRY(doc_figures(store));
  status.outbox.queued = docs.queued;
  status.outbox.failed = docs.rejected;
  const auto reports = TAVORO_TRY(store.list_z_reports());  // the 400 latest days
  for (const ZReportRow& report : reports) {
    // Reports share the counters with documents: 3 queued documents and 1 queued report give 4.
    // The offline figures below count documents alone.
    if (report.state == "queued") ++status.outbox.queued;
    if (report.state == "rejected") ++status.outbox.failed;
  }
  // Without a device there are no settings to apply, and a null pointer says so.
  status.offline = offline_figures(docs.oldest_queued_at, docs.queued_cents, agent.clock().now_ms(),
                                   state ? &state->settings : nullptr);
  status.outbox.oldest_queued_at = status.offline.since;

  const auto block = TAVORO_TRY(store.load_number_block());
  if (block) {
    // Never below zero: a block of 100 with 30 used leaves 70, and one used to its end leaves 0.
    status.lease.block_left = std::max<std::int64_t>(0, block->size - block->used);
  }
  const auto pending = TAVORO_TRY(etims_pending_setup(agent));
  if (pending) {
    status.pending_setup = PendingSetupView{pending->tin, pending->bhf_id, pending->serial};
  }
  // Keys are looked up by device id, so without a device the field keeps its default.
  if (device) status.keys_missing = keys_missing(agent.vault(), device->device_id);
  return status;
}

}  // namespace tavoro::etims
