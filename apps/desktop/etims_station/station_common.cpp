// The shared steps of the command bodies.
#include "desktop/etims_station/station_common.hpp"

#include "core/result.hpp"
#include "etims-agent/etims.hpp"

namespace tavoro::desktop::etims {

namespace agent = tavoro::etims;

agent::AgentResult<LockedDevice> lock_device(agent::EtimsAgent& opened) {
  LockedDevice locked{std::unique_lock<std::mutex>(opened.issuing_lock()), {}, {}};
  locked.device = TAVORO_TRY(opened.store().require_agent_device());
  locked.ledger = TAVORO_TRY(agent::open_cloud_ledger(opened, locked.device));
  return locked;
}

agent::AgentResult<std::string> device_status_json(agent::EtimsAgent& opened) {
  const agent::EtimsDeviceStatus status = TAVORO_TRY(agent::agent_device_status(opened));
  return agent::write_record_text(status);
}

}  // namespace tavoro::desktop::etims
