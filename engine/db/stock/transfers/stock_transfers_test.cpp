// Stock transfers: drafts and their line rules, the four actions with every
// refusal leaving the book as it was, the movements through the in-transit
// location, replays of an action id, the whole-transfer reversal, and the read
// that folds the effective events (a lost claim stops counting).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "db/base/write_transaction.hpp"
#include "db/stock/testing/stock_fixture.hpp"
#include "db/stock/transfers/stock_transfers.hpp"

namespace tavoro::db {
namespace {

using core::Json;

// The refusal for an argument of the wrong shape, such as an unknown member or a missing date.
const std::string kTransferFields =
    "INVALID_INPUT: Check the fields, kind and valid dates. Amounts must be whole minor units "
    "greater than zero where required.";

// Drives transfers by method name with JSON arguments, as a client would, and checks the outcome
// both in the answers and in the tables. Every test starts with 10 salt at 50 and 4 rice at 20,
// all held at location a.
class StockTransferTest : public test_support::StockTest {
 public:
  // The locations module and the dimensions come before the items, because the opening stock names
  // location a.
  void SetUp() override {
    StockTest::SetUp();
    set_module("locations", true);
    // The department is here so that a test can offer it where a location belongs.
    exec(
        "INSERT INTO dimensions(id,kind,code,name,archived,is_default) VALUES "
        "('a','branch','A','Shop',0,1),('b','branch','B','Store',0,0),"
        "('sales','department','S','Sales',0,0)");
    // Opening stock is dated four days before the default action date, so a shipment on 2024-03-05
    // finds it in place.
    salt = item(
        "Salt",
        Json{{"openingQuantity", 10}, {"cost", 50}, {"locationId", "a"}, {"date", "2024-03-01"}});
    rice = item(
        "Rice",
        Json{{"openingQuantity", 4}, {"cost", 20}, {"locationId", "a"}, {"date", "2024-03-01"}});
  }

  // Members of `more` are written last, so they can replace a default such as toLocationId as well
  // as add a note, an id or an unknown member.
  Json draft(Json lines, Json more = Json::object()) {
    Json in = {{"fromLocationId", "a"}, {"toLocationId", "b"}, {"lines", std::move(lines)}};
    for (auto& [key, value] : more.items()) in[key] = value;
    return in;
  }

  // A saved draft of 10 salt and 4 rice; its id.
  std::string saved() {
    const Json transfer =
        ok("saveStockTransfer", {draft(Json::array({Json{{"itemId", salt}, {"quantity", 10}},
                                                    Json{{"itemId", rice}, {"quantity", 4}}}))});
    // An answer that is not an object gives an empty id instead of throwing on the lookup.
    return transfer.is_object() ? transfer["id"].get<std::string>() : std::string();
  }

  // Uses 2024-03-05 unless `more` brings another date; lines, note and reversesId come in the same
  // way.
  Json action(const std::string& transfer, std::string_view event, Json more = Json::object()) {
    Json in = {{"transferId", transfer}, {"eventId", event}, {"date", "2024-03-05"}};
    for (auto& [key, value] : more.items()) in[key] = value;
    return in;
  }

  // A list of one line, which serves for drafts as well as receipts.
  Json receipt(std::string_view item_id, double quantity) {
    return Json::array({Json{{"itemId", item_id}, {"quantity", quantity}}});
  }

  // Each line as "<received>/<inTransit>@<unitCost>".
  static std::string lines(const Json& transfer) {
    // Starts with the status and revision, so a sent transfer of salt and rice reads "sent r1
    // 0.0/10.0@50 0.0/4.0@20".
    std::string text = transfer["status"].get<std::string>() + " r" + transfer["revision"].dump();
    for (const Json& line : transfer["lines"]) {
      text += " " + line["received"].dump() + "/" + line["inTransit"].dump() + "@" +
              line["unitCost"].dump();
    }
    return text;
  }

  // Adds up the raw movement rows at a location: the five incoming kinds add and every other kind
  // subtracts. An item that came and went reads 0.0, while one that never moved there is left out.
  // Movements of events with lost claims still count here.
  std::string at(std::string_view location) {
    return rows_text(
        "SELECT i.name || ' ' || COALESCE(SUM(CASE WHEN m.kind IN ('purchase','import','return_in',"
        "'adjust_in','transfer_in') "
        "THEN m.quantity ELSE -m.quantity END),0) AS a FROM stock_items i JOIN stock_moves m ON "
        "m.item_id=i.id AND m.location_id=? GROUP BY i.name ORDER BY i.name",
        {std::string(location)});
  }

  // A fingerprint of the book, taken before and after a call to show that it wrote nothing.
  std::string events() {
    return rows_text("SELECT COUNT(*) AS n FROM stock_transfer_events") + " events, " +
           rows_text("SELECT COUNT(*) AS n FROM stock_moves") + " moves, " + written();
  }

  std::string salt;
  std::string rice;
};

TEST_F(StockTransferTest, SendingMovesTheDraftThroughTheInTransitLocation) {
  const std::string id = saved();
  // With no lines given, the shipment takes the draft's quantities.
  const Json sent = ok("sendStockTransfer", {action(id, "ship-1")});
  EXPECT_EQ(lines(sent), "sent r1 0.0/10.0@50 0.0/4.0@20");
  // Each line makes a pair of movements at the same cost, out of a and into the in-transit
  // location. The balance reads 10.0 on both salt rows and 4.0 on both rice rows, because the
  // total held does not change. The closing 1 says that the movement has no entry_id.
  EXPECT_EQ(rows_text("SELECT kind || ' ' || location_id || ' ' || quantity || '@' || unit_cost || "
                      "' b' || balance || ' ' || transfer_event_id || ' ' || (entry_id IS NULL) AS "
                      "a FROM stock_moves WHERE kind LIKE 'transfer%' ORDER BY seq"),
            "transfer_out a 10.0@50 b10.0 ship-1 1; transfer_in stock-in-transit 10.0@50 b10.0 "
            "ship-1 1; transfer_out a 4.0@20 b4.0 ship-1 1; transfer_in stock-in-transit 4.0@20 "
            "b4.0 ship-1 1");
  // Goods on the road still belong to the business, so the item's total quantity and cost stay
  // put.
  EXPECT_EQ(
      rows_text("SELECT name || ' ' || quantity || '@' || cost AS a FROM stock_items ORDER BY "
                "name"),
      "Rice 4.0@20; Salt 10.0@50");
  // The values print in column name order, not in the order selected: archived 1, then the code,
  // then is_default 0.
  EXPECT_EQ(
      rows_text("SELECT code,archived,is_default FROM dimensions WHERE id='stock-in-transit'"),
      "1 STOCK-TRANSIT 0");
  // The goods on the road show at the in-transit location, never available.
  const Json transit = ok("stockByLocation", {Json{{"locationId", "stock-in-transit"}}});
  // Asserted, since the checks below index the second row, which is the salt.
  ASSERT_EQ(transit.size(), 2u);
  EXPECT_EQ(transit[1]["onHand"], 10.0);
  EXPECT_EQ(transit[1]["available"], 0);
  EXPECT_EQ(transit[1]["inTransit"], true);
  EXPECT_EQ(transit[1]["lowStock"], false);
  // Without a location the quantity spans them all, so the 10 in transit still count.
  EXPECT_EQ(ok("stockQuantityAt", {salt, "2024-03-05"}), 10.0);
  // The same action again answers the transfer and writes nothing; the id
  // with other details is refused.
  const std::string before = events();
  // Compared with the whole first answer, so a replay may not differ even in its revision or
  // history.
  EXPECT_EQ(ok("sendStockTransfer", {action(id, "ship-1")}), sent);
  EXPECT_EQ(events(), before);
  // A changed date or an added note is enough to make it a different action.
  for (const Json& other : {action(id, "ship-1", {{"date", "2024-03-06"}}),
                            action(id, "ship-1", {{"note", "by lorry"}})}) {
    EXPECT_EQ(refusal("sendStockTransfer", {other}),
              "INVALID_INPUT: This action id was already used with different details");
  }
  // The details match but the kind does not, which also counts as a different use of the id.
  EXPECT_EQ(refusal("cancelStockTransfer", {action(id, "ship-1")}),
            "INVALID_INPUT: This action id was already used with different details");
  EXPECT_EQ(events(), before);
}

// Each accepted action takes the next revision: shipment 1, three receipts 2 to 4, one reversal 5,
// then three more from the whole-transfer reversal, 6 to 8. Refused calls take none.
TEST_F(StockTransferTest, ReceiptsInPartsThenTheWholeTransferReversed) {
  const std::string id = saved();
  ok("sendStockTransfer", {action(id, "ship")});
  Json got = ok("receiveStockTransfer", {action(id, "in-1", {{"lines", receipt(salt, 4)}})});
  // Receiving 4 of 10 salt leaves 6 on the road, and the status stays sent while anything is in
  // transit.
  EXPECT_EQ(lines(got), "sent r2 4.0/6.0@50 0.0/4.0@20");
  // 7 is more than the 6 left. The refused id in-2 is not used up, as the next call records a
  // receipt under it.
  EXPECT_EQ(refusal("receiveStockTransfer",
                    {action(id, "in-2", {{"lines", receipt(salt, 7)}, {"date", "2024-03-06"}})}),
            "INVALID_INPUT: Receive no more than the quantity in transit");
  ok("receiveStockTransfer",
     {action(id, "in-2", {{"lines", receipt(salt, 6)}, {"date", "2024-03-06"}})});
  got = ok("receiveStockTransfer",
           {action(id, "in-3", {{"lines", receipt(rice, 4)}, {"date", "2024-03-06"}})});
  // The last rice brings every line to nothing in transit, and that turns the status to received.
  EXPECT_EQ(lines(got), "received r4 10.0/0.0@50 4.0/0.0@20");
  EXPECT_EQ(at("b"), "Rice 4.0; Salt 10.0");
  EXPECT_EQ(at("stock-in-transit"), "Rice 0.0; Salt 0.0");
  // Three receipts still stand on this shipment, so undoing it now would take back goods already
  // at b.
  EXPECT_EQ(refusal("reverseStockTransferEvent",
                    {action(id, "back-ship", {{"reversesId", "ship"}, {"note", "wrong truck"}})}),
            "INVALID_INPUT: Reverse the receipts before reversing the shipment");
  // Reversing in-1 by itself leaves the whole-transfer reversal below with only in-2, in-3 and the
  // shipment to undo.
  ok("reverseStockTransferEvent",
     {action(id, "back-1", {{"reversesId", "in-1"}, {"note", "counted wrong"}})});
  // A new action id does not help: what counts is that in-1 has a reversal already.
  EXPECT_EQ(refusal("reverseStockTransferEvent",
                    {action(id, "back-1b", {{"reversesId", "in-1"}, {"note", "again"}})}),
            "INVALID_INPUT: This event has already been reversed");
  // A note of spaces only counts as no reason.
  EXPECT_EQ(refusal("reverseStockTransfer",
                    {Json{{"transferId", id}, {"date", "2024-03-07"}, {"note", "  "}}}),
            "INVALID_INPUT: Add a reason for the reversal");
  const Json back = ok("reverseStockTransfer",
                       {Json{{"transferId", id}, {"date", "2024-03-07"}, {"note", "called off"}}});
  // Undoing the shipment clears the received, in-transit and cost figures, while the revision goes
  // on counting.
  EXPECT_EQ(lines(back), "draft r8 0.0/0.0@0 0.0/0.0@0");
  std::string order;
  for (const Json& event : back["events"]) {
    // Revisions above 5 are the ones the whole-transfer reversal wrote. in-1 is missing from the
    // order because revision 5 had already reversed it.
    if (event["revision"].get<int>() > 5) order += event["reversesId"].get<std::string>() + " ";
  }
  EXPECT_EQ(order, "in-3 in-2 ship ");
  // All goods are back at a, and b nets to zero through opposite movements, not through deleted
  // rows.
  EXPECT_EQ(at("a"), "Rice 4.0; Salt 10.0");
  EXPECT_EQ(at("b"), "Rice 0.0; Salt 0.0");
  EXPECT_EQ(refusal("reverseStockTransfer",
                    {Json{{"transferId", id}, {"date", "2024-03-07"}, {"note", "called off"}}}),
            "INVALID_INPUT: This transfer has nothing left to reverse");
  // Back to a draft, it can be saved anew and sent again.
  const Json resaved =
      ok("saveStockTransfer", {draft(receipt(salt, 3), {{"id", id}, {"note", "smaller load"}})});
  // The line comes from the new draft but the revision from the last event, so saving does not
  // start the count again.
  EXPECT_EQ(lines(resaved), "draft r8 0.0/0.0@0");
  EXPECT_EQ(resaved["events"].size(), 8u);
  // Ships the new quantity of 3, not the original 10, and takes revision 9.
  EXPECT_EQ(lines(ok("sendStockTransfer", {action(id, "ship-again", {{"date", "2024-03-08"}})})),
            "sent r9 0.0/3.0@50");
}

TEST_F(StockTransferTest, RefusedActionsLeaveTheBookAsItWas) {
  const std::string id = saved();
  // A second transfer, cancelled at once, for the cases that need one which is no longer a draft.
  const std::string other = saved();
  ok("cancelStockTransfer", {action(other, "drop")});
  // The name is printed with a failed check, to tell which row of the table broke.
  struct Case {
    const char* name;
    const char* method;
    Json action;
    std::string refusal;
  };
  // These run while `id` is still a draft. All of them use the action id x1, so a refusal that
  // recorded it would show in the cases after it.
  const std::vector<Case> drafts = {
      {"sending chosen lines", "sendStockTransfer", action(id, "x1", {{"lines", receipt(salt, 1)}}),
       "INVALID_INPUT: Sending uses the draft's quantities"},
      {"sending a reversal", "sendStockTransfer", action(id, "x1", {{"reversesId", "y"}}),
       "INVALID_INPUT: Sending uses the draft's quantities"},
      {"receiving a draft", "receiveStockTransfer", action(id, "x1", {{"lines", receipt(salt, 1)}}),
       "INVALID_INPUT: Receive goods from a sent transfer"},
      {"a reversal without a reason", "reverseStockTransferEvent",
       action(id, "x1", {{"reversesId", "y"}, {"note", " "}}),
       "INVALID_INPUT: Add a reason for the reversal"},
      {"a reversal of nothing", "reverseStockTransferEvent", action(id, "x1", {{"note", "why"}}),
       "INVALID_INPUT: Choose the event to reverse"},
      {"a reversal with lines", "reverseStockTransferEvent",
       action(id, "x1", {{"note", "why"}, {"reversesId", "y"}, {"lines", receipt(salt, 1)}}),
       "INVALID_INPUT: A reversal uses the original quantities"},
      {"a reversal of an unknown event", "reverseStockTransferEvent",
       action(id, "x1", {{"note", "why"}, {"reversesId", "y"}}),
       "INVALID_INPUT: Transfer event not found"},
      {"a cancelled transfer sent", "sendStockTransfer", action(other, "x1"),
       "INVALID_INPUT: Only a draft transfer can be sent"},
      {"a cancellation reversed", "reverseStockTransferEvent",
       action(other, "x1", {{"note", "why"}, {"reversesId", "drop"}}),
       "INVALID_INPUT: Reverse a shipment or receipt"},
      {"an unknown transfer", "sendStockTransfer", action("nothing", "x1"),
       "INVALID_INPUT: Transfer not found"},
      {"a note too long", "sendStockTransfer", action(id, "x1", {{"note", std::string(4097, 'n')}}),
       "INVALID_INPUT: This text is too long. Shorten it and try again."},
      {"a member it does not know", "sendStockTransfer", action(id, "x1", {{"truck", "KBX"}}),
       kTransferFields},
      {"no date", "sendStockTransfer", Json{{"transferId", id}, {"eventId", "x1"}},
       kTransferFields},
  };
  std::string before = events();
  for (const Case& c : drafts) {
    EXPECT_EQ(refusal(c.method, {c.action}), c.refusal) << c.name;
    // Checked after each case, so a stray write is pinned on the call that made it.
    EXPECT_EQ(events(), before) << c.name;
  }
  ok("sendStockTransfer", {action(id, "ship", {{"date", "2024-03-05"}})});
  // These run against the sent transfer, whose shipment is dated 2024-03-05; the two cases dated
  // 2024-03-04 fall one day before it.
  const std::vector<Case> sent = {
      {"sending twice", "sendStockTransfer", action(id, "x2"),
       "INVALID_INPUT: Only a draft transfer can be sent"},
      {"cancelling a shipment", "cancelStockTransfer", action(id, "x2"),
       "INVALID_INPUT: Reverse the shipment before cancelling"},
      {"an item not on the transfer", "receiveStockTransfer",
       action(id, "x2", {{"lines", receipt(item("Tea"), 1)}}),
       "INVALID_INPUT: This item is not on the transfer"},
      {"a receipt reversing", "receiveStockTransfer",
       action(id, "x2", {{"lines", receipt(salt, 1)}, {"reversesId", "ship"}}),
       "INVALID_INPUT: A receipt cannot reverse another event"},
      {"a receipt before the shipment", "receiveStockTransfer",
       action(id, "x2", {{"lines", receipt(salt, 1)}, {"date", "2024-03-04"}}),
       "INVALID_INPUT: Date the receipt on or after the shipment"},
      {"a receipt of too many decimals", "receiveStockTransfer",
       action(id, "x2", {{"lines", receipt(salt, 1.2345)}}),
       "INVALID_INPUT: Enter a positive quantity with at most three decimals"},
      {"a reversal before the shipment", "reverseStockTransferEvent",
       action(id, "x2", {{"note", "why"}, {"reversesId", "ship"}, {"date", "2024-03-04"}}),
       "INVALID_INPUT: Date the reversal on or after the original event"},
  };
  // Taken only now, because building the table above creates the Tea item.
  before = events();
  for (const Case& c : sent) {
    EXPECT_EQ(refusal(c.method, {c.action}), c.refusal) << c.name;
    EXPECT_EQ(events(), before) << c.name;
  }
  // A locked period takes no action, replayed ones aside.
  ok("setLockDate", {"2024-03-05", nullptr});
  // The lock includes its own day, so a receipt dated 2024-03-05 is refused.
  EXPECT_EQ(refusal("receiveStockTransfer", {action(id, "x4", {{"lines", receipt(salt, 1)}})}),
            "PERIOD_LOCKED: Books are locked up to 2024-03-05; this transaction cannot be changed");
  // The shipment carries the same locked date, but its id is already recorded, so it is answered
  // without a write.
  EXPECT_EQ(lines(ok("sendStockTransfer", {action(id, "ship", {{"date", "2024-03-05"}})})),
            "sent r1 0.0/10.0@50 0.0/4.0@20");
  // The lock has to go before the next check, which also sends on 2024-03-05 and must fail for the
  // archived item and not for the date.
  ok("setLockDate", {nullptr, "Receipts to record"});
  // Archived goods are not shipped, though a draft may hold them.
  const std::string third = saved();
  // Archived after the draft was saved, so the refusal comes from sending and not from saving.
  ok("saveStockItem", {Json{{"id", rice}, {"name", "Rice"}, {"archived", true}}});
  before = events();
  EXPECT_EQ(refusal("sendStockTransfer", {action(third, "x3")}),
            "INVALID_INPUT: Choose an active tracked item");
  EXPECT_EQ(events(), before);
}

// Every broken draft must be refused with its own message and leave no row, and then the accepted
// limits are checked, along with saving over an existing draft.
TEST_F(StockTransferTest, ADraftKeepsToTheLineAndLocationRules) {
  item("Delivery", Json{{"trackQuantity", false}});
  const std::string delivery = rows_text("SELECT id AS a FROM stock_items WHERE name='Delivery'");
  Json many = Json::array();
  // These lines also repeat one item, yet the expected refusal is about the count, which shows
  // that the count is checked first.
  for (int i = 0; i < 501; ++i) many.push_back(Json{{"itemId", salt}, {"quantity", 1}});
  const Json one = receipt(salt, 1);
  struct Case {
    const char* name;
    Json input;
    std::string refusal;
  };
  // Several inputs break more than one rule to fix which is reported. The repeated salt comes
  // before the untracked delivery, so the duplicate wins, and "nowhere" at both ends is refused as
  // equal before it is looked up. A quantity of 1,000,000,001 gets the quantity parser's own
  // message.
  const std::vector<Case> cases = {
      {"no lines", draft(Json::array()), "INVALID_INPUT: Enter between 1 and 500 transfer lines"},
      {"501 lines", draft(many), "INVALID_INPUT: Enter between 1 and 500 transfer lines"},
      {"four decimals", draft(receipt(salt, 1.2345)),
       "INVALID_INPUT: Enter a positive quantity with at most three decimals"},
      {"a quantity that rounds to nothing", draft(receipt(salt, 0.0004)),
       "INVALID_INPUT: Enter a positive quantity with at most three decimals"},
      {"beyond the limit", draft(receipt(salt, 1'000'000'001)),
       "INVALID_INPUT: Enter a quantity from zero to 1,000,000,000"},
      {"one item twice, the first broken rule",
       draft(Json::array({Json{{"itemId", salt}, {"quantity", 1}},
                          Json{{"itemId", salt}, {"quantity", 2}},
                          Json{{"itemId", delivery}, {"quantity", 1}}})),
       "INVALID_INPUT: Use one line per item"},
      {"an untracked item", draft(receipt(delivery, 1)),
       "INVALID_INPUT: Choose an item with quantity tracking"},
      {"an unknown item", draft(receipt("nothing", 1)), "INVALID_INPUT: Stock item not found"},
      {"one location at both ends, before the lookup",
       draft(one, {{"fromLocationId", "nowhere"}, {"toLocationId", "nowhere"}}),
       "INVALID_INPUT: Choose two different locations"},
      {"shipping from the road", draft(one, {{"fromLocationId", "stock-in-transit"}}),
       "INVALID_INPUT: Use a transfer to move goods in transit"},
      {"shipping to the road", draft(one, {{"toLocationId", "stock-in-transit"}}),
       "INVALID_INPUT: Use a transfer to move goods in transit"},
      {"a department as a location", draft(one, {{"toLocationId", "sales"}}),
       "INVALID_INPUT: Choose each branch, department and project from its own list"},
      {"a note too long", draft(one, {{"note", std::string(4097, 'n')}}),
       "INVALID_INPUT: This text is too long. Shorten it and try again."},
      {"a member it does not know", draft(one, {{"status", "sent"}}), kTransferFields},
  };
  const std::string before = written();
  for (const Case& c : cases) {
    EXPECT_EQ(refusal("saveStockTransfer", {c.input}), c.refusal) << c.name;
    // No transfer is saved before this loop, so the count must stay at zero after each case.
    EXPECT_EQ(rows_text("SELECT COUNT(*) AS n FROM stock_transfers"), "0") << c.name;
  }
  EXPECT_EQ(written(), before);
  // The upper limit itself is accepted. It needs 500 separate items, since an item may stand on
  // one line only.
  Json five_hundred = Json::array();
  for (int i = 0; i < 500; ++i) {
    five_hundred.push_back(Json{{"itemId", item("Item " + std::to_string(i))}, {"quantity", 1}});
  }
  EXPECT_EQ(ok("saveStockTransfer", {draft(five_hundred)})["lines"].size(), 500u);
  // Saving again replaces the lines and note and keeps when it was made; an
  // archived tracked item may stand on a draft.
  const std::string id = saved();
  // The draft below is then saved with the archived rice as its only line.
  ok("saveStockItem", {Json{{"id", rice}, {"name", "Rice"}, {"archived", true}}});
  // Read before the second save, to compare with the value after it.
  const std::string made =
      rows_text("SELECT created_at AS a FROM stock_transfers WHERE id=?", {id});
  const Json again =
      ok("saveStockTransfer", {draft(receipt(rice, 2.5), {{"id", id}, {"note", "rice only"}})});
  EXPECT_EQ(again["note"], "rice only");
  // One line is left of the two, and without events the revision is 0 however often the draft is
  // saved.
  EXPECT_EQ(lines(again), "draft r0 0.0/0.0@0");
  EXPECT_EQ(rows_text("SELECT created_at AS a FROM stock_transfers WHERE id=?", {id}), made);
  // The draft of 500 lines and this one; saving again added no third.
  EXPECT_EQ(ok("stockTransfers", {}).size(), 2u);
  // Made active again because sending, unlike saving, refuses an archived item.
  ok("saveStockItem", {Json{{"id", rice}, {"name", "Rice"}, {"archived", false}}});
  ok("sendStockTransfer", {action(id, "ship")});
  // Once sent, the same id that took a second save above is refused.
  EXPECT_EQ(refusal("saveStockTransfer", {draft(one, {{"id", id}})}),
            "INVALID_INPUT: Reverse the shipment before changing this transfer");
  EXPECT_EQ(refusal("getStockTransfer", {"nothing"}), "INVALID_INPUT: Transfer not found");
}

// Losing a claim must undo a receipt on read alone: the event and its movements keep their rows
// but no longer count.
TEST_F(StockTransferTest, AReceiptWhoseClaimLostStopsCounting) {
  const std::string id = saved();
  ok("sendStockTransfer", {action(id, "ship")});
  const Json all = Json::array(
      {Json{{"itemId", salt}, {"quantity", 10}}, Json{{"itemId", rice}, {"quantity", 4}}});
  EXPECT_EQ(ok("receiveStockTransfer", {action(id, "in", {{"lines", all}})})["status"], "received");
  // The event's own claim ties the loss row below to this receipt and leaves the shipment's claim
  // alone.
  const std::string claim =
      rows_text("SELECT claim_id AS a FROM stock_transfer_events WHERE id='in'");
  exec("INSERT INTO claim_losses(claim_id,winner,reason,created_at) VALUES ('" + claim +
       "',NULL,'stale','2024-03-06T00:00:00Z')");
  const Json read = ok("getStockTransfer", {id});
  // Back to the state the shipment left, revision 1 included, as the receipt's revision 2 is
  // passed over.
  EXPECT_EQ(lines(read), "sent r1 0.0/10.0@50 0.0/4.0@20");
  // The lost receipt stays in the history, marked as not effective.
  ASSERT_EQ(read["events"].size(), 2u);
  EXPECT_EQ(read["events"][1]["id"], "in");
  EXPECT_EQ(read["events"][1]["effective"], false);
  EXPECT_EQ(read["events"][1]["pending"], false);
  EXPECT_EQ(read["events"][0]["effective"], true);
  EXPECT_EQ(read["events"][0]["pending"], false);
  // The plain sum still includes the receipt's outgoing movements, so 10 in and 10 out give 0.0.
  EXPECT_EQ(at("stock-in-transit"), "Rice 0.0; Salt 0.0");
  // The quantity query skips the lost movements: the 10 salt are on the road again and b holds
  // none.
  EXPECT_EQ(ok("stockQuantityAtLocation", {salt, "stock-in-transit", "2024-03-05"}), 10.0);
  EXPECT_EQ(ok("stockQuantityAtLocation", {salt, "b", "2024-03-05"}), 0);
}

TEST_F(StockTransferTest, ASourceBelowZeroWarnsOnEveryRead) {
  // A draft may ask for more than is held. It moves nothing, so a still has its 10 salt and there
  // is no warning yet.
  const Json taken =
      ok("saveStockTransfer", {draft(Json::array({Json{{"itemId", salt}, {"quantity", 12}},
                                                  Json{{"itemId", rice}, {"quantity", 4}}}))});
  EXPECT_EQ(taken["warnings"], Json::array());
  const std::string id = taken["id"].get<std::string>();
  ok("sendStockTransfer", {action(id, "ship")});
  const Json in = ok("receiveStockTransfer",
                     {action(id, "in",
                             {{"lines", Json::array({Json{{"itemId", salt}, {"quantity", 12}},
                                                     Json{{"itemId", rice}, {"quantity", 4}}})}})});
  EXPECT_EQ(in["status"], "received");
  // Shipping 12 of 10 leaves salt at -2 at the source, and the receipt at b does not change that.
  // Rice goes from 4 to exactly 0, which earns no warning.
  EXPECT_EQ(in["warnings"], Json::array({"Salt is below zero at the source location"}));
}

TEST_F(StockTransferTest, AnActionOfAnotherKindIsRefused) {
  const std::string id = saved();
  StockTransferAction unknown;
  unknown.transfer_id = id;
  unknown.event_id = "x";
  unknown.date = "2024-03-05";
  // Called directly, since the named methods each stand for a known kind and could not pass
  // "lost".
  const auto done = record_transfer_event(books(), "lost", unknown);
  // Asserted, because the error may be read only when the call has failed.
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error().message, "Unknown transfer action");
  EXPECT_EQ(rows_text("SELECT COUNT(*) AS n FROM stock_transfer_events"), "0");
}

}  // namespace
}  // namespace tavoro::db
