// Movements asked for through requestStockMove: those no policy can hold are
// recorded at once, the others valued by a trial that leaves nothing behind
// and, with no policy holding them, recorded once; refusals keep the book as
// it was.
#include "db/stock/requests/stock_move_requests.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "db/stock/testing/stock_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;

// Runs requestStockMove against a fixture book that starts with ten units of flour bought at 100.
// Each movement is built by move, sent through the method, and checked by the reply, the entry
// lines and the item's standing. Within a test the movements build on each other, so the expected
// figures depend on their order. The last test leaves the book's movements alone and checks that a
// stored input reads back unchanged.
class StockMoveRequestsTest : public test_support::StockTest {
 public:
  void SetUp() override {
    StockTest::SetUp();
    flour = item("Maize flour");
    ok("recordStockMove",
       {move("purchase", 10, {{"unitCost", 100}, {"paidFromAccountId", account("1020")}})});
  }

  // members must be a JSON object, since value() throws on null; hence the default. An itemId
  // passed in wins over flour, while date, kind and quantity are overwritten.
  Json move(std::string_view kind, double quantity, Json members = Json::object()) {
    members["itemId"] = members.value("itemId", flour);
    members["date"] = "2024-02-01";
    members["kind"] = kind;
    members["quantity"] = quantity;
    return members;
  }

  // %g drops trailing zeros, so a quantity of 15.0 reads as "15 @ 110".
  std::string standing() {
    return rows_text("SELECT printf('%g @ %d',quantity,cost) AS a FROM stock_items WHERE id=?",
                     {flour});
  }

  std::string flour;
};

TEST_F(StockMoveRequestsTest, MovementsNoPolicyCanHoldAreRecordedAtOnce) {
  const Json bought =
      ok("requestStockMove",
         {move("purchase", 5, {{"unitCost", 130}, {"paidFromAccountId", account("1020")}})});
  EXPECT_EQ(bought["kind"], "purchase");
  EXPECT_EQ(bought["quantity"], 5.0);
  EXPECT_EQ(entry_lines(bought["entryId"]), "1300 650; 1020 -650");
  // Ten at 100 and five at 130 make 1000 + 650 = 1650, and 1650 / 15 = 110.
  EXPECT_EQ(standing(), "15 @ 110");
  // A discard that names the account the money went back into is no adjustment.
  const Json refunded =
      ok("requestStockMove",
         {move("discard", 1, {{"unitCost", 110}, {"paidFromAccountId", account("1020")}})});
  EXPECT_EQ(refunded["kind"], "discard");
  EXPECT_EQ(standing(), "14 @ 110");
}

TEST_F(StockMoveRequestsTest, HeldKindsAreValuedByATrialAndRecordedOnce) {
  const std::string before = written();
  // Ten are on hand, so counting 7 becomes an adjust_out of 3, booked at 3 x 100 = 300.
  const Json counted = ok("requestStockMove", {move("count", 7, {{"note", "Shelf count"}})});
  EXPECT_EQ(counted["kind"], "adjust_out");
  EXPECT_EQ(counted["quantity"], 3.0);
  EXPECT_EQ(entry_lines(counted["entryId"]), "1300 -300; 5100 300");
  // One movement, one count and one entry: the trial left nothing of its own,
  // not even the movement number it took.
  EXPECT_EQ(counted["seq"], 2);
  // The purchase from SetUp is the first of the two; a trial that was kept would make it three.
  EXPECT_EQ(rows_text("SELECT COUNT(*) AS a FROM stock_moves"), "2");
  EXPECT_EQ(rows_text("SELECT COUNT(*) AS a FROM stock_counts"), "1");
  EXPECT_NE(written(), before);

  // A count that matches what is on hand moves nothing, and is still kept.
  EXPECT_EQ(ok("requestStockMove", {move("count", 7)}), nullptr);
  EXPECT_EQ(rows_text("SELECT COUNT(*) AS a FROM stock_moves"), "2");
  EXPECT_EQ(rows_text("SELECT COUNT(*) AS a FROM stock_counts"), "2");

  const Json revalued = ok("requestStockMove", {move("revalue", 0, {{"unitCost", 80}})});
  EXPECT_EQ(revalued["kind"], "revalue");
  EXPECT_EQ(standing(), "7 @ 80");
  const Json thrown = ok("requestStockMove", {move("discard", 2)});
  EXPECT_EQ(thrown["kind"], "discard");
  // The discard takes two of the seven and leaves the cost at the 80 set just before.
  EXPECT_EQ(standing(), "5 @ 80");
}

TEST_F(StockMoveRequestsTest, RefusalsLeaveTheBookAsItWas) {
  const std::string before = written();
  struct Case {
    Json input;
    std::string refusal;
  };
  // The cases cover both paths: count and discard are refused on the way through the trial, the
  // purchase of zero by the direct recorder.
  const std::vector<Case> cases = {
      {move("count", 3, {{"itemId", "no-such-item"}}), "INVALID_INPUT: Stock item not found"},
      {move("discard", 0), "INVALID_INPUT: Enter a quantity above zero"},
      {move("purchase", 0, {{"paidFromAccountId", account("1020")}, {"unitCost", 1}}),
       "INVALID_INPUT: Enter a quantity above zero"},
      {move("transfer", 1),
       "INVALID_INPUT: Check the fields, kind and valid dates. Amounts must be whole minor units "
       "greater than zero where required."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(refusal("requestStockMove", {c.input}), c.refusal) << c.input.dump();
  }
  // Compared once after all the cases, so a trace left by a single one of them fails the test.
  EXPECT_EQ(written(), before);
}

TEST_F(StockMoveRequestsTest, TheStoredInputReadsBackAsAsked) {
  // The keys stand in the order stock_move_input_json writes them, because the check below
  // compares text. Values such as rateBps 0 and etims false must come back as themselves and not
  // as null.
  const Json asked = {
      {"locationId", "stock-default-location"},
      {"dims", {{"branchId", nullptr}, {"departmentId", "d-1"}, {"projectId", nullptr}}},
      {"itemId", flour},
      {"date", "2024-02-01"},
      {"kind", "discard"},
      {"quantity", 1.5},
      {"unitCost", nullptr},
      {"costIncludesVat", nullptr},
      {"paidFromAccountId", nullptr},
      {"supplier", nullptr},
      {"contactId", nullptr},
      {"confirmOversell", true},
      {"note", "Damp"},
      {"etims", false},
      {"vat", {{"class", "exempt"}, {"rateBps", 0}, {"vat", nullptr}, {"overrideReason", nullptr}}},
      {"batchNo", nullptr},
      {"expiryDate", nullptr},
      {"batchId", "batch-1"},
      {"batchNote", nullptr}};
  const auto read = read_stock_move_input(asked);
  ASSERT_TRUE(read) << read.error().message;
  // paidFromAccountId is null, which is what lets this discard wait for approval.
  EXPECT_TRUE(may_wait_for_approval(*read));
  const Json stored = stock_move_input_json(*read);
  // Comparing the dumps also catches a change in key order.
  EXPECT_EQ(stored.dump(), asked.dump());
  const auto again = read_stock_move_input(stored);
  ASSERT_TRUE(again);
  EXPECT_EQ(stock_move_input_json(*again), stored);
}

}  // namespace
}  // namespace tavoro::db
