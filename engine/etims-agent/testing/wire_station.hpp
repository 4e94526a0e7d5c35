// A station over the real HTTPS transport against the loopback stand-ins of
// KRA's device API and of the cloud ledger, as set-up leaves it: KRA has
// issued the serial and initialised it, the ledger has registered the device,
// the vault holds the station keys and the install token, and the device row
// carries the ledger's state. For the wire tests, the crash tests and the
// benchmarks alike, so it stays free of the test framework.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "etims-agent/agent/curl_transport.hpp"
#include "etims-agent/agent/etims_agent.hpp"
#include "etims-agent/agent/kra_client.hpp"
#include "etims-agent/ledger/cloud_ledger.hpp"
#include "etims-agent/records/records.hpp"
#include "etims-agent/testing/build_environment.hpp"
#include "etims-agent/vault/vault.hpp"
#include "fakes/etims-ledger/etims_ledger_fake.hpp"
#include "fakes/kra-etims/kra_etims_fake.hpp"
#include "fakes/test_authority.hpp"

namespace tavoro::etims::testing {

inline std::string sql_text(std::string_view text) {
  std::string out = "'";
  for (const char c : text) {
    out.push_back(c);
    if (c == '\'') out.push_back('\'');
  }
  return out + "'";
}

// The real transport, trusting only the test authority.
inline AgentResult<std::shared_ptr<HttpsTransport>> authority_transport(
    const fakes::TestAuthority& authority) {
  CurlTransportSettings settings;
  settings.test_ca_file = authority.ca_cert.string();
  return make_curl_transport(settings);
}

// A client of the ledger at the address: without an installation (what
// registers and joins), or with an installation's credential.
inline std::shared_ptr<CloudLedger> ledger_client(std::shared_ptr<HttpsTransport> transport,
                                                  std::string_view api_base,
                                                  std::string_view install_id = {},
                                                  const SecretText& install_token = SecretText()) {
  return new_cloud_ledger(std::move(transport), api_base, install_id, install_token);
}

// The master of the device the tests' device row describes, as set-up
// registers it with the ledger.
inline RegisterRequest sample_master_registration() {
  RegisterRequest request;
  request.environment = build_kra_environment_text();
  request.tin = "P051234567X";
  request.bhf_id = "00";
  request.serial = "SN-1";
  request.sdc_id = "KRACU01";
  request.mrc_no = "WIS01";
  request.dvc_id = "dvc";
  request.taxpayer_name = "Duka";
  request.branch_name = "HQ";
  request.install_date = "31052024";
  request.device_name = "Front desk";
  return request;
}

// A master registered at the ledger, and the client of its installation.
struct RegisteredMaster {
  Registration registration;
  std::shared_ptr<CloudLedger> client;
};

inline AgentResult<RegisteredMaster> register_master(
    const std::shared_ptr<HttpsTransport>& transport, std::string_view api_base,
    const RegisterRequest& request = sample_master_registration()) {
  auto registration = ledger_client(transport, api_base)->register_with_ledger(request);
  if (!registration) return std::unexpected(registration.error());
  auto client =
      ledger_client(transport, api_base, registration->install_id, registration->install_token);
  return RegisteredMaster{std::move(*registration), std::move(client)};
}

// The tests' device row (the sample master's), under the ledger's device id
// and installation of a registration at the address.
inline std::string registered_device_sql(const Registration& registration,
                                         std::string_view api_base) {
  return "INSERT INTO device (id, device_id, role, install_id, api_base, environment, tin, "
         "bhf_id, serial, sdc_id, mrc_no, dvc_id, taxpayer_name, branch_name, install_date, "
         "created_at) VALUES (1, " +
         sql_text(registration.ledger.device_id) + ", 'master', " +
         sql_text(registration.install_id) + ", " + sql_text(api_base) + ", " +
         sql_text(build_kra_environment_text()) +
         ", 'P051234567X', '00', 'SN-1', 'KRACU01', 'WIS01', 'dvc', 'Duka', 'HQ', '31052024', 5)";
}

struct WireStation {
  explicit WireStation(const std::filesystem::path& authority_folder)
      : authority(fakes::TestAuthority::create(authority_folder)),
        kra(authority),
        ledger(authority) {
    fakes::KraDeviceSetup setup;
    setup.serial = "SN-1";
    setup.tin = "P051234567X";
    station = kra.add_device(setup);
    kra.set_check_item_codes(false);
  }

  // The real transport, trusting only the test authority.
  AgentResult<std::shared_ptr<HttpsTransport>> transport() const {
    return authority_transport(authority);
  }

  // Initialises the serial at KRA, registers the device with the ledger and
  // stores what set-up would: the vault's entries and the device row. Answers
  // the ledger's device id.
  AgentResult<std::string> set_up(EtimsAgent& agent) {
    const std::string init_body = R"({"tin":"P051234567X","bhfId":"00","dvcSrlNo":"SN-1"})";
    auto init = kra_post(agent.transport(), agent.kra_urls(), "selectInitInfo",
                         KraIdentity{station.tin, station.bhf_id, std::nullopt},
                         build_kra_environment(), init_body, {});
    if (!init || init->result_cd != "000") {
      return std::unexpected(EtimsAgentError::kra_unavailable());
    }
    auto unregistered = ledger_client(agent.shared_transport(), ledger.api_base());
    RegisterRequest request;
    request.environment = build_kra_environment_text();
    request.tin = station.tin;
    request.bhf_id = station.bhf_id;
    request.serial = station.serial;
    request.sdc_id = station.sdc_id;
    request.mrc_no = station.mrc_no;
    request.dvc_id = station.dvc_id;
    request.taxpayer_name = station.taxpayer_name;
    request.branch_name = station.branch_name;
    request.install_date = "20240531";
    request.device_name = "Till 1";
    auto registered = unregistered->register_with_ledger(request);
    if (!registered) return std::unexpected(registered.error());
    const std::string device_id = registered->ledger.device_id;

    const StationKeys keys{SecretText(station.cmc_key), SecretText(station.sign_key),
                           SecretText(station.intrl_key), 1};
    if (auto set =
            agent.vault().vault_set(device_keys_entry(device_id), write_vault_keys(keys).view());
        !set) {
      return std::unexpected(set.error());
    }
    if (auto set = agent.vault().vault_set(install_token_entry(device_id),
                                           registered->install_token.view());
        !set) {
      return std::unexpected(set.error());
    }
    const std::string insert =
        "INSERT INTO device (id, device_id, role, install_id, api_base, environment, tin, "
        "bhf_id, serial, sdc_id, mrc_no, dvc_id, taxpayer_name, branch_name, install_date, "
        "ledger_json, created_at) VALUES (1, " +
        sql_text(device_id) + ", 'master', " + sql_text(registered->install_id) + ", " +
        sql_text(ledger.api_base()) + ", " + sql_text(build_kra_environment_text()) + ", " +
        sql_text(station.tin) + ", " + sql_text(station.bhf_id) + ", " + sql_text(station.serial) +
        ", " + sql_text(station.sdc_id) + ", " + sql_text(station.mrc_no) + ", " +
        sql_text(station.dvc_id) + ", " + sql_text(station.taxpayer_name) + ", " +
        sql_text(station.branch_name) + ", '20240531', " +
        sql_text(write_record_text(registered->ledger)) + ", 1)";
    if (auto stored = agent.store().write(
            [&](AgentConnection& connection) { return connection.execute(insert); });
        !stored) {
      return std::unexpected(stored.error());
    }
    agent.set_ledger_online(true);  // as set-up leaves it, having just reached the ledger
    return device_id;
  }

  fakes::TestAuthority authority;
  fakes::KraEtimsFake kra;
  fakes::EtimsLedgerFake ledger;
  fakes::KraDeviceSetup station;
};

}  // namespace tavoro::etims::testing
