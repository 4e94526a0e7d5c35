// Movements recorded by hand through recordStockMove: bad input refused with
// nothing written, counts against the location's quantity, oversell and its
// confirmation, the supplier and money rules, and back-dating.
#include <gtest/gtest.h>

#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "db/base/write_transaction.hpp"
#include "db/stock/adjust/stock_adjustment.hpp"
#include "db/stock/testing/stock_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;

// Each test starts with six units of flour at a cost of 100, opened on 1 March, and most movements
// are dated 5 March by input(), so they come after the opening stock. Calls go through the engine
// method by name, and the tests then read back the returned movement, the ledger entry it made and
// the rows kept beside it. Quantities in the expectations follow from the six held, so a change to
// the opening figures here changes most of them.
class StockAdjustmentTest : public test_support::StockTest {
 public:
  void SetUp() override {
    StockTest::SetUp();
    flour =
        item("Maize flour", Json{{"openingQuantity", 6}, {"cost", 100}, {"date", "2024-03-01"}});
  }

  // The four usual fields are set first and `more` is written over them by key. A case can
  // therefore replace a default as well as add to it: passing `itemId` swaps flour for another id,
  // and passing `date` moves the movement to another day.
  Json input(std::string_view kind, Json quantity, Json more = Json::object()) {
    Json in = {{"itemId", flour}, {"date", "2024-03-05"}, {"kind", kind}, {"quantity", quantity}};
    for (auto& [key, value] : more.items()) in[key] = value;
    return in;
  }

  std::string adjust_refusal(Json in) { return refusal("recordStockMove", {std::move(in)}); }

  std::string flour;
};

TEST_F(StockAdjustmentTest, BadInputIsRefusedAndNothingIsWritten) {
  const std::string bank = account("1020");
  const std::string payables = account("2000");
  struct Case {
    const char* name;
    Json input;
    std::string refusal;
  };
  // Each case should break one rule only, because the expected text shows which check answered.
  // Zero and -0.0005 are separate cases for that reason: exact zero is in range but buys nothing,
  // while the tiny negative must fail the range check and not be rounded up to zero first.
  const std::vector<Case> cases = {
      {"nothing bought", input("purchase", 0, {{"paidFromAccountId", bank}}),
       "INVALID_INPUT: Enter a quantity above zero"},
      {"less than nothing", input("purchase", -0.0005, {{"paidFromAccountId", bank}}),
       "INVALID_INPUT: Enter a quantity from zero to 1,000,000,000"},
      {"beyond the limit", input("purchase", 1'000'000'001, {{"paidFromAccountId", bank}}),
       "INVALID_INPUT: Enter a quantity from zero to 1,000,000,000"},
      {"a count below zero", input("count", -1),
       "INVALID_INPUT: Enter a quantity from zero to "
       "1,000,000,000"},
      {"a quantity given as text", input("purchase", "2"),
       "INVALID_INPUT: Check the fields, kind and valid dates. Amounts must be whole minor units "
       "greater than zero where required."},
      {"a kind the input does not take", input("sale", 1),
       "INVALID_INPUT: Check the fields, kind and valid dates. Amounts must be whole minor units "
       "greater than zero where required."},
      {"an item of another book", input("discard", 1, {{"itemId", "item-of-another-book"}}),
       "INVALID_INPUT: Stock item not found"},
      {"a purchase from nowhere", input("purchase", 1),
       "INVALID_INPUT: Choose where the money came from, or the supplier you owe"},
      {"a return to nobody", input("return_out", 1),
       "INVALID_INPUT: Choose the supplier, or the account the refund went into"},
      {"owed to nobody", input("purchase", 1, {{"paidFromAccountId", payables}}),
       "INVALID_INPUT: Choose the supplier you owe"},
      {"a discard owed to nobody", input("discard", 1, {{"paidFromAccountId", payables}}),
       "INVALID_INPUT: Choose the supplier you owe"},
      {"a change of cost paid from the bank",
       input("revalue", 0, {{"unitCost", 130}, {"paidFromAccountId", bank}}),
       "INVALID_INPUT: Change cost always goes to Stock adjustments"},
      {"a negative cost", input("discard", 1, {{"unitCost", -1}}),
       "INVALID_INPUT: Enter a cost of zero or more"},
      {"a long note", input("discard", 1, {{"note", std::string(4097, 'n')}}),
       "INVALID_INPUT: This text is too long. Shorten it and try again."},
      {"a long supplier name on a discard",
       input("discard", 1, {{"supplier", std::string(201, 's')}}),
       "INVALID_INPUT: This text is too long. Shorten it and try again."},
      {"VAT on a count", input("count", 2, {{"vat", {{"class", "standard"}, {"rateBps", 1600}}}}),
       "INVALID_INPUT: VAT applies to stock you buy. Record it on the purchase"},
      {"more thrown away than is held", input("discard", 7),
       "STOCK_CONFIRMATION_REQUIRED: This sale oversells stock. Confirm to continue."},
      {"goods in transit", input("discard", 1, {{"locationId", "stock-in-transit"}}),
       "INVALID_INPUT: Use a transfer to move goods in transit"},
  };
  // With negative stock disallowed, discarding seven of the six held needs a confirmation. The
  // setting is saved before the snapshot is taken, so the comparison below spans only the refused
  // calls.
  ok("setBusinessProfile", {Json{{"allowNegativeStock", false}}});
  const std::string before = written();
  // All cases share one book. A refused call leaves the six units in place, so the order of the
  // cases does not matter and one comparison at the end covers them all.
  for (const Case& c : cases) EXPECT_EQ(adjust_refusal(c.input), c.refusal) << c.name;
  EXPECT_EQ(written(), before);
}

TEST_F(StockAdjustmentTest, AQuantityThatIsNotANumberIsRefused) {
  // The input struct is filled directly because JSON has no way to write NaN. NaN compares false
  // with everything, so a range check that only asked whether the quantity was too small or too
  // large would let it through.
  StockMoveInput in;
  in.item_id = flour;
  in.date = "2024-03-05";
  in.kind = StockMoveInputKind::Discard;
  in.quantity = std::numeric_limits<double>::quiet_NaN();
  const std::string before = written();
  const auto recorded = record_manual_stock_move(books(), in);
  // This has to stop the test on failure, since reading error() from a result that holds a value
  // is undefined.
  ASSERT_FALSE(recorded);
  EXPECT_EQ(recorded.error().message, "Enter a quantity from zero to 1,000,000,000");
  EXPECT_EQ(written(), before);
}

TEST_F(StockAdjustmentTest, ACountMovesOnlyTheDifferenceAtItsLocation) {
  // Six held: a count of six keeps the count and moves nothing.
  EXPECT_EQ(ok("recordStockMove", {input("count", 6)}), nullptr);
  // Six held against four counted leaves two to take out. At 100 each, 200 leaves account 1300 and
  // is charged to 5100; the two signed lines sum to zero.
  const Json counted = ok("recordStockMove", {input("count", 4)});
  EXPECT_EQ(counted["kind"], "adjust_out");
  EXPECT_EQ(counted["quantity"], 2.0);
  EXPECT_EQ(counted["unitCost"], 100);
  EXPECT_EQ(entry_lines(counted["entryId"]), "1300 -200; 5100 200");
  // Two rows are expected although the first count returned null, which shows that a count
  // matching the stock is still stored.
  EXPECT_EQ(rows_text("SELECT printf('%s',quantity) AS a FROM stock_counts ORDER BY rowid"),
            "6.0; 4.0");
  // A movement dated after the count does not change what it is compared with.
  ok("recordStockMove",
     {input("purchase", 3, {{"date", "2024-03-09"}, {"paidFromAccountId", account("1020")}})});
  // On 6 March four units were held, so counting five brings in one. Compared with today's seven,
  // which include the purchase of 9 March, the same count would have taken two out.
  const Json again = ok("recordStockMove", {input("count", 5, {{"date", "2024-03-06"}})});
  EXPECT_EQ(again["kind"], "adjust_in");
  EXPECT_EQ(again["quantity"], 1.0);
  // Only the count dated 6 March was entered after a later-dated movement already existed, so
  // exactly one audit row names 9 March as the latest date.
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_log WHERE action='stock.backdated' AND "
                  "json_extract(detail,'$.latest')='2024-03-09'"),
            1);
}

TEST_F(StockAdjustmentTest, OversellGoesAheadOnlyWhenConfirmedOrAllowed) {
  ok("setBusinessProfile", {Json{{"allowNegativeStock", false}}});
  // The confirmation overrides the setting for this one movement: six held less seven discarded
  // leaves -1. The note given with it is kept in the audit detail.
  const Json confirmed = ok(
      "recordStockMove", {input("discard", 7, {{"confirmOversell", true}, {"note", "Flooded"}})});
  EXPECT_EQ(confirmed["balance"], -1.0);
  EXPECT_EQ(rows_text("SELECT json_extract(detail,'$.note') AS a FROM audit_log WHERE "
                      "action='stock.oversell'"),
            "Flooded");
  ok("setBusinessProfile", {Json{{"allowNegativeStock", true}}});
  // With negative stock allowed the same kind of discard needs no confirmation, and the balance
  // goes from -1 to -2.
  EXPECT_EQ(ok("recordStockMove", {input("discard", 1)})["balance"], -2.0);
}

TEST_F(StockAdjustmentTest, ASupplierNamedIsFoundOrMadeAndOwed) {
  // No paying account is given, so the supplier is what makes this purchase valid and 2 x 120 =
  // 240 is owed on account 2000. The spaces around the name are there to show that it is trimmed
  // before it is stored and put in front of the note.
  const Json bought =
      ok("recordStockMove",
         {input("purchase", 2,
                {{"unitCost", 120}, {"supplier", " Unga Ltd "}, {"note", "Second delivery"}})});
  EXPECT_EQ(bought["note"], "Unga Ltd: Second delivery");
  EXPECT_EQ(entry_lines(bought["entryId"]), "1300 240; 2000 -240");
  // The join returns a single row, so only one of the entry's two lines carries the contact.
  EXPECT_EQ(rows_text("SELECT c.name||' '||c.kind AS a FROM entry_lines l JOIN contacts c ON "
                      "c.id=l.contact_id WHERE l.entry_id=?",
                      {bought["entryId"].get<std::string>()}),
            "Unga Ltd supplier");
  // A second purchase from the same name finds that supplier again.
  ok("recordStockMove", {input("purchase", 1, {{"supplier", "unga ltd"}})});
  EXPECT_EQ(count("SELECT COUNT(*) FROM contacts"), 1);
  // A supplier on a return from a customer is dropped.
  const Json back = ok("recordStockMove", {input("return_in", 1, {{"supplier", "Unga Ltd"}})});
  EXPECT_EQ(back["note"], nullptr);
  // The amount is the average cost: six at 100 and two at 120 make 840 over eight units, or 105.
  // The third purchase named no cost, went in at 105 and left the average unchanged.
  EXPECT_EQ(entry_lines(back["entryId"]), "1300 105; 5000 -105");
  // A revaluation changes the cost and moves no goods, hence the quantity of zero. With no note
  // given, a standard one is stored.
  const Json revalued = ok("recordStockMove", {input("revalue", 0, {{"unitCost", 130}})});
  EXPECT_EQ(revalued["note"], "Cost changed");
  EXPECT_EQ(revalued["quantity"], 0.0);
}

}  // namespace
}  // namespace tavoro::db
