// A device whose clock runs days ahead, and a change set stamped far in the
// future by hand: neither may leave the devices holding different values, nor
// keep the others from editing what it touched. The edit made last on a
// device with the right time is the one every device ends with.
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "db/sync/testing/clocked_devices.hpp"
#include "db/sync/testing/convergence_checks.hpp"

namespace tavoro::db::test_support {
namespace {

constexpr std::string_view kRightTime = "2024-03-01T09:30:00.000Z";
constexpr std::string_view kLaterRightTime = "2024-03-01T09:45:00.000Z";
// Two and a half days ahead: past the day within which a stamp moves a clock.
constexpr std::string_view kFastTime = "2024-03-03T21:30:00.000Z";

struct Space : ClockedDevices {
  std::string contact;

  // The first device keeps the right time and seeds the space with one contact.
  void start(std::string_view second_time) {
    ClockedDevices::start(kRightTime, second_time, [this](SyncDevice& seeding) {
      const auto saved = seeding.must(
          "upsertContact",
          {core::Json{{"kind", "customer"}, {"name", "Wanjiru"}, {"phone", "0722000001"}}});
      ASSERT_TRUE(saved) << seeding.failure();
      contact = (*saved)["id"].get<std::string>();
    });
  }

  void set_phone(SyncDevice& device, std::string_view phone) {
    ASSERT_TRUE(device.must(
        "upsertContact",
        {core::Json{{"id", contact}, {"kind", "customer"}, {"name", "Wanjiru"}, {"phone", phone}}}))
        << device.failure();
    ASSERT_TRUE(device.drain(relay, random, none)) << device.failure();
    exchange();
  }

  std::string phone_of(SyncDevice& device) {
    return rows_or_empty(device.books().connection,
                         "SELECT phone FROM contacts WHERE id='" + contact + "'");
  }

  // Every device holds the phone, the same synced rows, and nothing unsent.
  void expect_everywhere(std::string_view phone) {
    const std::string expected = synced_dump(seed().books().connection);
    for (auto& device : devices) {
      EXPECT_TRUE(device->failure().empty()) << device->failure();
      EXPECT_EQ(phone_of(*device), "phone=" + std::string(phone) + " ; ") << device->node();
      const std::string dump = synced_dump(device->books().connection);
      EXPECT_TRUE(dump == expected) << device->node() << first_difference(expected, dump);
      const auto info = device->must("syncInfo");
      ASSERT_TRUE(info) << device->failure();
      EXPECT_EQ((*info)["pending"], 0) << device->node();
    }
  }
};

TEST(SyncClockAhead, AnEditAfterOneFromADeviceDaysAheadReachesEveryDevice) {
  Space space;
  ASSERT_NO_FATAL_FAILURE(space.start(kFastTime));
  ASSERT_NO_FATAL_FAILURE(space.set_phone(space.fast(), "0722000002"));
  ASSERT_EQ(space.phone_of(space.seed()), "phone=0722000002 ; ");
  space.hosts[0]->now = kLaterRightTime;
  ASSERT_NO_FATAL_FAILURE(space.set_phone(space.seed(), "0722000003"));
  space.expect_everywhere("0722000003");

  // The fast device's next edit still reaches the others.
  ASSERT_NO_FATAL_FAILURE(space.set_phone(space.fast(), "0722000004"));
  space.expect_everywhere("0722000004");
}

TEST(SyncClockAhead, AFutureStampMadeByHandNeverFreezesAColumn) {
  const struct {
    std::string_view stamp;
    std::string_view why;
  } cases[] = {
      {"999999999999999.999999.zzzzzzzz", "the last stamp there is"},
      {"253402300800000.000000.zzzzzzzz", "the first millisecond after the year 9999"},
      {"100000000000000.000000.zzzzzzzz", "thousands of years ahead, within the range"},
  };
  for (const auto& forged : cases) {
    SCOPED_TRACE(forged.why);
    Space space;
    ASSERT_NO_FATAL_FAILURE(space.start(kRightTime));
    const core::Json change = {{"txn", 1u},         {"hlc", forged.stamp},
                               {"tbl", "contacts"}, {"pk", core::Json::array({space.contact})},
                               {"op", "u"},         {"cols", {{"phone", "0700000666"}}}};
    ASSERT_TRUE(
        space.relay.push("dev9forg", "forged", core::Json::array({change}), core::Json::array())
            .ok);
    space.exchange();
    space.hosts[0]->now = kLaterRightTime;
    ASSERT_NO_FATAL_FAILURE(space.set_phone(space.seed(), "0722000003"));
    space.expect_everywhere("0722000003");
  }
}

}  // namespace
}  // namespace tavoro::db::test_support
