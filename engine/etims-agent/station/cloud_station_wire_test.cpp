// The cloud station over the real HTTPS transport against the loopback
// stand-in of the ledger: a document numbered by the ledger and archived there
// comes back into a store that lost it.
#include <gtest/gtest.h>

#include <string>

#include "etims-agent/ledger/cloud_ledger.hpp"
#include "etims-agent/station/cloud_station.hpp"
#include "etims-agent/station/numbering.hpp"
#include "etims-agent/testing/agent_fixture.hpp"
#include "etims-agent/testing/wire_station.hpp"
#include "fakes/etims-ledger/etims_ledger_fake.hpp"

namespace tavoro::etims::cloud_station_wire_test {
namespace {

// Replaces the scripted transport with one that reaches the fake ledger, and sets the store up
// from a real registration there, so device row and token match what the ledger knows.
class CloudStationWireTest : public testing::AgentFixture {
 protected:
  // Done here and not in a constructor, because ASSERT needs a function that can return early.
  void SetUp() override {
    auto made = testing::authority_transport(authority);
    ASSERT_TRUE(made);
    reopen(*made);

    RegisterRequest request = testing::sample_master_registration();
    // Gives the ledger the device's last numbers; the first one, 100, is why the test expects its
    // first document to be 101.
    request.last = RegisterLast{100, 40, 6, 9};
    auto registered = testing::register_master(*made, ledger.api_base(), request);
    ASSERT_TRUE(registered) << etims_agent_error_message(registered.error());
    const Registration& registration = registered->registration;
    sql(testing::registered_device_sql(registration, ledger.api_base()));
    // The entry's name ends in the device id the ledger assigned, so it must come from the same
    // registration as the device row.
    vault->entries["etims-install:" + registration.ledger.device_id] =
        std::string(registration.install_token.view());
  }

  // The order matters: the authority is created in the folder and the ledger takes the authority.
  // Destruction runs the other way, so the folder goes last.
  fakes::TempDir authority_folder;
  fakes::TestAuthority authority = fakes::TestAuthority::create(authority_folder.path());
  fakes::EtimsLedgerFake ledger{authority};
};

TEST_F(CloudStationWireTest, AnArchivedDocumentComesBackIntoAStoreThatLostIt) {
  const DeviceRow station = device();
  const auto client = open_cloud_ledger(*agent, station);
  ASSERT_TRUE(client);

  FiscalDocument fiscal;
  fiscal.ref = "cloud_" + std::string(40, 'e');
  fiscal.document.trader_invoice_number = "INV-1";
  fiscal.document.date = "2025-03-01";
  fiscal.document.payment_type = "CASH";
  fiscal.document.lines = {testing::band_b_line("Tea", 2, 5'800)};
  fiscal.issued_at = clock->now;
  const StationKeys keys = testing::signing_keys();
  const KraPortals portals;
  // The numbers come from the fake ledger through the open client, not from a fixed allocator.
  const auto issued = issue_fiscal_document(agent->store(), {std::nullopt, ledger_numbers(*client)},
                                            {station, keys, portals}, fiscal);
  ASSERT_TRUE(issued) << etims_agent_error_message(issued.error());
  ASSERT_TRUE(*issued);
  EXPECT_EQ((*issued)->numbers.invc_no, 101) << "the ledger goes on from the device's last";
  const auto original = doc_by_ref(agent->store(), fiscal.ref);
  ASSERT_TRUE(original && *original);

  // Must come before the delete, since the archive is built from the stored row.
  ASSERT_TRUE(archive_cloud_doc(*agent, station, **original));
  EXPECT_TRUE(ledger.archive_of(fiscal.ref));

  sql("DELETE FROM docs");
  // Without a digest the lookup skips the content check and depends only on the archive's
  // reference and device.
  const auto looked_up = cloud_receipt(*agent, fiscal.ref, std::nullopt);
  ASSERT_TRUE(looked_up) << etims_agent_error_message(looked_up.error());
  const auto restored = doc_by_ref(agent->store(), fiscal.ref);
  ASSERT_TRUE(restored && *restored);
  // Compares the whole row, so a value lost on the way to the ledger and back would show here.
  EXPECT_EQ(**restored, **original);
}

}  // namespace
}  // namespace tavoro::etims::cloud_station_wire_test
