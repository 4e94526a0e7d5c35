// An agent set up as the master of a device over the real HTTPS transport,
// against the loopback stand-ins of KRA's device API and of the cloud ledger:
// KRA has issued the serial and initialised it, the ledger has registered the
// device, the vault holds the station keys and the install token, and the
// device row carries the ledger's state. What set-up leaves, made directly.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "etims-agent/agent/curl_transport.hpp"
#include "etims-agent/agent/kra_client.hpp"
#include "etims-agent/ledger/cloud_ledger.hpp"
#include "etims-agent/records/records.hpp"
#include "etims-agent/testing/agent_fixture.hpp"
#include "etims-agent/vault/vault.hpp"
#include "fakes/etims-ledger/etims_ledger_fake.hpp"
#include "fakes/kra-etims/kra_etims_fake.hpp"
#include "fakes/temp_dir.hpp"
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

class WireStationFixture : public AgentFixture {
 protected:
  WireStationFixture() {
    fakes::KraDeviceSetup setup;
    setup.serial = "SN-1";
    setup.tin = "P051234567X";
    station = kra.add_device(setup);
    kra.set_check_item_codes(false);
    kra_urls.sandbox = kra.base_url();
    CurlTransportSettings settings;
    settings.test_ca_file = authority.ca_cert.string();
    auto made = make_curl_transport(settings);
    EXPECT_TRUE(made);
    curl = *made;
    reopen(curl);
    set_up_station();
  }

  void set_up_station() {
    const std::string init_body = R"({"tin":"P051234567X","bhfId":"00","dvcSrlNo":"SN-1"})";
    auto init =
        kra_post(*curl, kra_urls, "selectInitInfo", KraIdentity{"P051234567X", "00", std::nullopt},
                 KraEnvironment::Sandbox, init_body, {});
    ASSERT_TRUE(init && init->result_cd == "000");

    auto unregistered = new_cloud_ledger(curl, ledger.api_base(), "", SecretText(""));
    RegisterRequest request;
    request.environment = "sandbox";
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
    ASSERT_TRUE(registered) << etims_agent_error_message(registered.error());
    device_id = registered->ledger.device_id;

    const StationKeys keys{SecretText(station.cmc_key), SecretText(station.sign_key),
                           SecretText(station.intrl_key), 1};
    ASSERT_TRUE(vault->vault_set(device_keys_entry(device_id), write_vault_keys(keys).view()));
    ASSERT_TRUE(vault->vault_set(install_token_entry(device_id), registered->install_token.view()));
    sql("INSERT INTO device (id, device_id, role, install_id, api_base, environment, tin, "
        "bhf_id, serial, sdc_id, mrc_no, dvc_id, taxpayer_name, branch_name, install_date, "
        "ledger_json, created_at) VALUES (1, " +
        sql_text(device_id) + ", 'master', " + sql_text(registered->install_id) + ", " +
        sql_text(ledger.api_base()) + ", 'sandbox', " + sql_text(station.tin) + ", " +
        sql_text(station.bhf_id) + ", " + sql_text(station.serial) + ", " +
        sql_text(station.sdc_id) + ", " + sql_text(station.mrc_no) + ", " +
        sql_text(station.dvc_id) + ", " + sql_text(station.taxpayer_name) + ", " +
        sql_text(station.branch_name) + ", '20240531', " +
        sql_text(write_record_text(registered->ledger)) + ", 1)");
  }

  fakes::TempDir authority_folder;
  fakes::TestAuthority authority = fakes::TestAuthority::create(authority_folder.path());
  fakes::KraEtimsFake kra{authority};
  fakes::EtimsLedgerFake ledger{authority};
  fakes::KraDeviceSetup station;
  std::shared_ptr<HttpsTransport> curl;
  std::string device_id;
};

}  // namespace tavoro::etims::testing
