// One road through the stock methods, every step through the engine entry: an
// item saved, bought twice at two costs, some of it thrown away, the average
// and each entry exact to the cent, and then the item's figures, its
// movements and the journal's balance.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "db/stock/testing/stock_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;

class StockRoadTest : public test_support::StockTest {};

TEST_F(StockRoadTest, AnItemBoughtTwiceAndPartlyThrownAwayThroughTheEntry) {
  const Json saved = ok(
      "saveStockItem",
      {Json{{"name", "Maize flour 2kg"}, {"unit", "bag"}, {"price", 25'000}, {"sku", "UNGA-2"}}});
  const std::string id = saved["id"];
  EXPECT_EQ(saved["quantity"], 0.0);
  EXPECT_EQ(saved["costKnown"], false);

  // Ten bags at 180.50, paid from the bank.
  const Json first = ok("recordStockMove", {Json{{"itemId", id},
                                                 {"date", "2024-03-01"},
                                                 {"kind", "purchase"},
                                                 {"quantity", 10},
                                                 {"unitCost", 18'050},
                                                 {"paidFromAccountId", account("1020")}}});
  EXPECT_EQ(first["balance"], 10.0);
  EXPECT_EQ(entry_lines(first["entryId"]), "1300 180500; 1020 -180500");

  // Two and a half bags at 201.99, owed to the supplier: the average becomes
  // (180,500 + 50,497.5 → 50,498) / 12.5 = 18,479.84 → 18,480.
  const Json second = ok("recordStockMove", {Json{{"itemId", id},
                                                  {"date", "2024-03-04"},
                                                  {"kind", "purchase"},
                                                  {"quantity", 2.5},
                                                  {"unitCost", 20'199},
                                                  {"supplier", "Unga Ltd"}}});
  EXPECT_EQ(second["balance"], 12.5);
  // The stock rises to 12.5 × 184.80 = 231,000; the 2 cents the average
  // rounded away land on stock adjustments.
  EXPECT_EQ(entry_lines(second["entryId"]), "1300 50500; 2000 -50498; 5100 -2");
  const Json after_buying = item_record(id);
  EXPECT_EQ(after_buying["cost"], 18'480);
  EXPECT_EQ(after_buying["value"], 231'000);
  EXPECT_EQ(after_buying["costKnown"], true);

  // Three bags spoilt: out at the average, the cost unchanged.
  const Json spoilt = ok("recordStockMove", {Json{{"itemId", id},
                                                  {"date", "2024-03-06"},
                                                  {"kind", "discard"},
                                                  {"quantity", 3},
                                                  {"note", "Weevils"}}});
  EXPECT_EQ(spoilt["balance"], 9.5);
  EXPECT_EQ(spoilt["unitCost"], 18'480);
  EXPECT_EQ(entry_lines(spoilt["entryId"]), "1300 -55440; 5100 55440");

  const Json now = item_record(id);
  EXPECT_EQ(now["quantity"], 9.5);
  EXPECT_EQ(now["cost"], 18'480);
  EXPECT_EQ(now["value"], 175'560);
  EXPECT_EQ(now["lastMoveDate"], "2024-03-06");
  EXPECT_EQ(ok("stockQuantityAt", {id, "2024-03-05"}), 12.5);

  const Json moves = ok("stockMoves", {Json{{"itemId", id}}});
  ASSERT_EQ(moves.size(), 3U);
  EXPECT_EQ(moves[0]["kind"], "discard");
  EXPECT_EQ(moves[0]["note"], "Weevils");
  EXPECT_EQ(moves[2]["kind"], "purchase");
  EXPECT_EQ(moves[1]["note"], "Unga Ltd");

  // The inventory account holds exactly what the item is worth, and the
  // journal balances.
  EXPECT_EQ(rows_text("SELECT SUM(l.amount) AS a FROM entry_lines l JOIN accounts a ON "
                      "a.id=l.account_id WHERE a.code='1300'"),
            "175560");
  EXPECT_EQ(rows_text("SELECT SUM(amount) AS a FROM entry_lines"), "0");
  // A stock entry cannot be reversed by hand.
  EXPECT_EQ(refusal("reverseEntry", {first["entryId"], "2024-03-07"}),
            "INVALID_INPUT: This entry belongs to stock. Correct it from the stock item");
}

}  // namespace
}  // namespace tavoro::db
