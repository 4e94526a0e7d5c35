// Two devices recording movements of one item in the same millisecond: each
// takes its own movement first and the other's after it, yet both replay the
// item's cost alike, and a movement recorded after them carries on from the
// figures the other device replays too.
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "db/sync/testing/convergence_run.hpp"

namespace tavoro::db::test_support {
namespace {

std::string item_figures(SyncDevice& device) {
  const auto rows = query_all_rows(device.books().connection,
                                   "SELECT printf('%s %d',quantity,cost) AS f FROM stock_items");
  if (!rows || rows->size() != 1) return "cannot read";
  return std::get<std::string>(rows->front().at("f"));
}

std::string account_id(SyncDevice& device, std::string_view code) {
  const auto id = query_scalar(device.books().connection, "SELECT id FROM accounts WHERE code=?",
                               {SqlValue(std::string(code))});
  return id && std::holds_alternative<std::string>(*id) ? std::get<std::string>(*id)
                                                        : std::string();
}

core::Json movement(SyncDevice& device, std::string_view item, std::string_view kind,
                    std::int64_t unit_cost = 0) {
  core::Json move = {{"itemId", item}, {"date", "2024-02-10"}, {"kind", kind}, {"quantity", 1}};
  if (kind == "purchase") {
    move["unitCost"] = unit_cost;
    move["paidFromAccountId"] = account_id(device, "1020");
  }
  return move;
}

TEST(SyncStockCost, MovementsOfOneMillisecondOnTwoDevicesReplayAlike) {
  ScratchFolder folder;
  // One fixed host: every movement below is recorded in the same millisecond.
  auto host = std::make_shared<FixedHost>();
  SyncRelay relay;
  SeededRandom random(1);
  const NetworkFaults none;
  SyncDevice first(folder.path() / "dev0seed", "dev0seed", "", host);
  SyncDevice second(folder.path() / "dev0join", "dev0join", "B", host);
  ASSERT_TRUE(first.open() && second.open());
  ASSERT_TRUE(first.must("setupCompany", {core::parse_json(kSharedSetup)})) << first.failure();
  const auto saved = first.must("saveStockItem", {core::Json{{"name", "Maize flour 2kg"}}});
  ASSERT_TRUE(saved) << first.failure();
  const std::string item = (*saved)["id"].get<std::string>();
  ASSERT_TRUE(first.must("recordStockMove", {movement(first, item, "purchase", 100)}))
      << first.failure();
  ASSERT_TRUE(first.turn_on(true) && second.turn_on(false));
  ASSERT_TRUE(first.drain(relay, random, none)) << first.failure();
  second.catch_up(relay, random, none);
  ASSERT_EQ(item_figures(second), "1.0 100") << second.failure();

  // 1 on hand at 100: the discard before the purchase leaves the cost at 300,
  // after it at 200, so the two orders of arrival disagree unless the replay
  // puts the movements in one order on both devices.
  ASSERT_TRUE(first.must("recordStockMove", {movement(first, item, "discard")})) << first.failure();
  ASSERT_TRUE(second.must("recordStockMove", {movement(second, item, "purchase", 300)}))
      << second.failure();
  ASSERT_TRUE(first.drain(relay, random, none)) << first.failure();
  ASSERT_TRUE(second.drain(relay, random, none)) << second.failure();
  first.catch_up(relay, random, none);
  second.catch_up(relay, random, none);
  ASSERT_TRUE(first.failure().empty() && second.failure().empty())
      << first.failure() << second.failure();
  const std::string replayed = item_figures(first);
  EXPECT_TRUE(replayed == "1.0 200" || replayed == "1.0 300") << replayed;
  EXPECT_EQ(item_figures(second), replayed);

  // Recorded on from the replayed figures, the running cost is the one the
  // other device's replay reaches.
  ASSERT_TRUE(first.must("recordStockMove", {movement(first, item, "purchase", 500)}))
      << first.failure();
  ASSERT_TRUE(first.drain(relay, random, none)) << first.failure();
  second.catch_up(relay, random, none);
  EXPECT_EQ(item_figures(second), item_figures(first)) << second.failure();
}

}  // namespace
}  // namespace tavoro::db::test_support
