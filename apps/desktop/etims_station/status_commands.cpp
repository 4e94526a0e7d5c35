// Status, outbox and maintenance: the device's standing, the queue of
// documents and Z reports, sending again what KRA has not accepted, and
// forgetting a device whose keys were lost.
#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "core/result.hpp"
#include "desktop/etims_station/command_arguments.hpp"
#include "desktop/etims_station/command_bodies.hpp"
#include "desktop/etims_station/station_common.hpp"
#include "etims-agent/etims.hpp"

namespace tavoro::desktop::etims {

namespace agent = tavoro::etims;

namespace {

// The tables a reset empties, in its order.
constexpr std::array<std::string_view, 8> kResetTables{
    "device", "docs", "zreports", "block", "item_codes", "records", "kv", "request_log"};

void write_outbox_time(agent::JsonWriter& out, std::string_view key,
                       const std::optional<std::int64_t>& at) {
  out.plain_key(key);
  if (at) {
    out.string(agent::format_local_datetime(*at));
  } else {
    out.null();
  }
}

void write_optional_text(agent::JsonWriter& out, std::string_view key,
                         const std::optional<std::string>& text) {
  out.plain_key(key);
  if (text) {
    out.string(*text);
  } else {
    out.null();
  }
}

struct OutboxRow {
  std::string ref;
  std::string_view kind;
  std::string state;
  std::int64_t attempts = 0;
  std::optional<std::int64_t> next_attempt_at;
  std::optional<std::string> error;
  std::int64_t created_at = 0;
};

void write_outbox_row(agent::JsonWriter& out, const OutboxRow& row) {
  out.begin_object();
  out.plain_key("ref");
  out.string(row.ref);
  out.plain_key("kind");
  out.string(row.kind);
  out.plain_key("state");
  out.string(row.state);
  out.plain_key("attempts");
  out.integer(row.attempts);
  write_outbox_time(out, "nextAttemptAt", row.next_attempt_at);
  write_optional_text(out, "error", row.error);
  out.plain_key("createdAt");
  out.string(agent::format_local_datetime(row.created_at));
  out.end_object();
}

agent::AgentResult<std::vector<agent::DocRow>> all_docs(agent::AgentStore& store) {
  std::vector<agent::DocRow> docs;
  TAVORO_TRY(store.read([&](agent::AgentConnection& connection) -> agent::AgentStatus {
    const std::array<agent::SqlValue, 1> limit{std::numeric_limits<std::int64_t>::max()};
    const auto rows =
        TAVORO_TRY(connection.query("SELECT * FROM docs ORDER BY invc_no DESC LIMIT ?1", limit));
    for (const auto& row : rows) {
      auto doc = TAVORO_TRY(agent::read_doc_row(row));
      docs.push_back(std::move(doc));
    }
    return {};
  }));
  return docs;
}

}  // namespace

EtimsReply etims_status_task(EtimsState& state, const EtimsCommandBody&) {
  const AgentHandle opened = TAVORO_TRY(state.open_etims_agent());
  return device_status_json(*opened);
}

EtimsReply etims_outbox_task(EtimsState& state, const EtimsCommandBody&) {
  const AgentHandle opened = TAVORO_TRY(state.open_etims_agent());
  const std::vector<agent::DocRow> docs = TAVORO_TRY(all_docs(opened->store()));
  const std::vector<agent::ZReportRow> days = TAVORO_TRY(opened->store().list_z_reports());
  agent::JsonWriter out;
  out.begin_array();
  for (const auto& doc : docs) {
    write_outbox_row(out, OutboxRow{doc.ref, doc.kind, doc.state, doc.attempts, doc.next_attempt_at,
                                    doc.error, doc.issued_at});
  }
  for (const auto& day : days) {
    write_outbox_row(out, OutboxRow{"z-" + day.date, "z_report", day.state, day.attempts,
                                    day.next_attempt_at, day.error, day.created_at});
  }
  out.end_array();
  return out.take();
}

EtimsReply etims_reset_task(EtimsState& state, const EtimsCommandBody&) {
  const AgentHandle opened = TAVORO_TRY(state.open_etims_agent());
  const std::lock_guard<std::mutex> issuing(opened->issuing_lock());
  const agent::DeviceRow device = TAVORO_TRY(opened->store().require_agent_device());
  agent::Vault& vault = opened->vault();
  if (!agent::keys_missing(vault, device.device_id)) {
    return std::unexpected(agent::EtimsAgentError::invalid_input(
        "eTIMS on this computer still has its keys. Nothing to reset."));
  }
  (void)vault.vault_delete(agent::install_token_entry(device.device_id));
  (void)vault.vault_delete(agent::device_keys_entry(device.device_id));
  const auto pending = TAVORO_TRY(agent::etims_pending_setup(*opened));
  if (pending) (void)vault.vault_delete(agent::device_keys_entry(pending->vault_id));
  TAVORO_TRY(opened->store().write([](agent::AgentConnection& connection) -> agent::AgentStatus {
    for (std::string_view table : kResetTables) {
      TAVORO_TRY(connection.execute("DELETE FROM " + std::string(table)));
    }
    return {};
  }));
  opened->set_ledger_online(false);
  return device_status_json(*opened);
}

}  // namespace tavoro::desktop::etims
