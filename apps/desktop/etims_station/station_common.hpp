// What the command bodies share: the agent of this run, the device with its
// cloud ledger client under the issuing lock, and the JSON of a record.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "desktop/etims/etims_state.hpp"
#include "etims-agent/etims.hpp"

namespace tavoro::desktop::etims {

using AgentHandle = std::shared_ptr<tavoro::etims::EtimsAgent>;

// A command that speaks for the device: the issuing lock held for the whole
// command, the device row, and the device's cloud ledger client (opened also by
// the commands that do not use it, so a missing install token is
// KEYCHAIN_UNAVAILABLE for all of them).
struct LockedDevice {
  std::unique_lock<std::mutex> issuing;
  tavoro::etims::DeviceRow device;
  std::shared_ptr<tavoro::etims::CloudLedger> ledger;
};

// NOT_CONFIGURED without a device row, KEYCHAIN_UNAVAILABLE without the token.
tavoro::etims::AgentResult<LockedDevice> lock_device(tavoro::etims::EtimsAgent& agent);

// The device status as every status-answering command writes it.
tavoro::etims::AgentResult<std::string> device_status_json(tavoro::etims::EtimsAgent& agent);

}  // namespace tavoro::desktop::etims
