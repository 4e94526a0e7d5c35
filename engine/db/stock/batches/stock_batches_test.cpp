// Batches as the recorder keeps them and the readers show them: goods bought
// under a number, picks first expiry first, the listing's days left and the
// write-off of what a batch holds.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/sale_line.hpp"
#include "db/stock/stock.hpp"
#include "db/stock/testing/stock_fixture.hpp"

namespace tavoro::db {
namespace {

// Gives every test a fresh batch-tracked item, with helpers that record movements through the
// command interface and read batches back as short text, so an expectation fits on one line.
class StockBatchesTest : public test_support::StockTest {
 public:
  void SetUp() override {
    StockTest::SetUp();
    // The cost of 100 per unit is what the value checks below multiply by.
    milk = item("Milk", {{"trackBatches", true}, {"cost", 100}});
  }

  // Builds one movement of milk. A date in members is kept; otherwise it is 2025-01-01, before the
  // expiry dates most tests use.
  core::Json move(std::string_view kind, double quantity, core::Json members) {
    members["itemId"] = milk;
    members["date"] = members.value("date", "2025-01-01");
    members["kind"] = kind;
    members["quantity"] = quantity;
    return members;
  }

  // Goods bought for cash into the numbered batch.
  void buy(double quantity, std::string_view batch_no, std::optional<std::string> expiry) {
    core::Json members = {{"paidFromAccountId", account("1020")}, {"batchNo", batch_no}};
    // Without a date the field is left out altogether, not sent as null.
    if (expiry) members["expiryDate"] = *expiry;
    ok("recordStockMove", {move("purchase", quantity, members)});
  }

  // Matches the stored spelling exactly, so the number must be written as in the first purchase.
  std::string batch_id(std::string_view batch_no) {
    return rows_text("SELECT id AS a FROM stock_batches WHERE batch_no=?", {std::string(batch_no)});
  }

  // Each batch as "<number> <quantity>", first expiry first.
  std::string held() {
    // Rows come back joined by "; ". Empty batches are listed too, as "A 0".
    return rows_text(
        "SELECT b.batch_no || ' ' || printf('%g'," + batch_quantity_expression() +
        ") AS a FROM stock_batches b ORDER BY b.expiry_date IS NULL,b.expiry_date,b.batch_no");
  }

  std::string takes(double quantity, std::string_view date, bool skip_expired) {
    const auto picked = pick_batches(books(), milk, quantity, date, skip_expired);
    // EXPECT does not stop the test, so the loop falls back to an empty list when the pick failed.
    EXPECT_TRUE(picked) << picked.error().message;
    std::string text;
    for (const BatchTake& take : picked.value_or(std::vector<BatchTake>{})) {
      if (!text.empty()) text += "; ";
      text += take.batch_no + " " + *core::shortest_decimal_text(take.quantity);
    }
    return text;
  }

  std::int64_t audits(std::string_view action) {
    return std::stoll(
        rows_text("SELECT COUNT(*) AS a FROM audit_log WHERE action=?", {std::string(action)}));
  }

  std::string milk;
};

TEST_F(StockBatchesTest, PicksTakeTheEarliestExpiryFirst) {
  buy(3, "A", "2025-01-10");
  buy(4, "B", "2025-02-01");
  buy(10, "C", std::nullopt);
  // A gives its 3, B the remaining 2, and C is not reached.
  EXPECT_EQ(takes(5, "2025-01-01", false), "A 3; B 2");
  // A expired five days before the pick and is passed over, so B gives 4 and the undated C gives
  // 1.
  EXPECT_EQ(takes(5, "2025-01-15", true), "B 4; C 1");
  EXPECT_EQ(takes(5, "2025-01-15", false), "A 3; B 2");
  // A batch expiring on the day of the pick is still usable.
  EXPECT_EQ(takes(2, "2025-01-10", true), "A 2");
  // Only 17 are held, so the pick comes back short and is not an error.
  EXPECT_EQ(takes(20, "2025-01-01", false), "A 3; B 4; C 10");
}

TEST_F(StockBatchesTest, PicksAllocateInThousandthsWithoutDrift) {
  buy(0.1, "P", "2025-01-01");
  buy(0.2, "Q", "2025-01-02");
  // In plain doubles 0.3 - 0.1 falls just under 0.2, so without rounding Q would show a long
  // fraction.
  EXPECT_EQ(takes(0.3, "2025-01-01", false), "P 0.1; Q 0.2");
}

TEST_F(StockBatchesTest, GoodsGoingOutAreTakenFirstExpiryFirstAndTheRestReported) {
  buy(3, "A", "2025-01-10");
  buy(4, "B", "2025-02-01");
  ok("recordStockMove", {move("discard", 5, core::Json::object())});
  // 5 split into 3 from A and 2 from B, the same order the pick gives.
  EXPECT_EQ(held(), "A 0; B 2");
  // More than the batches hold: the movement stands, the rest is unassigned.
  ok("recordStockMove", {move("discard", 3, {{"confirmOversell", true}})});
  EXPECT_EQ(held(), "A 0; B 0");
  // 3 discarded less the 2 that B still held.
  EXPECT_EQ(
      rows_text("SELECT printf('%g',json_extract(detail,'$.quantity')) AS a FROM audit_log WHERE "
                "action='stock.batch_unassigned'"),
      "1");
  // Goods bought without a number go into no batch.
  ok("recordStockMove", {move("purchase", 2, {{"paidFromAccountId", account("1020")}})});
  // One entry from the discard above and one from this purchase, whose whole quantity has no
  // batch.
  EXPECT_EQ(audits("stock.batch_unassigned"), 2);
}

TEST_F(StockBatchesTest, BatchNumbersKeepOneRowPerItemAndNumber) {
  // Spaces around the number are trimmed, so the next purchase finds the same row.
  buy(1, "  lot-7 ", std::nullopt);
  buy(2, "LOT-7", "2025-03-01");  // fills the missing expiry, ignores case
  // One row, with the spelling of the first purchase and the date of the second.
  EXPECT_EQ(rows_text("SELECT batch_no || ' ' || expiry_date AS a FROM stock_batches"),
            "lot-7 2025-03-01");
  // Both purchases, 1 and 2, add up in the one batch.
  EXPECT_EQ(held(), "lot-7 3");
  EXPECT_EQ(batch_id("lot-7").substr(0, 6), "batch_");
  // Six characters of prefix and 40 hex digits.
  EXPECT_EQ(batch_id("lot-7").size(), 46U);
  // A third spelling still reaches the stored batch, and the message shows the stored one. A date
  // that differs from the recorded one is refused, not overwritten.
  EXPECT_EQ(refusal("recordStockMove", {move("purchase", 1,
                                             {{"paidFromAccountId", account("1020")},
                                              {"batchNo", "Lot-7"},
                                              {"expiryDate", "2025-04-01"}})}),
            "INVALID_INPUT: Batch lot-7 is recorded with expiry 2025-03-01. Check the batch "
            "number or the expiry date");
}

TEST_F(StockBatchesTest, BatchFieldsOfALineAreChecked) {
  // The cases below need a real batch id and a batch that holds exactly 2.
  buy(2, "A", "2025-01-10");
  // Created without trackBatches, so its batch fields have to be refused.
  const std::string plain = item("Salt");
  // One refused line per case; item, date, kind and quantity are added in the loop.
  struct Case {
    const char* name;
    std::string item_id;
    std::string kind;
    core::Json members;
    std::string refusal;
  };
  const std::string bank = account("1020");
  const std::vector<Case> cases = {
      {"a number on an item without batches",
       plain,
       "purchase",
       {{"paidFromAccountId", bank}, {"batchNo", "X"}},
       "INVALID_INPUT: Salt does not track batches. Turn batches on for the item first"},
      {"both a number and a batch",
       milk,
       "purchase",
       {{"paidFromAccountId", bank}, {"batchNo", "X"}, {"batchId", batch_id("A")}},
       "INVALID_INPUT: Choose a batch or type a new batch number"},
      {"a new number on goods going out",
       milk,
       "discard",
       {{"batchNo", "X"}},
       "INVALID_INPUT: Choose the batch the goods leave from"},
      {"a number of 65 bytes",
       milk,
       "purchase",
       {{"paidFromAccountId", bank}, {"batchNo", std::string(65, 'x')}},
       "INVALID_INPUT: Enter a batch number of 1 to 64 characters"},
      {"22 characters of three bytes each",
       milk,
       "purchase",
       {{"paidFromAccountId", bank},
        {"batchNo",
         [] {
           // The euro sign takes three bytes in UTF-8, so 22 of them are 66 bytes and break the
           // limit although there are far fewer than 64 characters.
           std::string text;
           for (int i = 0; i < 22; ++i) text += "\xE2\x82\xAC";
           return text;
         }()}},
       "INVALID_INPUT: Enter a batch number of 1 to 64 characters"},
      {"a tab inside",
       milk,
       "purchase",
       {{"paidFromAccountId", bank}, {"batchNo", "A\tB"}},
       "INVALID_INPUT: Enter a batch number of 1 to 64 characters"},
      {"a batch of another item",
       plain,
       "discard",
       {{"batchId", batch_id("A")}, {"confirmOversell", true}},
       "INVALID_INPUT: Salt does not track batches. Turn batches on for the item first"},
      {"a batch that does not exist",
       milk,
       "discard",
       {{"batchId", "batch_none"}},
       "INVALID_INPUT: That batch is not in stock"},
      {"more than the chosen batch holds",
       milk,
       "discard",
       {{"batchId", batch_id("A")}, {"confirmOversell", true}},
       "INVALID_INPUT: Batch A has only 2 left. Sell the rest from another batch"},
  };
  for (const Case& c : cases) {
    core::Json members = c.members;
    members["itemId"] = c.item_id;
    members["date"] = "2025-01-01";
    members["kind"] = c.kind;
    // Discards that confirm an oversell ask for 3, one more than batch A holds; every other case
    // moves 1, so that quantity is not what gets it refused.
    members["quantity"] = c.kind == "discard" && c.members.contains("confirmOversell") ? 3 : 1;
    EXPECT_EQ(refusal("recordStockMove", {members}), c.refusal) << c.name;
  }
  // None of the refused lines changed the batch.
  EXPECT_EQ(held(), "A 2");
}

TEST_F(StockBatchesTest, AChosenBatchAheadOfTheFirstToExpireNeedsAReason) {
  buy(3, "A", "2025-01-10");
  buy(4, "B", "2025-02-01");
  // The automatic pick would start with A, so choosing B without a note is refused.
  EXPECT_EQ(refusal("recordStockMove", {move("discard", 1, {{"batchId", batch_id("B")}})}),
            "INVALID_INPUT: Say why this batch goes before the one that expires first");
  ok("recordStockMove",
     {move("discard", 1, {{"batchId", batch_id("B")}, {"batchNote", " damaged crate "}})});
  // Only the second attempt counted, and it came out of B while A kept its 3.
  EXPECT_EQ(held(), "A 3; B 3");
  // The audit entry holds the note without the spaces around it.
  EXPECT_EQ(rows_text("SELECT json_extract(detail,'$.note') AS a FROM audit_log WHERE "
                      "action='stock.batch_override'"),
            "damaged crate");
}

TEST_F(StockBatchesTest, TheListingCountsDaysLeftAndValuesAtTheItemCost) {
  // Bought out of date order, so the listing has to sort by expiry and not by entry.
  buy(2, "B", "2025-01-11");
  buy(1, "A", "2025-01-10");
  buy(1, "N", std::nullopt);
  const auto listed =
      list_batches(books(), "(?1 IS NULL OR b.item_id=?1)", {SqlValue()}, "2025-01-11");
  ASSERT_TRUE(listed) << listed.error().message;
  ASSERT_EQ(listed->size(), 3U);
  EXPECT_EQ((*listed)[0].batch_no, "A");
  // Listed as at 2025-01-11, one day after A's date. B expires that same day, has 0 days left and
  // is not expired.
  EXPECT_EQ((*listed)[0].days_left, -1);
  EXPECT_TRUE((*listed)[0].expired);
  EXPECT_EQ((*listed)[1].batch_no, "B");
  EXPECT_EQ((*listed)[1].days_left, 0);
  EXPECT_FALSE((*listed)[1].expired);
  EXPECT_EQ((*listed)[1].value, 200);
  EXPECT_EQ((*listed)[2].batch_no, "N");
  EXPECT_EQ((*listed)[2].days_left, std::nullopt);
  EXPECT_FALSE((*listed)[2].expired);
  // 200 for B and 100 each for A and N; the expired batch still counts at full value.
  EXPECT_EQ(total_batch_value(*listed), 400);
  const core::Json json = serialize_stock_batches(*listed);
  // Compares the whole text, which pins the order of the keys and the nulls for a batch without a
  // date.
  EXPECT_EQ(json[2].dump(),
            R"({"id":")" + batch_id("N") + R"(","itemId":")" + milk +
                R"(","itemName":"Milk","batchNo":"N","expiryDate":null,"quantity":1.0,)"
                R"("value":100,"expired":false,"daysLeft":null})");
  // Recall ignores case.
  const auto recalled =
      list_batches(books(), "upper(b.batch_no)=upper(?1) AND (?2 IS NULL OR b.item_id=?2)",
                   {SqlValue(std::string("n")), SqlValue()}, "2025-01-11");
  ASSERT_TRUE(recalled);
  EXPECT_EQ(recalled->size(), 1U);
}

TEST_F(StockBatchesTest, WriteOffTakesWhatTheBatchHolds) {
  buy(2.5, "A", "2025-01-10");
  // Expires before A, so writing off A goes ahead of the queue and passes only because the
  // write-off supplies its own note.
  buy(1, "Z", "2025-01-01");
  // Asks for 3 while the batch holds 2.5.
  BatchWriteOffInput input{batch_id("A"), "2025-01-20", 3.0, std::nullopt, std::nullopt};
  auto refused = write_off_batch(books(), input);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "Batch A has only 2.5 left");
  // With no quantity the write-off takes all 2.5.
  input.quantity = std::nullopt;
  input.reason = "  past its date ";
  const auto written = write_off_batch(books(), input);
  ASSERT_TRUE(written) << written.error().message;
  EXPECT_EQ(written->kind, StockMoveKind::Discard);
  EXPECT_EQ(written->quantity, 2.5);
  // The trimmed reason replaces the automatic "expired" text, although A's date has passed.
  EXPECT_EQ(written->note, "Batch A written off: past its date");
  // 2.5 units at a cost of 100 move 250 from account 1300 to account 5100.
  EXPECT_EQ(entry_lines(*written->entry_id), "1300 -250; 5100 250");
  // Drawn from the chosen batch though another expired first.
  EXPECT_EQ(held(), "Z 1; A 0");
  EXPECT_EQ(audits("stock.oversell"), 1);
  EXPECT_EQ(rows_text("SELECT json_extract(detail,'$.movementId') AS a FROM audit_log WHERE "
                      "action='stock.batch_written_off'"),
            written->id);
  // The same input again finds the batch at 0, so there is nothing left to take.
  refused = write_off_batch(books(), input);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "Nothing is left in this batch to write off");
  input.batch_id = "batch_none";
  EXPECT_EQ(write_off_batch(books(), input).error().message, "That batch is not in stock");
}

}  // namespace
}  // namespace tavoro::db
