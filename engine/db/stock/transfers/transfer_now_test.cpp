// transferStock: the transfer created, sent and received in one write, or none
// of it when any step is refused.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "db/stock/testing/stock_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;

// Starts each test with 5 of one item at location a and none at b, so what a transfer moved can be
// read from the two locations.
class TransferNowTest : public test_support::StockTest {
 public:
  // The order matters: the locations have to exist before the item's opening quantity can be
  // placed at a.
  void SetUp() override {
    StockTest::SetUp();
    set_module("locations", true);
    exec(
        "INSERT INTO dimensions(id,kind,code,name,archived,is_default) VALUES "
        "('a','branch','A','Shop',0,1),('b','branch','B','Store',0,0)");
    salt = item(
        "Salt",
        Json{{"openingQuantity", 5}, {"cost", 50}, {"locationId", "a"}, {"date", "2024-03-01"}});
  }

  // Has the fields the call requires and no note; tests add or remove keys to make their own
  // cases.
  Json transfer(std::string_view from, std::string_view to, double quantity) {
    return Json{{"fromLocationId", from},
                {"toLocationId", to},
                {"date", "2024-03-05"},
                {"lines", Json::array({Json{{"itemId", salt}, {"quantity", quantity}}})}};
  }

  // Adds up the movements at one location. Quantities are stored unsigned, so kinds not listed as
  // incoming are subtracted. The %g format drops needless decimals, so 3.0 reads as "3".
  std::string held(std::string_view location) {
    return rows_text(
        "SELECT printf('%g',COALESCE(SUM(CASE WHEN kind IN ('purchase','import','return_in',"
        "'adjust_in','transfer_in') THEN quantity ELSE -quantity END),0)) AS q FROM stock_moves "
        "WHERE item_id=? AND location_id=?",
        {salt, std::string(location)});
  }

  // Counts transfers and events together, so one comparison shows that neither was left behind.
  std::string stored() {
    return rows_text("SELECT COUNT(*) FROM stock_transfers") + " transfers, " +
           rows_text("SELECT COUNT(*) FROM stock_transfer_events") + " events";
  }

  std::string salt;
};

TEST_F(TransferNowTest, StockIsSentAndReceivedOnTheDateInOneCall) {
  Json asked = transfer("a", "b", 2);
  asked["note"] = "Restock";
  const Json moved = ok("transferStock", {asked});
  EXPECT_EQ(moved["status"], "received");
  EXPECT_EQ(moved["note"], "Restock");
  ASSERT_EQ(moved["events"].size(), 2u);
  EXPECT_EQ(moved["events"][0]["kind"], "sent");
  EXPECT_EQ(moved["events"][1]["kind"], "received");
  for (const Json& event : moved["events"]) EXPECT_EQ(event["date"], "2024-03-05");
  // The two steps need ids of their own, since an event id may be used for one action only.
  EXPECT_NE(moved["events"][0]["id"], moved["events"][1]["id"]);
  // The 2 left a, which had 5, and arrived at b in the same call.
  EXPECT_EQ(held("a"), "3");
  EXPECT_EQ(held("b"), "2");
}

TEST_F(TransferNowTest, ARefusedStepKeepsNothing) {
  const std::string kFields =
      "INVALID_INPUT: Check the fields, kind and valid dates. Amounts must be whole minor units "
      "greater than zero where required.";
  // The request takes no id, so adding one makes it an unknown key. It gets the same message as a
  // missing date, because both fail while the fields are read.
  Json unknown_key = transfer("a", "b", 1);
  unknown_key["id"] = "t-1";
  Json no_date = transfer("a", "b", 1);
  no_date.erase("date");
  const struct {
    std::string_view name;
    Json input;
    std::string outcome;
  } kCases[] = {
      {"same location", transfer("a", "a", 1), "INVALID_INPUT: Choose two different locations"},
      {"an unknown key", unknown_key, kFields},
      {"no date", no_date, kFields},
  };
  // Nothing may be stored after any case, so the cases do not affect each other. The name shows
  // which one failed.
  for (const auto& c : kCases) {
    EXPECT_EQ(refusal("transferStock", {c.input}), c.outcome) << c.name;
    EXPECT_EQ(stored(), "0 transfers, 0 events") << c.name;
  }
  EXPECT_EQ(held("a"), "5");

  // An archived item may stand on a draft but is never sent: the transfer
  // made before the dispatch is refused goes with it.
  exec("UPDATE stock_items SET archived=1");
  // This refusal comes from the send step, after the draft was created in the same write, so the
  // zero counts show that the draft was undone too.
  EXPECT_EQ(refusal("transferStock", {transfer("a", "b", 1)}),
            "INVALID_INPUT: Choose an active tracked item");
  EXPECT_EQ(stored(), "0 transfers, 0 events");
  exec("UPDATE stock_items SET archived=0");

  set_module("locations", false);
  // Only the error code is compared, its first 10 characters, so the wording after it may change.
  EXPECT_EQ(refusal("transferStock", {transfer("a", "b", 1)}).substr(0, 10), "MODULE_OFF");
  EXPECT_EQ(stored(), "0 transfers, 0 events");
}

}  // namespace
}  // namespace tavoro::db
