// What decides whether this computer may still issue, as the status shows it:
// the device, the ledger's lease, the queue waiting for KRA against the offline
// limits, a set-up left half done and whether the credential store still holds
// the device's secrets. The issue flow refuses new documents when it says
// `blocked`.
#pragma once

#include "etims-agent/agent/etims_agent.hpp"
#include "etims-agent/agent_error.hpp"
#include "etims-agent/records/status_records.hpp"

namespace tavoro::etims {

// Without a device row: not configured, the default limits, the queue and any
// pending set-up still shown. A stored ledger state that does not read back is
// STORAGE_ERROR, a device without one NOT_CONFIGURED.
AgentResult<EtimsDeviceStatus> agent_device_status(EtimsAgent& agent);

}  // namespace tavoro::etims
