// The assistant's two-leg stock transfer through the entry: both legs recorded
// under one transfer, none kept when a leg fails, and the grant and module it
// needs; the undo of one leg as a new reversing event.
#include "db/ai/stock_transfer.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "db/entry/assistant_bindings.hpp"
#include "db/entry/entry.hpp"
#include "db/stock/testing/stock_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;

class AssistantStockTransferTest : public test_support::StockTest {
 public:
  void SetUp() override {
    StockTest::SetUp();
    // The transfers are refused while this module is off, so it is switched on before each test;
    // one test turns it off again.
    set_module("locations", true);
    exec(
        "INSERT INTO dimensions(id,kind,code,name,archived,is_default) VALUES "
        "('a','branch','A','Shop',0,1),('b','branch','B','Store',0,0)");
    // Ten units start at "a" and none at "b", enough for the transfers of 3 and 1 made below.
    salt = item(
        "Salt",
        Json{{"openingQuantity", 10}, {"cost", 50}, {"locationId", "a"}, {"date", "2024-03-01"}});
  }

  // The whole argument of aiTransferStock, with the quantity as the one thing a test varies.
  Json transfer(double quantity) const {
    return Json{{"fromLocationId", "a"},
                {"toLocationId", "b"},
                {"date", "2024-03-05"},
                {"lines", Json::array({Json{{"itemId", salt}, {"quantity", quantity}}})},
                {"note", "Restock"}};
  }

  // Both counts come back as one text, so a single comparison shows whether a transfer or an event
  // was left behind.
  std::string transfer_rows() {
    return rows_text(
        "SELECT (SELECT COUNT(*) FROM stock_transfers) || ' transfers, ' || "
        "(SELECT COUNT(*) FROM stock_transfer_events) || ' events' AS a");
  }

  std::string salt;
};

TEST_F(AssistantStockTransferTest, BothLegsAreRecordedUnderOneTransfer) {
  const Json received = ok("aiTransferStock", {transfer(3)});
  EXPECT_EQ(received["status"], "received") << received.dump();
  // "2 1" reads as two different events that share one transfer.
  EXPECT_EQ(rows_text("SELECT COUNT(DISTINCT id) || ' ' || COUNT(DISTINCT transfer_id) AS a "
                      "FROM stock_transfer_events"),
            "2 1");
  // Moves at the in-transit location are filtered out, which leaves the two ends: 3 out of "a",
  // then 3 into "b".
  EXPECT_EQ(
      rows_text("SELECT kind || ' ' || location_id || ' ' || quantity AS a FROM stock_moves "
                "WHERE kind LIKE 'transfer%' AND location_id<>'stock-in-transit' ORDER BY seq"),
      "transfer_out a 3.0; transfer_in b 3.0");
}

TEST_F(AssistantStockTransferTest, AFailingReceiptLeavesNoLeg) {
  PlannerCalls calls = assistant_planner_calls();
  // Only the receipt is replaced by a refusal. The save and the dispatch really run and write
  // their rows, so the zero counts at the end show that the transaction took them back.
  calls.call = [](BooksContext& books, std::string_view method, std::span<const Json> args) {
    if (method == "receiveStockTransfer") {
      return core::Result<Json>(std::unexpected(core::invalid_input("Receipt refused")));
    }
    return dispatch(books, method, args);
  };
  const Json args[] = {transfer(3)};
  const auto moved = ai_transfer_stock(books(), calls, args);
  ASSERT_FALSE(moved);
  EXPECT_EQ(moved.error().message, "Receipt refused");
  EXPECT_EQ(transfer_rows(), "0 transfers, 0 events");
}

TEST_F(AssistantStockTransferTest, ItNeedsTheStockGrantAndTheLocations) {
  const Json args[] = {transfer(1)};
  // A member who may view stock but not edit it; the function is called directly so that its own
  // permission check is the one tested.
  books().session_actor = test_support::member_actor({"stock.view"});
  const auto refused = ai_transfer_stock(books(), assistant_planner_calls(), args);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, "NO_PERMISSION");
  // The grant is checked before the module, so with the viewer still signed in the answer would be
  // NO_PERMISSION again.
  books().session_actor.reset();
  set_module("locations", false);
  // The first 11 characters are the code and its colon; the message after them is left open.
  EXPECT_EQ(refusal("aiTransferStock", {transfer(1)}).substr(0, 11), "MODULE_OFF:");
  EXPECT_EQ(transfer_rows(), "0 transfers, 0 events");
}

TEST_F(AssistantStockTransferTest, AnEventIsUndoneByANewReversingEvent) {
  ok("aiTransferStock", {transfer(3)});
  const std::string received =
      rows_text("SELECT id FROM stock_transfer_events WHERE kind='received'");
  const std::string before = transfer_rows();
  EXPECT_EQ(refusal("aiUndoStockTransferEvent", {"no-such-event", "2024-03-06"}),
            "NOT_FOUND: Transfer event not found.");
  // The event exists here, but the date is a number and not a text, so the call is refused before
  // the event is looked up.
  EXPECT_EQ(refusal("aiUndoStockTransferEvent", {received, 20240306}),
            "INVALID_INPUT: Enter a text value");
  // Neither refused undo may leave a row behind.
  EXPECT_EQ(transfer_rows(), before);

  const Json undone = ok("aiUndoStockTransferEvent", {received, "2024-03-06"});
  // Undoing the receipt leaves the dispatch standing, so the transfer falls back from "received"
  // to "sent".
  EXPECT_EQ(undone["status"], "sent") << undone.dump();
  // Reads the new event's stored action, to show that it carries the caller's date and points back
  // at the receipt.
  EXPECT_EQ(rows_text("SELECT kind || ' ' || date || ' ' || json_extract(data_json,"
                      "'$.action.reversesId') || ' ' || json_extract(data_json,'$.action.note') "
                      "FROM stock_transfer_events WHERE kind='reversed'"),
            "reversed 2024-03-06 " + received + " Undo assistant transfer event");
  EXPECT_EQ(rows_text("SELECT COUNT(*) FROM stock_transfer_events WHERE id=?", {received}), "1")
      << "the undone event is kept";
}

}  // namespace
}  // namespace tavoro::db
