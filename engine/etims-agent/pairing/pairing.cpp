#include "etims-agent/pairing/pairing.hpp"

#include <openssl/crypto.h>

#include <array>
#include <mutex>
#include <utility>
#include <vector>

#include "core/base32.hpp"
#include "core/base64.hpp"
#include "core/result.hpp"
#include "etims-agent/agent/device_setup.hpp"
#include "etims-agent/agent/kra_client.hpp"
#include "etims-agent/json/json_cursor.hpp"
#include "etims-agent/ledger/cloud_ledger.hpp"
#include "etims-agent/ledger/ledger_operations.hpp"
#include "etims-agent/pairing/pairing_key.hpp"
#include "etims-agent/records/records.hpp"
#include "etims-agent/station/device_status.hpp"
#include "etims-agent/vault/vault.hpp"

namespace tavoro::etims {
namespace {

EtimsAgentError invalid_code() {
  return EtimsAgentError::invalid_input(std::string(kInvalidPairingCode));
}

// {"device":<row>,"keys":<keys>}: the row without its ledger state and error.
SecretText pairing_plaintext(DeviceRow device, const StationKeys& keys) {
  device.ledger_json.reset();
  device.last_error.reset();
  const std::string row = write_record_text(device);
  const SecretText keys_text = write_vault_keys(keys);
  std::string text;
  text.reserve(row.size() + keys_text.view().size() + 24);
  text.append(R"({"device":)").append(row).append(R"(,"keys":)");
  text.append(keys_text.view()).append("}");
  return SecretText(std::move(text));
}

struct OpenedDeviceData {
  DeviceRow device;
  StationKeys keys;
};

// The two members of the opened plaintext, read from its text so the keys
// never sit in a JSON value that is not wiped.
std::optional<OpenedDeviceData> read_pairing_plaintext(std::string_view text) {
  JsonCursor in(text, kMaxRecordDepth);
  std::optional<std::string_view> device_text;
  std::optional<std::string_view> keys_text;
  if (!in.enter() || !in.expect('{')) return std::nullopt;
  if (!in.take('}')) {
    do {
      std::string name;
      std::string_view raw;
      if (!in.read_string(name) || !in.expect(':') || !in.skip_value(&raw)) return std::nullopt;
      if (name == "device") device_text = raw;
      if (name == "keys") keys_text = raw;
    } while (in.take(','));
    if (!in.expect('}')) return std::nullopt;
  }
  in.leave();
  if (!in.at_end() || !device_text || !keys_text) return std::nullopt;
  auto device = read_record_text<DeviceRow>(*device_text);
  auto keys = read_vault_keys(*keys_text);
  if (!device || !keys) return std::nullopt;
  return OpenedDeviceData{std::move(*device), std::move(*keys)};
}

bool same_device(const DeviceRow& sealed, const LedgerState& ledger) {
  return sealed.device_id == ledger.device_id && sealed.tin == ledger.tin &&
         sealed.bhf_id == ledger.bhf_id && sealed.serial == ledger.serial &&
         sealed.environment == ledger.environment && sealed.sdc_id == ledger.sdc_id &&
         sealed.mrc_no == ledger.mrc_no;
}

// The till's row: its own credential, role and service address from the join,
// the KRA identity from the master's sealed row.
DeviceRow till_row(DeviceRow sealed, const PairJoin& joined, std::string_view api_base,
                   std::int64_t now) {
  DeviceRow row = std::move(sealed);
  row.role = joined.ledger.role;
  row.install_id = joined.install_id;
  row.api_base = std::string(api_base);
  row.install_date = joined.ledger.install_date;
  row.ledger_json = write_record_text(joined.ledger);
  row.last_sync_at = now;
  row.last_error.reset();
  return row;
}

AgentResult<EtimsDeviceStatus> join_locked(EtimsAgent& agent, std::string_view api_base,
                                           std::string_view typed_code,
                                           std::string_view device_name) {
  const auto existing = TAVORO_TRY(agent.store().load_agent_device());
  if (existing) {
    return std::unexpected(
        EtimsAgentError::invalid_input("eTIMS is already set up on this computer."));
  }
  TAVORO_TRY(check_api_base(api_base));
  const auto code = normalized_pairing_code(typed_code);
  if (!code) return std::unexpected(invalid_code());
  const std::string_view pairing_id = std::string_view(*code).substr(0, kPairingIdChars);
  const std::string_view secret = std::string_view(*code).substr(kPairingIdChars);

  const auto ledger = agent.ledger_factory()(api_base, "", SecretText());
  const PairJoinRequest request{std::string(pairing_id), std::string(device_name)};
  PairJoin joined = TAVORO_TRY(ledger_pair_join(*ledger, request));

  auto sealed = core::base64_decode(joined.sealed);
  if (!sealed || sealed->size() < kPairingNonceBytes + kPairingTagBytes ||
      sealed->size() > kMaxSealedBytes) {
    return std::unexpected(invalid_code());
  }
  std::optional<OpenedDeviceData> opened;
  {
    const PairingCipher cipher = TAVORO_TRY(derive_pairing_key(secret));
    const auto plaintext = cipher.open(*sealed);
    if (!plaintext) return std::unexpected(invalid_code());
    opened = read_pairing_plaintext(plaintext->view());
  }
  if (!opened) return std::unexpected(invalid_code());
  if (!same_device(opened->device, joined.ledger)) {
    return std::unexpected(
        EtimsAgentError::invalid_input("The pairing code belongs to a different eTIMS device."));
  }
  TAVORO_TRY(kra_environment(opened->device.environment));

  const std::string device_id = opened->device.device_id;
  const SecretText keys_text = write_vault_keys(opened->keys);
  TAVORO_TRY(agent.vault().vault_set(device_keys_entry(device_id), keys_text.view()));
  TAVORO_TRY(agent.vault().vault_set(install_token_entry(device_id), joined.install_token.view()));

  const std::int64_t synced_at = agent.clock().now_ms();
  const DeviceRow row = till_row(std::move(opened->device), joined, api_base, synced_at);
  TAVORO_TRY(reset_agent_device(agent, row, agent.clock().now_ms()));
  agent.set_ledger_online(true);
  return agent_device_status(agent);
}

}  // namespace

AgentResult<std::string> seal_pairing_data(EtimsAgent& agent, std::string_view secret_text,
                                           std::string_view plaintext) {
  std::array<std::uint8_t, kPairingNonceBytes> nonce{};
  if (!agent.random().fill(nonce)) return std::unexpected(invalid_code());
  const PairingCipher cipher = TAVORO_TRY(derive_pairing_key(secret_text));
  const auto sealed = cipher.seal(nonce, plaintext);
  if (!sealed) return std::unexpected(invalid_code());
  std::string text = core::base64_encode(*sealed);
  if (text.size() > kMaxSealedChars) {
    return std::unexpected(
        EtimsAgentError::invalid_input("This device's pairing information is too large."));
  }
  return text;
}

AgentResult<PairCode> start_pairing(EtimsAgent& agent) {
  const DeviceRow device = TAVORO_TRY(agent.store().require_agent_device());
  if (device.role != "master") {
    return std::unexpected(EtimsAgentError::invalid_input("Start pairing on the master computer."));
  }
  std::array<std::uint8_t, kPairingSecretBytes> secret_bytes{};
  const bool drawn = agent.random().fill(secret_bytes);
  const SecretText secret(core::crockford_encode(secret_bytes));
  OPENSSL_cleanse(secret_bytes.data(), secret_bytes.size());
  if (!drawn) return std::unexpected(invalid_code());

  const StationKeys keys = TAVORO_TRY(etims_vault_keys(agent.vault(), device.device_id));
  const SecretText plaintext = pairing_plaintext(device, keys);
  const std::string sealed = TAVORO_TRY(seal_pairing_data(agent, secret.view(), plaintext.view()));

  const auto ledger = TAVORO_TRY(open_cloud_ledger(agent, device));
  const PairStart started = TAVORO_TRY(ledger_pair_start(*ledger, sealed));
  // A till reads the first 8 characters as the id: any other id makes a code
  // that can never join, so it is not shown.
  if (started.pairing_id.size() != kPairingIdChars || !in_pairing_alphabet(started.pairing_id)) {
    return std::unexpected(EtimsAgentError::ledger_unavailable());
  }
  const std::string code = started.pairing_id + std::string(secret.view());
  return PairCode{grouped_pairing_code(code), started.expires_at};
}

AgentResult<EtimsDeviceStatus> join_by_pairing_code(EtimsAgent& agent, std::string_view api_base,
                                                    std::string_view code,
                                                    std::string_view device_name) {
  const std::lock_guard issuing(agent.issuing_lock());
  return join_locked(agent, api_base, code, device_name);
}

}  // namespace tavoro::etims
