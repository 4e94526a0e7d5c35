// Set-up with KRA and the completion of a device that it shares with the
// takeover of a KRA client installation. Nothing is written before the keys are
// parked, so a set-up refused on its checks leaves the computer as it was.
#include "etims-agent/agent/device_setup.hpp"

#include <nlohmann/json.hpp>

#include "core/identifier.hpp"
#include "core/result.hpp"
#include "core/unicode_text.hpp"
#include "etims-agent/agent/kra_client.hpp"
#include "etims-agent/agent/pending_setup.hpp"
#include "etims-agent/documents/fiscal_document.hpp"
#include "etims-agent/json/ordered_writer.hpp"
#include "etims-agent/ledger/cloud_ledger.hpp"
#include "etims-agent/masterdata/code_lists.hpp"
#include "etims-agent/records/ledger_records.hpp"
#include "etims-agent/records/records.hpp"
#include "etims-agent/station/device_status.hpp"
#include "etims-agent/time/kra_time.hpp"
#include "etims-agent/vault/vault.hpp"

namespace tavoro::etims {
namespace {

constexpr std::string_view kResetDevice[] = {"DELETE FROM device", "DELETE FROM block",
                                             "DELETE FROM item_codes", "DELETE FROM records"};
constexpr std::string_view kInsertDeviceRow =
    "INSERT INTO device (id, device_id, role, install_id, api_base, environment, tin, bhf_id, "
    "serial, sdc_id, mrc_no, dvc_id, taxpayer_name, branch_name, install_date, ledger_json, "
    "server_offset_ms, kra_version, last_sync_at, last_error, created_at) VALUES (1, ?1, ?2, ?3, "
    "?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19, ?20)";

bool is_branch_id(std::string_view text) {
  return text.size() == 2 && text[0] >= '0' && text[0] <= '9' && text[1] >= '0' && text[1] <= '9';
}

EtimsAgentError pending_elsewhere(const PendingSetup& pending) {
  return EtimsAgentError::invalid_input("Finish or cancel the eTIMS setup for " + pending.tin +
                                        " branch " + pending.bhf_id + " first.");
}

SqlValue optional_text_value(const std::optional<std::string>& text) {
  return text ? SqlValue(*text) : SqlValue();
}

SqlValue optional_integer_value(const std::optional<std::int64_t>& number) {
  return number ? SqlValue(*number) : SqlValue();
}

AgentResult<std::string> new_vault_id(SecureRandom& random) {
  core::UuidBytes bytes{};
  if (!random.fill(bytes)) return std::unexpected(EtimsAgentError::storage_error());
  core::mark_uuid_v4(bytes);
  return core::uuid_text(bytes);
}

RegisterRequest registration_body(const Setup& details, const InitInfoVO& info,
                                  std::string_view install_date) {
  return RegisterRequest{details.environment,
                         details.tin,
                         details.bhf_id,
                         details.serial,
                         info.sdc_id,
                         info.mrc_no,
                         info.dvc_id,
                         info.taxpr_nm,
                         info.bhf_nm,
                         RegisterLast{info.last_sale_invc_no, info.last_rcpt_no,
                                      info.last_zreport_rpt_no, info.last_pchs_invc_no},
                         std::string(install_date),
                         details.device_name};
}

// KRA's initialisation data of the device, asked once; KRA refuses a second time.
AgentResult<InitInfoVO> ask_kra_init_info(EtimsAgent& agent, const Setup& details,
                                          KraEnvironment environment) {
  JsonWriter body;
  body.begin_object();
  body.plain_key("tin");
  body.string(details.tin);
  body.plain_key("bhfId");
  body.string(details.bhf_id);
  body.plain_key("dvcSrlNo");
  body.string(details.serial);
  body.end_object();
  const KraLogger logger = [&agent](const RequestLogEntry& entry) {
    return agent.store().log_kra_request(entry, agent.clock().now_ms());
  };
  const KraEnvelope answer = TAVORO_TRY(kra_result(kra_post(
      agent.transport(), agent.kra_urls(), "selectInitInfo",
      KraIdentity{details.tin, details.bhf_id, std::nullopt}, environment, body.text(), logger)));
  const core::Json& data = answer.data.value();
  const auto info = data.find("info");
  auto read = info != data.end() ? read_record<InitInfoVO>(*info)
                                 : RecordRead<InitInfoVO>(std::unexpected(RecordError{"no info"}));
  if (!read) {
    return std::unexpected(EtimsAgentError::invalid_input(
        "KRA's setup answer is incomplete. Ask KRA to check the device."));
  }
  return std::move(*read);
}

}  // namespace

std::string kra_install_date(std::int64_t ms) {
  const std::string day = format_kra_day(ms);  // yyyyMMdd
  return day.substr(6, 2) + day.substr(4, 2) + day.substr(0, 4);
}

AgentStatus clear_pending_setup(EtimsAgent& agent) {
  return agent.store().write([](AgentConnection& connection) {
    const SqlValue key{std::string(kPendingSetupKey)};
    return connection.execute("DELETE FROM kv WHERE key = ?1", std::span(&key, 1));
  });
}

AgentStatus reset_agent_device(EtimsAgent& agent, const DeviceRow& device,
                               std::int64_t created_at) {
  const SqlValue params[] = {device.device_id,
                             device.role,
                             device.install_id,
                             device.api_base,
                             device.environment,
                             device.tin,
                             device.bhf_id,
                             device.serial,
                             device.sdc_id,
                             device.mrc_no,
                             device.dvc_id,
                             device.taxpayer_name,
                             device.branch_name,
                             device.install_date,
                             optional_text_value(device.ledger_json),
                             device.server_offset_ms,
                             optional_text_value(device.kra_version),
                             optional_integer_value(device.last_sync_at),
                             optional_text_value(device.last_error),
                             created_at};
  return agent.store().write([&params](AgentConnection& connection) -> AgentStatus {
    for (const std::string_view statement : kResetDevice) TAVORO_TRY(connection.execute(statement));
    return connection.execute(kInsertDeviceRow, params);
  });
}

AgentStatus setup_etims_device(EtimsAgent& agent, Setup details, InitInfoVO info,
                               std::string_view install_date,
                               std::optional<std::string> pending_vault_id) {
  // The parked set-up keeps the details as given, before KRA's branch id.
  const Setup given = details;
  if (is_branch_id(info.bhf_id)) details.bhf_id = info.bhf_id;
  TAVORO_TRY(kra_environment(details.environment));
  if (!is_branch_id(details.bhf_id)) {
    return std::unexpected(EtimsAgentError::invalid_input(
        "KRA's setup answer has no valid branch ID. Ask KRA to check the device."));
  }
  if (info.cmc_key.empty() || info.sign_key.empty() || info.intrl_key.empty() ||
      info.sdc_id.empty() || info.mrc_no.empty()) {
    return std::unexpected(EtimsAgentError::invalid_input(
        "KRA did not return all the keys and device details. Ask KRA to check the device."));
  }
  const std::shared_ptr<CloudLedger> ledger =
      agent.ledger_factory()(details.api_base, {}, SecretText());
  const RegisterRequest body = registration_body(details, info, install_date);
  const SecretText keys_json = write_vault_keys(
      StationKeys{SecretText(std::move(info.cmc_key)), SecretText(std::move(info.sign_key)),
                  SecretText(std::move(info.intrl_key)), 1});
  info = without_keys(std::move(info));

  std::string vault_id;
  if (pending_vault_id) {
    vault_id = std::move(*pending_vault_id);
  } else {
    vault_id = TAVORO_TRY(new_vault_id(agent.random()));
    TAVORO_TRY(agent.vault().vault_set(device_keys_entry(vault_id), keys_json.view()));
    const PendingSetup pending{vault_id,     given.environment,         given.tin, given.bhf_id,
                               given.serial, std::string(install_date), info};
    if (auto parked = agent.store().agent_kv_set(kPendingSetupKey, write_record_text(pending));
        !parked) {
      (void)agent.vault().vault_delete(device_keys_entry(vault_id));
      return parked;
    }
  }

  // From here a failure leaves the parked set-up: the next attempt resumes it.
  const Registration registration = TAVORO_TRY(ledger->register_with_ledger(body));
  const std::string& device_id = registration.ledger.device_id;
  TAVORO_TRY(agent.vault().vault_set(device_keys_entry(device_id), keys_json.view()));
  TAVORO_TRY(
      agent.vault().vault_set(install_token_entry(device_id), registration.install_token.view()));

  const std::int64_t now = agent.clock().now_ms();
  DeviceRow device;
  device.device_id = device_id;
  device.role = registration.ledger.role;
  device.install_id = registration.install_id;
  device.api_base = details.api_base;
  device.environment = details.environment;
  device.tin = details.tin;
  device.bhf_id = details.bhf_id;
  device.serial = details.serial;
  device.sdc_id = info.sdc_id;
  device.mrc_no = info.mrc_no;
  device.dvc_id = info.dvc_id;
  device.taxpayer_name = info.taxpr_nm;
  device.branch_name = info.bhf_nm;
  device.install_date = registration.ledger.install_date;
  device.ledger_json = write_record_text(registration.ledger);
  device.last_sync_at = now;
  TAVORO_TRY(reset_agent_device(agent, device, now));
  TAVORO_TRY(clear_pending_setup(agent));
  // Its keys now live under the device id; an id that is the same entry stays.
  if (vault_id != device_id) (void)agent.vault().vault_delete(device_keys_entry(vault_id));
  agent.set_ledger_online(true);

  (void)daily_kra_checks(agent, device, registration.ledger.settings.client_version, now);
  TAVORO_TRY(open_cloud_ledger(agent, device));
  (void)refresh_kra_codes(agent.store(), kra_device_request(agent, device), now);
  return {};
}

AgentResult<EtimsDeviceStatus> setup_with_kra(EtimsAgent& agent, const Setup& setup) {
  const auto existing = TAVORO_TRY(agent.store().load_agent_device());
  if (existing) {
    return std::unexpected(
        EtimsAgentError::invalid_input("eTIMS is already set up on this computer."));
  }
  Setup details = setup;
  details.tin = normalize_kra_pin(setup.tin);
  details.bhf_id = std::string(core::trim_ascii_blanks(setup.bhf_id));
  details.serial = std::string(core::trim_ascii_blanks(setup.serial));
  TAVORO_TRY(check_api_base(details.api_base));
  const KraEnvironment environment = TAVORO_TRY(kra_environment(details.environment));
  if (!is_kra_pin(details.tin) || !is_branch_id(details.bhf_id) || details.serial.empty() ||
      details.serial.size() > kMaxSerialBytes ||
      core::trim_ascii_blanks(details.device_name).empty()) {
    return std::unexpected(EtimsAgentError::invalid_input(
        "Check the KRA PIN, branch ID, serial number and computer name."));
  }

  auto pending = TAVORO_TRY(etims_pending_setup(agent));
  if (pending) {
    if (pending->environment != details.environment || pending->tin != details.tin ||
        pending->bhf_id != details.bhf_id || pending->serial != details.serial) {
      return std::unexpected(pending_elsewhere(*pending));
    }
    StationKeys keys = TAVORO_TRY(etims_vault_keys(agent.vault(), pending->vault_id));
    InitInfoVO info = std::move(pending->info);
    info.cmc_key = std::string(keys.cmc_key.view());
    info.sign_key = std::string(keys.sign_key.view());
    info.intrl_key = std::string(keys.intrl_key.view());
    TAVORO_TRY(setup_etims_device(agent, details, std::move(info), pending->install_date,
                                  pending->vault_id));
  } else {
    InitInfoVO info = TAVORO_TRY(ask_kra_init_info(agent, details, environment));
    TAVORO_TRY(setup_etims_device(agent, details, std::move(info),
                                  kra_install_date(agent.clock().now_ms()), std::nullopt));
  }
  return agent_device_status(agent);
}

}  // namespace tavoro::etims
