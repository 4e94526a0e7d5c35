// An agent set up as the master of a device over the real HTTPS transport,
// against the loopback stand-ins of KRA's device API and of the cloud ledger
// (see wire_station.hpp), both on the test's clock.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "etims-agent/testing/agent_fixture.hpp"
#include "etims-agent/testing/build_environment.hpp"
#include "etims-agent/testing/wire_station.hpp"
#include "fakes/temp_dir.hpp"

namespace tavoro::etims::testing {

class WireStationFixture : public AgentFixture {
 protected:
  WireStationFixture() {
    // KRA and the ledger keep the test's time, so a day the test moves past
    // has ended for them too, and KRA's clock is the agent's.
    kra.set_clock([at = clock] { return at->now; });
    ledger.set_clock([at = clock] { return at->now; });
    point_kra_at(kra_urls, kra.base_url());
    auto made = wire.transport();
    EXPECT_TRUE(made);
    curl = *made;
    reopen(curl);
    auto set_up = wire.set_up(*agent);
    EXPECT_TRUE(set_up) << etims_agent_error_message(set_up.error());
    device_id = set_up.value_or("");
  }

  fakes::TempDir authority_folder;
  WireStation wire{authority_folder.path()};
  fakes::TestAuthority& authority = wire.authority;
  fakes::KraEtimsFake& kra = wire.kra;
  fakes::EtimsLedgerFake& ledger = wire.ledger;
  fakes::KraDeviceSetup& station = wire.station;
  std::shared_ptr<HttpsTransport> curl;
  std::string device_id;
};

}  // namespace tavoro::etims::testing
