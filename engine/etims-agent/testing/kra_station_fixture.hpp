// An agent that reaches the loopback KRA stand-in over real HTTPS; and one
// whose device is a station of it, with its keys in the vault and a series
// counter that answers as the cloud ledger does: one number per (series,
// reference), asked again the same. The master-data operations run against it.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "core/json.hpp"
#include "etims-agent/agent/kra_client.hpp"
#include "etims-agent/masterdata/items.hpp"
#include "etims-agent/testing/agent_fixture.hpp"
#include "etims-agent/testing/build_environment.hpp"
#include "etims-agent/testing/wire_station.hpp"
#include "fakes/kra-etims/kra_etims_fake.hpp"
#include "fakes/temp_dir.hpp"

namespace tavoro::etims::testing {

// The tests' station at KRA: the serial issued under the tests' TIN.
inline fakes::KraDeviceSetup sample_kra_device() {
  fakes::KraDeviceSetup setup;
  setup.serial = "SN-1";
  setup.tin = "P051234567X";
  return setup;
}

// An agent that reaches the loopback KRA stand-in over real HTTPS, trusting
// only the test authority.
class KraWireFixture : public AgentFixture {
 protected:
  // KRA issues the device; the agent, reopened over the real transport, finds
  // KRA at the stand-in.
  void connect_to_kra(const fakes::KraDeviceSetup& setup = sample_kra_device()) {
    station = kra.add_device(setup);
    point_kra_at(kra_urls, kra.base_url());
    auto curl = authority_transport(authority);
    ASSERT_TRUE(curl);
    reopen(*curl);
  }

  // Set-up's first call, before the station has keys, unlogged; the keys KRA
  // answers go to the vault under the tests' device row.
  void initialise_station() {
    const std::string body = R"({"tin":"P051234567X","bhfId":"00","dvcSrlNo":"SN-1"})";
    auto init =
        kra_post(agent->transport(), agent->kra_urls(), "selectInitInfo",
                 KraIdentity{"P051234567X", "00", std::nullopt}, KraEnvironment::Sandbox, body, {});
    ASSERT_TRUE(init);
    ASSERT_EQ(init->result_cd, "000");
    const core::Json& info = init->data.value()["info"];
    EXPECT_EQ(info["cmcKey"], station.cmc_key);
    StationKeys keys{SecretText(info["cmcKey"].get<std::string>()),
                     SecretText(info["signKey"].get<std::string>()),
                     SecretText(info["intrlKey"].get<std::string>()), 1};
    ASSERT_TRUE(vault->vault_set(device_keys_entry("dev-7"), write_vault_keys(keys).view()));
  }

  fakes::TempDir authority_folder;
  fakes::TestAuthority authority = fakes::TestAuthority::create(authority_folder.path());
  fakes::KraEtimsFake kra{authority};
  fakes::KraDeviceSetup station;
};

class KraStationFixture : public KraWireFixture {
 protected:
  void SetUp() override {
    connect_to_kra();
    sql(kInsertDevice);
    initialise_station();
    row = device();
    kra.clear_requests();  // set-up's own call is not what a test looks at
  }

  MasterDataContext context() {
    return MasterDataContext{*agent, row, [this](std::string_view series, std::string_view ref) {
                               return next_series(series, ref);
                             }};
  }

  AgentResult<std::int64_t> next_series(std::string_view series, std::string_view ref) {
    series_calls.emplace_back(series, ref);
    if (ledger_down) return std::unexpected(EtimsAgentError::ledger_unavailable());
    const auto key = std::pair{std::string(series), std::string(ref)};
    if (const auto known = series_numbers.find(key); known != series_numbers.end()) {
      return known->second;
    }
    return series_numbers[key] = ++series_last[std::string(series)];
  }

  // The bodies KRA received at the endpoint, parsed, in order.
  std::vector<core::Json> bodies_to(const std::string& endpoint) const {
    std::vector<core::Json> bodies;
    for (const auto& request : kra.requests_to(endpoint)) {
      bodies.push_back(core::parse_json(request.body));
    }
    return bodies;
  }

  DeviceRow row;
  bool ledger_down = false;
  std::vector<std::pair<std::string, std::string>> series_calls;
  std::map<std::pair<std::string, std::string>, std::int64_t> series_numbers;
  std::map<std::string, std::int64_t> series_last;
};

}  // namespace tavoro::etims::testing
