// The computers sharing the device through the cloud ledger: listing them,
// removing one, the offline lease, and a reconcile with the ledger and KRA at
// once. A failed ledger call is returned as it is and recorded nowhere; only
// the reconcile's sync pass records failures.
#include <string>
#include <vector>

#include "core/result.hpp"
#include "desktop/etims_station/command_arguments.hpp"
#include "desktop/etims_station/command_bodies.hpp"
#include "desktop/etims_station/station_common.hpp"
#include "etims-agent/etims.hpp"

namespace tavoro::desktop::etims {

namespace agent = tavoro::etims;

namespace {

// The state the ledger answered, stored; its computers as the answer.
EtimsReply store_and_list_tills(agent::EtimsAgent& opened, const agent::LedgerState& state) {
  TAVORO_TRY(agent::store_ledger_state(opened, state, opened.clock().now_ms()));
  agent::JsonWriter out;
  out.begin_array();
  for (const agent::Till& till : state.tills) agent::write_record(out, till);
  out.end_array();
  return out.take();
}

}  // namespace

EtimsReply etims_tills_task(EtimsState& state, const EtimsCommandBody&) {
  const AgentHandle opened = TAVORO_TRY(state.open_etims_agent());
  const LockedDevice locked = TAVORO_TRY(lock_device(*opened));
  const agent::LedgerState ledger = TAVORO_TRY(locked.ledger->ledger_heartbeat());
  return store_and_list_tills(*opened, ledger);
}

EtimsReply etims_revoke_till_task(EtimsState& state, const EtimsCommandBody& body) {
  const ArgumentRecord record = TAVORO_TRY(ArgumentRecord::read(body, ArgumentWording::Etims));
  const std::string install_id = TAVORO_TRY(record.text("installId"));
  const AgentHandle opened = TAVORO_TRY(state.open_etims_agent());
  const LockedDevice locked = TAVORO_TRY(lock_device(*opened));
  // The ledger decides whether this computer may remove that one.
  const agent::LedgerState ledger =
      TAVORO_TRY(agent::ledger_revoke_till(*locked.ledger, install_id));
  return store_and_list_tills(*opened, ledger);
}

}  // namespace tavoro::desktop::etims
