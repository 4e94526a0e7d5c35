// The sync pass over the real HTTPS transport against the loopback KRA and
// cloud ledger: the queue survives KRA being away and is delivered once, in
// invoice order, when it answers again; the heartbeat and a fresh block for
// the lease holder go to the ledger.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "etims-agent/station/outbox_rows.hpp"
#include "etims-agent/station/sync_pass.hpp"
#include "etims-agent/testing/station_fixture.hpp"
#include "etims-agent/testing/wire_station_fixture.hpp"

namespace tavoro::etims {
namespace {

class SyncPassWireTest : public testing::WireStationFixture {};

TEST_F(SyncPassWireTest, AQueueHeldWhileKraWasAwayIsDeliveredOnceInOrder) {
  constexpr int kDocs = 12;
  for (int n = kDocs; n >= 1; --n) {
    sql(testing::insert_doc_sql(
        {.ref = "s" + std::to_string(n),
         .invc_no = n,
         .sale_body = R"({"invcNo":)" + std::to_string(n) + R"(,"itemList":[]})"}));
  }
  kra.script("saveTrnsSales", fakes::ScriptedFailure::dropped(), -1);
  ASSERT_TRUE(run_agent_sync_pass(*agent, clock->now));
  for (int n = 1; n <= kDocs; ++n) {
    const auto row = testing::stored_doc(agent->store(), "s" + std::to_string(n));
    EXPECT_EQ(row.state, "queued");
    EXPECT_EQ(row.attempts, 1);
  }
  EXPECT_TRUE(agent->ledger_online()) << "the heartbeat reached the ledger";

  kra.clear_scripts();
  kra.clear_requests();
  clock->now += 65'000;
  ASSERT_TRUE(run_agent_sync_pass(*agent, clock->now));
  const auto sales = kra.requests_to("saveTrnsSales");
  ASSERT_EQ(sales.size(), static_cast<std::size_t>(kDocs));
  for (int n = 1; n <= kDocs; ++n) {
    const auto body = core::parse_json(sales[static_cast<std::size_t>(n - 1)].body);
    EXPECT_EQ(body["invcNo"], n);
    EXPECT_EQ(testing::stored_doc(agent->store(), "s" + std::to_string(n)).state, "sent");
  }
  const auto held = kra.records(station.tin, station.bhf_id);
  EXPECT_EQ(held.sales.size(), static_cast<std::size_t>(kDocs));
  EXPECT_EQ(held.receipts.size(), static_cast<std::size_t>(kDocs));

  kra.clear_requests();
  clock->now += 65'000;
  ASSERT_TRUE(run_agent_sync_pass(*agent, clock->now));
  EXPECT_TRUE(kra.requests_to("saveTrnsSales").empty()) << "nothing is sent twice";
}

}  // namespace
}  // namespace tavoro::etims
