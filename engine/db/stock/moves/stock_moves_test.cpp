// The movement ledger: rows kept as written, the number counter, the list with
// its filters and page size, what device sync undid, and the eTIMS state.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "db/stock/testing/stock_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;

// Drives the ledger through the store's commands and through raw SQL on the same database, so the
// answers of the store and the guards on the table are both put to the test. SetUp gives each test
// an item of its own, bought() adds priced purchases to it, and seqs() turns a filtered list into
// one short text that shows order, membership and standing together. The expected texts count on
// those purchases being the first movements recorded, numbered from 1.
class StockMovesTest : public test_support::StockTest {
 public:
  void SetUp() override {
    StockTest::SetUp();
    flour = item("Maize flour");
  }

  // Buys at 100 a unit, paid from account 1020, and returns the command's answer, from which the
  // tests take "seq" and "id".
  Json bought(double quantity, std::string_view date = "2024-03-01") {
    return ok("recordStockMove", {Json{{"itemId", flour},
                                       {"date", date},
                                       {"kind", "purchase"},
                                       {"quantity", quantity},
                                       {"unitCost", 100},
                                       {"paidFromAccountId", account("1020")}}});
  }

  // The seqs of the listed movements, joined by " ".
  std::string seqs(const Json& filter) {
    std::string text;
    for (const Json& move : ok("stockMoves", {filter})) {
      if (!text.empty()) text += " ";
      // An "x" after the number marks a movement that does not count, so "3 2x 1" lists three
      // movements with the second one undone. An empty list gives "".
      text += move["seq"].dump() + (move["effective"].get<bool>() ? "" : "x");
    }
    return text;
  }

  // Id of the item that bought() buys, set again before each test.
  std::string flour;
};

TEST_F(StockMovesTest, MovementsAreKeptAsTheyWereSaveTheirNoteAndEtimsState) {
  bought(2);
  // The table's triggers refuse these; the store answers such a refusal as a
  // record that is kept.
  for (const char* change :
       {"UPDATE stock_moves SET quantity=3", "UPDATE stock_moves SET date='2024-03-02'",
        "UPDATE stock_moves SET kind='sale'", "UPDATE stock_moves SET entry_id=NULL",
        "DELETE FROM stock_moves"}) {
    const auto refused = sql_execute(db(), change);
    // The refusal has to be certain before error() is read. It also means the row survives the
    // DELETE, and the statements below still need it.
    ASSERT_FALSE(refused) << change;
    EXPECT_EQ(refused.error().code, "RECORD_KEPT") << change;
  }
  // One statement covers all three open columns, so a trigger that refused a single one would fail
  // the whole update.
  EXPECT_TRUE(sql_execute(db(),
                          "UPDATE stock_moves SET note='checked',etims_state='sent',"
                          "etims_error='late'"));
  // Custody is set once; changing it afterwards is refused.
  EXPECT_TRUE(sql_execute(db(), "UPDATE stock_moves SET employee_id='e-1'"));
  const auto custody = sql_execute(db(), "UPDATE stock_moves SET employee_id='e-2'");
  ASSERT_FALSE(custody);
  EXPECT_EQ(custody.error().code, "RECORD_KEPT");
  // Only a revaluation may move nothing.
  const auto empty =
      sql_execute(db(),
                  "INSERT INTO stock_moves(location_id,id,seq,item_id,date,kind,quantity,unit_cost,"
                  "balance,created_at) SELECT location_id,'m-0',99,item_id,date,'purchase',0,0,0,"
                  "created_at FROM stock_moves");
  // This insert and the next differ only in their kind, so the refusal comes from a purchase of
  // zero. It adds no row, which leaves 'm-0' and 99 free for the second attempt.
  EXPECT_FALSE(empty);
  EXPECT_TRUE(
      sql_execute(db(),
                  "INSERT INTO stock_moves(location_id,id,seq,item_id,date,kind,quantity,unit_cost,"
                  "balance,created_at) SELECT location_id,'m-0',99,item_id,date,'revalue',0,0,0,"
                  "created_at FROM stock_moves"));
}

TEST_F(StockMovesTest, ANumberWrittenByAnyPathIsNeverHandedOutAgain) {
  bought(1);
  // The one row bought above is the source, so exactly one copy goes in, past the command that
  // normally hands out numbers.
  exec(
      "INSERT INTO stock_moves(location_id,id,seq,item_id,date,kind,quantity,unit_cost,balance,"
      "created_at) SELECT location_id,'m-500',500,item_id,date,'revalue',0,100,1,created_at "
      "FROM stock_moves");
  // A counter that knew only its own numbers would answer 2 here; the next number has to follow
  // the 500 found in the table.
  EXPECT_EQ(bought(1)["seq"], 501);
}

TEST_F(StockMovesTest, TheListFiltersPagesAndOrders) {
  bought(1, "2024-03-01");
  bought(2, "2024-03-05");
  bought(3, "2024-03-09");
  EXPECT_EQ(seqs(nullptr), "3 2 1");
  EXPECT_EQ(seqs(Json{{"limit", 2}}), "3 2");
  // A limit of 0 does not mean an empty page, and the very large limit below is accepted rather
  // than refused.
  EXPECT_EQ(seqs(Json{{"limit", 0}}), "3 2 1");
  EXPECT_EQ(seqs(Json{{"limit", 250000}}), "3 2 1");
  // The end date is inclusive: the movement of 9 March is listed, the one of 1 March is not.
  EXPECT_EQ(seqs(Json{{"from", "2024-03-02"}, {"to", "2024-03-09"}}), "3 2");
  EXPECT_EQ(seqs(Json{{"itemId", "other"}}), "");
  EXPECT_EQ(seqs(Json{{"locationId", "stock-default-location"}}), "3 2 1");
  // A filter key the list does not take is refused, not ignored.
  EXPECT_EQ(refusal("stockMoves", {Json{{"sort", "date"}}}),
            "INVALID_INPUT: Check the fields, kind and valid dates. Amounts must be whole minor "
            "units greater than zero where required.");
  // A movement whose sync claim lost is still listed, marked as not counting;
  // the pending list leaves it out and runs oldest first.
  exec("UPDATE stock_moves SET etims_state='pending'");
  exec(
      "INSERT INTO claim_losses(claim_id,winner,reason,created_at) SELECT claim_id,NULL,'stale',"
      "'2024-03-10T00:00:00Z' FROM stock_moves WHERE seq=2");
  EXPECT_EQ(seqs(nullptr), "3 2x 1");
  // All three are pending by now, so only the lost claim can explain why 2 is absent.
  EXPECT_EQ(seqs(Json{{"pendingEtims", true}}), "1 3");
  // Movements 1 and 3 add up to 4; with the undone 2 it would be 6. A day earlier the 3 has not
  // arrived, which leaves 1.
  EXPECT_EQ(ok("stockQuantityAt", {flour, "2024-03-09"}), 4.0);
  EXPECT_EQ(ok("stockQuantityAt", {flour, "2024-03-08"}), 1.0);
}

TEST_F(StockMovesTest, TheEtimsStateIsRecordedWithATrimmedError) {
  const std::string id = bought(1)["id"];
  // An error of blanks is trimmed to nothing and kept as null, not as an empty text.
  const Json sent = ok("stockSetEtims", {id, Json{{"state", "sent"}, {"error", "  "}}});
  EXPECT_EQ(sent["etimsState"], "sent");
  EXPECT_EQ(sent["etimsError"], nullptr);
  const Json failed = ok("stockSetEtims", {id, Json{{"state", "failed"}, {"error", " 503 "}}});
  EXPECT_EQ(failed["etimsError"], "503");
  // Fields left out are cleared: "failed" and "503" from the call before do not linger.
  const Json cleared = ok("stockSetEtims", {id, Json::object()});
  EXPECT_EQ(cleared["etimsState"], nullptr);
  EXPECT_EQ(cleared["etimsError"], nullptr);
  EXPECT_EQ(refusal("stockSetEtims", {"nope", Json{{"state", "sent"}}}),
            "INVALID_INPUT: Stock movement not found");
  // No state is given, so the length of the error alone causes the refusal.
  EXPECT_EQ(refusal("stockSetEtims", {id, Json{{"error", std::string(4097, 'e')}}}),
            "INVALID_INPUT: This text is too long. Shorten it and try again.");
  // Only the first 30 characters, the length of the expected text, are compared.
  EXPECT_EQ(refusal("stockSetEtims", {id, Json{{"state", "queued"}}}).substr(0, 30),
            "INVALID_INPUT: Check the field");
}

}  // namespace
}  // namespace tavoro::db
