// Set-up, takeover and pairing: how this computer becomes an eTIMS device, or
// ends a set-up left half done.
#include <algorithm>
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

const agent::EtimsAgentError kBadMobile =
    agent::EtimsAgentError::invalid_input("Type a Kenyan mobile number, like 0712 345 678.");

// The business's mobile number in international form: 12 digits, "2547…" or "2541…".
bool is_kenyan_mobile(std::string_view phone) {
  return phone.size() == 12 &&
         std::all_of(phone.begin(), phone.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
         (phone.starts_with("2547") || phone.starts_with("2541"));
}

std::string_view trimmed_setup_text(std::string_view text) {
  constexpr std::string_view kBlank = " \t\r\n\f\v";
  const auto first = text.find_first_not_of(kBlank);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlank) - first + 1);
}

// The set-up's checks that stand before the mobile number, in its order, so a
// bad number never hides an earlier fault; set-up itself makes them again.
agent::AgentStatus setup_checks_before_mobile(agent::EtimsAgent& opened,
                                              const agent::Setup& setup) {
  const auto existing = TAVORO_TRY(opened.store().load_agent_device());
  if (existing) {
    return std::unexpected(
        agent::EtimsAgentError::invalid_input("eTIMS is already set up on this computer."));
  }
  TAVORO_TRY(agent::check_api_base(setup.api_base));
  TAVORO_TRY(agent::kra_environment(setup.environment));
  const std::string_view bhf_id = trimmed_setup_text(setup.bhf_id);
  const std::string_view serial = trimmed_setup_text(setup.serial);
  const bool branch = bhf_id.size() == 2 && std::all_of(bhf_id.begin(), bhf_id.end(), [](char c) {
                        return c >= '0' && c <= '9';
                      });
  if (!agent::is_kra_pin(agent::normalize_kra_pin(setup.tin)) || !branch || serial.empty() ||
      serial.size() > agent::kMaxSerialBytes || trimmed_setup_text(setup.device_name).empty()) {
    return std::unexpected(agent::EtimsAgentError::invalid_input(
        "Check the KRA PIN, branch ID, serial number and computer name."));
  }
  return {};
}

}  // namespace

EtimsReply etims_setup_task(EtimsState& state, const EtimsCommandBody& body) {
  const ArgumentRecord record = TAVORO_TRY(ArgumentRecord::read(body, ArgumentWording::Etims));
  agent::Setup setup;
  setup.api_base = TAVORO_TRY(record.text("apiBase"));
  setup.environment = TAVORO_TRY(record.text("environment"));
  setup.tin = TAVORO_TRY(record.text("tin"));
  setup.bhf_id = TAVORO_TRY(record.text("bhfId"));
  setup.serial = TAVORO_TRY(record.text("serial"));
  setup.device_name = TAVORO_TRY(record.text("deviceName"));
  const std::string phone = TAVORO_TRY(record.text("phone"));

  const AgentHandle opened = TAVORO_TRY(state.open_etims_agent());
  const std::lock_guard<std::mutex> issuing(opened->issuing_lock());
  if (!is_kenyan_mobile(phone)) {
    TAVORO_TRY(setup_checks_before_mobile(*opened, setup));
    return std::unexpected(kBadMobile);
  }
  const agent::EtimsDeviceStatus status = TAVORO_TRY(agent::setup_with_kra(*opened, setup));
  return agent::write_record_text(status);
}

EtimsReply etims_cancel_setup_task(EtimsState& state, const EtimsCommandBody&) {
  const AgentHandle opened = TAVORO_TRY(state.open_etims_agent());
  const std::lock_guard<std::mutex> issuing(opened->issuing_lock());
  const auto pending = TAVORO_TRY(agent::etims_pending_setup(*opened));
  if (pending) {
    TAVORO_TRY(opened->vault().vault_delete(agent::device_keys_entry(pending->vault_id)));
    TAVORO_TRY(agent::clear_pending_setup(*opened));
  }
  return device_status_json(*opened);
}

EtimsReply etims_import_paypoint_task(EtimsState& state, const EtimsCommandBody& body) {
  const ArgumentRecord record = TAVORO_TRY(ArgumentRecord::read(body, ArgumentWording::Etims));
  agent::ImportPaypoint request;
  request.consent = TAVORO_TRY(record.boolean("consent"));
  request.api_base = TAVORO_TRY(record.text("apiBase"));
  request.device_name = TAVORO_TRY(record.text("deviceName"));
  const std::string phone = TAVORO_TRY(record.text("phone"));

  const AgentHandle opened = TAVORO_TRY(state.open_etims_agent());
  // The consent first, then that no device is set up, then the number; the
  // takeover makes the first two checks again under the issuing lock.
  if (!is_kenyan_mobile(phone)) {
    if (!request.consent) {
      return std::unexpected(agent::EtimsAgentError::invalid_input(
          "Allow Tavoro to read the KRA Client installation first."));
    }
    const auto existing = TAVORO_TRY(opened->store().load_agent_device());
    if (existing) {
      return std::unexpected(
          agent::EtimsAgentError::invalid_input("eTIMS is already set up on this computer."));
    }
    return std::unexpected(kBadMobile);
  }
  const agent::EtimsDeviceStatus status =
      TAVORO_TRY(agent::import_kra_client_install(*opened, request));
  return agent::write_record_text(status);
}

EtimsReply etims_pair_start_task(EtimsState& state, const EtimsCommandBody&) {
  const AgentHandle opened = TAVORO_TRY(state.open_etims_agent());
  const std::lock_guard<std::mutex> issuing(opened->issuing_lock());
  const agent::PairCode code = TAVORO_TRY(agent::start_pairing(*opened));
  return agent::write_record_text(code);
}

EtimsReply etims_pair_join_task(EtimsState& state, const EtimsCommandBody& body) {
  const ArgumentRecord record = TAVORO_TRY(ArgumentRecord::read(body, ArgumentWording::Etims));
  const std::string api_base = TAVORO_TRY(record.text("apiBase"));
  const std::string code = TAVORO_TRY(record.text("code"));
  const std::string device_name = TAVORO_TRY(record.text("deviceName"));

  const AgentHandle opened = TAVORO_TRY(state.open_etims_agent());
  const agent::EtimsDeviceStatus status =
      TAVORO_TRY(agent::join_by_pairing_code(*opened, api_base, code, device_name));
  return agent::write_record_text(status);
}

}  // namespace tavoro::desktop::etims
