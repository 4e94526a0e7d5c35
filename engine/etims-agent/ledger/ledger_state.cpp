/*
 * Records the outcome of ledger exchanges and works out how close the offline queue is to its
 * limits. A success stores the state, takes its role and lifts the block in one write, and then
 * marks the ledger online; a failure marks it offline, may set the block and keeps the error text.
 * `ledger_block` reads that block back, and `offline_figures` computes from its arguments alone.
 */
#include "etims-agent/ledger/ledger_state.hpp"

#include <algorithm>
#include <array>

#include "core/result.hpp"
#include "etims-agent/records/records.hpp"
#include "etims-agent/time/kra_time.hpp"

namespace tavoro::etims {
namespace {

// An SQL text with one or two values; an empty `second` means the text has a single placeholder.
struct ChangeStatement {
  std::string_view sql;
  SqlValue first;
  SqlValue second;
};

// The visitor needs an overload for every alternative of `DeviceChange`, so a new change without a
// statement does not compile.
ChangeStatement statement_of(const DeviceChange& change) {
  struct Visitor {
    ChangeStatement operator()(const StoreStateChange& c) const {
      return {
          "UPDATE device SET ledger_json = ?1, last_sync_at = ?2, last_error = NULL WHERE id = 1",
          c.ledger_json, c.at};
    }
    ChangeStatement operator()(const ErrorTextChange& c) const {
      return {"UPDATE device SET last_error = ?1 WHERE id = 1", c.text, {}};
    }
    ChangeStatement operator()(const SuccessChange& c) const {
      return {"UPDATE device SET last_sync_at = ?1, last_error = NULL WHERE id = 1", c.at, {}};
    }
    ChangeStatement operator()(const ServerOffsetChange& c) const {
      return {"UPDATE device SET server_offset_ms = ?1 WHERE id = 1", c.offset_ms, {}};
    }
    ChangeStatement operator()(const KraVersionChange& c) const {
      return {"UPDATE device SET kra_version = ?1 WHERE id = 1", c.version, {}};
    }
    ChangeStatement operator()(const RoleChange& c) const {
      return {"UPDATE device SET role = ?1 WHERE id = 1", c.role, {}};
    }
  };
  return std::visit(Visitor{}, change);
}

}  // namespace

AgentResult<LedgerState> read_ledger_state(const DeviceRow& device) {
  if (!device.ledger_json) return std::unexpected(EtimsAgentError::not_configured());
  auto state = read_record_text<LedgerState>(*device.ledger_json);
  if (!state) return std::unexpected(EtimsAgentError::storage_error());
  return std::move(*state);
}

AgentStatus update_device_row(AgentConnection& connection, const DeviceChange& change) {
  const ChangeStatement statement = statement_of(change);
  // Binds as many values as the statement has placeholders: two for a stored state, one for the
  // others.
  const bool two = !std::holds_alternative<std::monostate>(statement.second);
  const std::array<SqlValue, 2> params{statement.first, statement.second};
  return connection.execute(statement.sql, std::span(params.data(), two ? 2 : 1));
}

AgentStatus update_device_row(AgentStore& store, const DeviceChange& change) {
  return store.write(
      [&change](AgentConnection& connection) { return update_device_row(connection, change); });
}

AgentStatus store_ledger_state(EtimsAgent& agent, const LedgerState& state, std::int64_t now) {
  const std::string ledger_json = write_record_text(state);
  // An early return on failure keeps the online flag untouched unless the whole write succeeded.
  TAVORO_TRY(agent.store().write([&](AgentConnection& connection) -> AgentStatus {
    TAVORO_TRY(update_device_row(connection, StoreStateChange{ledger_json, now}));
    TAVORO_TRY(update_device_row(connection, RoleChange{state.role}));
    return put_agent_kv(connection, kLedgerBlockedKey, "");
  }));
  agent.set_ledger_online(true);
  return {};
}

AgentStatus record_ledger_failure(EtimsAgent& agent, const EtimsAgentError& error) {
  // The flag drops first, so it is right even if one of the writes below fails.
  agent.set_ledger_online(false);
  // Other kinds leave the block word alone, so an outage after a revocation does not lift it.
  if (error.kind() == EtimsAgentErrorCode::Revoked ||
      error.kind() == EtimsAgentErrorCode::Disabled) {
    TAVORO_TRY(agent.store().agent_kv_set(kLedgerBlockedKey, etims_agent_error_code(error)));
  }
  return update_device_row(agent.store(),
                           ErrorTextChange{std::string(etims_agent_error_message(error))});
}

// A store that cannot be read is an error, not an open gate; a missing key matches neither word
// and passes.
AgentStatus ledger_block(AgentStore& store) {
  auto blocked = store.agent_kv_get(kLedgerBlockedKey);
  if (!blocked) return std::unexpected(std::move(blocked).error());
  if (*blocked == "REVOKED") return std::unexpected(EtimsAgentError::revoked());
  if (*blocked == "DISABLED") return std::unexpected(EtimsAgentError::disabled());
  return {};
}

// Either limit is enough. With limits of 2.5 days and 1,000 KES, 80,000 queued cents are 800 KES
// and warn, and a document 60 hours old blocks.
Offline offline_figures(std::optional<std::int64_t> oldest_queued_at, std::int64_t queued_cents,
                        std::int64_t now, const Settings* settings) {
  Offline offline;
  if (settings != nullptr) {
    offline.days_limit = settings->offline_days;
    offline.amount_limit_kes = settings->offline_amount_kes;
  }
  if (oldest_queued_at) {
    offline.since = format_local_datetime(*oldest_queued_at);
    // The division is in floating point, so 36 hours count as 1.5 days; an issue time ahead of
    // `now` counts as 0.
    offline.days = std::max(0.0, static_cast<double>(now - *oldest_queued_at) / kDayMs);
  }
  offline.amount_kes = static_cast<double>(queued_cents) / 100;
  const auto amount_limit = static_cast<double>(offline.amount_limit_kes);
  offline.warning = offline.days >= kOfflineWarningShare * offline.days_limit ||
                    offline.amount_kes >= kOfflineWarningShare * amount_limit;
  offline.blocked = offline.days >= offline.days_limit || offline.amount_kes >= amount_limit;
  return offline;
}

}  // namespace tavoro::etims
