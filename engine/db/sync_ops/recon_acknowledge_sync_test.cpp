// An acknowledgement of the matching history's findings travels as every other
// write does. The finding it needs comes only from a peer's change refused by
// the books: here a third device's matching event whose hash does not hold,
// handed to both devices of a settled pair, which each refuse it alike.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "core/recon_chain.hpp"
#include "db/sync/testing/two_devices.hpp"

namespace tavoro::db::test_support {
namespace {

using core::Json;

class ReconAcknowledgeSyncTest : public TwoDeviceSyncTest {
 protected:
  static Json forged_event() {
    return third_device_insert("recon_events", "zz-forged-1",
                               Json{{"device_id", "zz-forger"},
                                    {"seq", 1},
                                    {"at", "2026-03-20T08:00:00.000Z"},
                                    {"action", "lock"},
                                    {"detail", "{}"},
                                    {"prev_hash", std::string(core::kReconGenesisHash)},
                                    {"hash", "not-the-hash"}},
                               1);
  }

  Json report(SyncDevice& device) { return device.must("verifyReconChain", {}).value_or(Json()); }
};

TEST_F(ReconAcknowledgeSyncTest, AnAcknowledgementMadeOnOneDeviceCoversTheSameFindingOnTheOther) {
  ASSERT_NO_FATAL_FAILURE(settle_pair("2026-03-20T09:00:00.000Z"));
  for (SyncDevice* device : {&first_, &second_}) {
    device->apply_forged(Json::array({forged_event()}));
    const Json found = report(*device);
    EXPECT_EQ(found["refusedEvents"], 1) << device->node() << ": " << found.dump();
    EXPECT_FALSE(found["ok"].get<bool>()) << device->node();
  }

  const auto acknowledged =
      first_.call("acknowledgeReconEvidence", {"Forged by no device of ours"});
  ASSERT_TRUE(acknowledged) << acknowledged.error().message;
  EXPECT_TRUE((*acknowledged)["ok"].get<bool>());
  ASSERT_NO_FATAL_FAILURE(exchange());

  const Json on_b = report(second_);
  EXPECT_TRUE(on_b["ok"].get<bool>()) << on_b.dump();
  EXPECT_EQ(on_b["acknowledged"], 1);
  EXPECT_EQ(second_.must("reconEvents", {}).value_or(Json()).dump(),
            first_.must("reconEvents", {}).value_or(Json()).dump());
  const std::string expected = synced_dump(first_.books().connection);
  const std::string dump = synced_dump(second_.books().connection);
  EXPECT_TRUE(dump == expected) << first_difference(expected, dump);
  // What was refused stays listed on each device; nothing else was.
  for (SyncDevice* device : {&first_, &second_}) {
    EXPECT_EQ(cells_text(device->books().connection, "SELECT group_concat(tbl) FROM sync_rejects"),
              "recon_events")
        << device->node();
  }
}

}  // namespace
}  // namespace tavoro::db::test_support
