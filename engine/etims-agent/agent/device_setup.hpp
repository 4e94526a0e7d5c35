// How this computer becomes an eTIMS device with KRA: the user's KRA details
// checked, KRA asked for the device's initialisation data once, and that data
// turned into a working device (keys into the credential store, registration
// with the cloud ledger, the device row). The steps are not one transaction, so
// a set-up that stops after the keys are stored waits in kv `pending_setup` and
// the next attempt with the same details goes on from there without asking KRA
// again (KRA initialises a device only once). Also the daily checks of KRA's
// clock and software version that a set-up and every sync pass run.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "etims-agent/agent/etims_agent.hpp"
#include "etims-agent/agent_error.hpp"
#include "etims-agent/records/init_records.hpp"
#include "etims-agent/records/local_records.hpp"
#include "etims-agent/records/status_records.hpp"

namespace tavoro::etims {

inline constexpr std::string_view kDailyTimeKey = "daily_time";
inline constexpr std::string_view kDailyVersionKey = "daily_version";
inline constexpr std::size_t kMaxSerialBytes = 100;

// The set-up details as the user gives them.
struct Setup {
  std::string api_base;
  std::string environment;
  std::string tin;
  std::string bhf_id;
  std::string serial;
  std::string device_name;
  bool operator==(const Setup&) const = default;
};

// The set-up command's body; the caller holds the agent's issuing lock.
AgentResult<EtimsDeviceStatus> setup_with_kra(EtimsAgent& agent, const Setup& setup);

// Completes a device from KRA's data (`details` already normalised): without a
// pending vault id it parks the keys and the set-up first, with one it resumes
// that parked set-up. Shared with the takeover of a KRA client installation.
AgentStatus setup_etims_device(EtimsAgent& agent, Setup details, InitInfoVO info,
                               std::string_view install_date,
                               std::optional<std::string> pending_vault_id);

// Forgets the parked set-up (its keys entry is the caller's to delete).
AgentStatus clear_pending_setup(EtimsAgent& agent);

// In one transaction: the device, its block, item codes and submission numbers
// of any earlier device go, and `device` is written as row 1. Documents and Z
// reports stay: they were issued and must still be delivered and shown.
AgentStatus reset_agent_device(EtimsAgent& agent, const DeviceRow& device, std::int64_t created_at);

// KRA's clock offset and software version, each asked at most once per KRA day
// (of the agent clock) once it succeeded. A failed KRA exchange is written to
// the row's `last_error` and returned; the other check still runs.
AgentStatus daily_kra_checks(EtimsAgent& agent, const DeviceRow& device, std::string_view version,
                             std::int64_t now);

// DDMMYYYY of the instant in Kenyan time.
std::string kra_install_date(std::int64_t ms);

// "1.0.8" → {1, 0, 8}: white space trimmed, 1 to 6 whole decimal parts; none otherwise.
std::optional<std::vector<std::uint64_t>> parse_kra_version(std::string_view text);
// The later of the two, trimmed: b on a tie, the one that parses when only one
// does, the longer when one is a prefix of the other.
std::string newer_kra_version(std::optional<std::string_view> a, std::string_view b);

// A value of KRA's form body: letters, digits and "*-._" as they are, a space
// as "+", every other byte as "%" and two upper-case hexadecimal digits.
std::string kra_form_encode(std::string_view value);

}  // namespace tavoro::etims
