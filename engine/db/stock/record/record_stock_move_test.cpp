// The recorder's arithmetic on an item at a given standing: the new quantity
// and average, the balanced lines on the stock, counter, cost-of-sales and
// adjustments accounts, and what it leaves behind when it refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "db/base/write_transaction.hpp"
#include "db/stock/stock.hpp"
#include "db/stock/testing/stock_fixture.hpp"

namespace tavoro::db {
namespace {

// Calls the recorder directly, inside a write transaction, on items whose quantity and cost are
// set by SQL first, so each case can start from any standing, including below zero. record() reads
// the item and records the movement in one transaction, then gives back the movement's id or the
// refusal. The tests compare the item's row, the entry's lines and the audit log with figures
// worked out by hand.
class RecordStockMoveTest : public test_support::StockTest {
 public:
  // A tracked item standing at `quantity` on hand at `cost`, as movements
  // earlier in its life would have left it.
  std::string standing_item(std::string_view name, double quantity, core::Amount cost) {
    const std::string id = item(name);
    // The figures are written straight to the row, so no movement backs them and cost_known stays
    // as item() left it. That is why the sale and discard cases below expect 0 there.
    exec("UPDATE stock_items SET quantity=" + std::to_string(quantity) +
         ",cost=" + std::to_string(cost) + " WHERE id='" + id + "'");
    return id;
  }

  // Records the movement against the payables account; its id, or the refusal.
  core::Result<std::string> record(std::string_view item_id, NewStockMove move,
                                   std::optional<std::string> counter) {
    std::string id;
    const core::Status done = write_transaction(books(), [&](BooksContext& inner) -> core::Status {
      // The item is read inside the transaction, so the recorder works from the standing that
      // earlier calls left behind.
      const StockItem item = TAVORO_TRY(get_stock_item(inner, item_id));
      // A refusal returns from the lambda here, which makes the transaction fail and roll back.
      id = TAVORO_TRY(record_stock_move(inner, item, move, counter));
      return {};
    });
    if (!done) return std::unexpected(done.error());
    return id;
  }

  // Leaves note, contact, dimensions and invoice unset; a test that needs one sets it afterwards.
  static NewStockMove movement(StockMoveKind kind, double quantity, core::Amount unit_cost) {
    NewStockMove move;
    move.date = "2024-03-01";
    move.kind = kind;
    move.quantity = quantity;
    move.unit_cost = unit_cost;
    return move;
  }
};

TEST_F(RecordStockMoveTest, ReaveragesTheItemAndPostsBalancedLines) {
  struct Case {
    const char* name;
    double on_hand;
    core::Amount cost;
    StockMoveKind kind;
    double quantity;
    core::Amount unit_cost;
    std::string item_after;  // quantity cost cost_known
    // Account code and amount of each line, in the order the recorder adds them; zero lines do not
    // appear.
    std::string lines;       // stock, counter (2000), cost of sales (5000), adjustments (5100)
  };
  // The least obvious rows are these. From -8, buying 5 fills five units of the shortfall, so the
  // average stays at 100 and 5 x 20 = 100 goes to cost of sales. For the half unit, 0.5 at 101 is
  // 50.5, booked as 51, while the stock rises from 125 to 1.75 at 101, which rounds to 177; that
  // is 52, so adjustments take -1.
  const std::vector<Case> cases = {
      {"a first purchase", 0, 0, StockMoveKind::Purchase, 10, 150, "10.0 150 1",
       "1300 1500; 2000 -1500"},
      {"more bought at a higher cost", 10, 100, StockMoveKind::Purchase, 6, 130, "16.0 111 1",
       "1300 776; 2000 -780; 5100 4"},
      {"a purchase that fills a shortfall", -2, 100, StockMoveKind::Purchase, 5, 120, "3.0 120 1",
       "1300 560; 2000 -600; 5000 40"},
      {"a purchase that leaves the item below zero", -8, 100, StockMoveKind::Purchase, 5, 120,
       "-3.0 100 1", "1300 500; 2000 -600; 5000 100"},
      {"half a unit bought onto one and a quarter", 1.25, 100, StockMoveKind::Purchase, 0.5, 101,
       "1.75 101 1", "1300 52; 2000 -51; 5100 -1"},
      {"a sale at the average", 10, 100, StockMoveKind::Sale, 3, 100, "7.0 100 0",
       "1300 -300; 2000 300"},
      {"goods thrown away at another cost", 10, 100, StockMoveKind::Discard, 2, 90, "8.0 100 0",
       "1300 -200; 2000 180; 5100 20"},
      {"a revaluation", 4, 100, StockMoveKind::Revalue, 0, 130, "4.0 130 1", "1300 120; 2000 -120"},
      {"a revaluation to nothing still makes the cost known", 0, 100, StockMoveKind::Revalue, 0, 0,
       "0.0 0 1", "no entry"},
      {"a free purchase posts nothing", 0, 0, StockMoveKind::Purchase, 1, 0, "1.0 0 0", "no entry"},
  };
  int n = 0;
  for (const Case& c : cases) {
    // A new item for each case, so no case inherits the standing of the one before.
    const std::string id = standing_item("Item " + std::to_string(++n), c.on_hand, c.cost);
    const auto recorded = record(id, movement(c.kind, c.quantity, c.unit_cost), account("2000"));
    ASSERT_TRUE(recorded) << c.name << ": " << recorded.error().message;
    // Printing the quantity with %s keeps its decimal point, hence "10.0" for a whole number.
    EXPECT_EQ(rows_text("SELECT printf('%s %d %d',quantity,cost,cost_known) AS a FROM stock_items "
                        "WHERE id=?",
                        {id}),
              c.item_after)
        << c.name;
    // Both results are read without a check, which the assertion on `recorded` above makes
    // possible.
    const core::Json move = serialize_stock_move(*get_stock_move(books(), *recorded));
    EXPECT_EQ(entry_lines(move["entryId"]), c.lines) << c.name;
    // The movement keeps its own unit cost, not the item's new average: 130 in the second case,
    // where the average becomes 111.
    EXPECT_EQ(move["unitCost"], c.unit_cost) << c.name;
    EXPECT_EQ(move["quantity"], c.quantity) << c.name;
    // The item's quantity and the movement's balance come from the same rounded figure, so even
    // their text must agree.
    EXPECT_EQ(
        rows_text("SELECT printf('%s',quantity) AS a FROM stock_items WHERE id=?", {id}),
        rows_text("SELECT printf('%s',balance) AS a FROM stock_moves WHERE id=?", {*recorded}))
        << c.name;
  }
}

TEST_F(RecordStockMoveTest, EveryLineNamesTheItemAndTheEntryTheStock) {
  const std::string id = item("Maize flour");
  auto move = movement(StockMoveKind::Purchase, 2, 150);
  move.note = "Market day";
  const auto recorded = record(id, move, std::nullopt);
  ASSERT_TRUE(recorded) << recorded.error().message;
  const StockMove stored = *get_stock_move(books(), *recorded);
  // The last word is the entry's source, appended by the query; the memo itself ends with the
  // movement's note.
  EXPECT_EQ(rows_text("SELECT e.memo||' '||e.source AS a FROM entries e WHERE e.id=?",
                      {*stored.entry_id}),
            "Stock: Maize flour: Market day stock");
  // DISTINCT reduces the lines to a single text only if they all carry the same memo.
  EXPECT_EQ(
      rows_text("SELECT DISTINCT memo AS a FROM entry_lines WHERE entry_id=?", {*stored.entry_id}),
      "Item " + id);
  // No counter account given: the movement is booked against stock adjustments,
  // at the default location made for it.
  EXPECT_EQ(entry_lines(*stored.entry_id), "1300 300; 5100 -300");
  // The location is stored twice, as the movement's location and as its branch, and the two must
  // agree.
  EXPECT_EQ(stored.location_id, "stock-default-location");
  EXPECT_EQ(stored.dims.branch, std::optional<std::string>("stock-default-location"));
  EXPECT_EQ(stored.note, std::optional<std::string>("Market day"));
  EXPECT_EQ(stored.seq, 1);
}

TEST_F(RecordStockMoveTest, RefusalsLeaveNothingBehind) {
  const std::string id = standing_item("Sugar", -0.5, 100);
  // Taken after the item is set up, so anything a refused movement left behind would show as a
  // difference.
  const std::string before = written();
  // Starting from -0.5, this sale would end at -1,000,000,000.5. The limit applies to the
  // resulting quantity, on either side of zero.
  const auto over = record(id, movement(StockMoveKind::Sale, 1'000'000'000, 100), std::nullopt);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().message, "This movement exceeds the stock quantity limit");
  auto not_a_number = movement(StockMoveKind::Purchase, 1, 100);
  // Not-a-number slips past a plain comparison with the limit; it is refused with the same message
  // because the recorder also asks for a finite result.
  not_a_number.quantity = std::numeric_limits<double>::quiet_NaN();
  const auto nan = record(id, not_a_number, std::nullopt);
  ASSERT_FALSE(nan);
  EXPECT_EQ(nan.error().message, "This movement exceeds the stock quantity limit");
  // An own stock account that was archived since is refused, not passed over.
  exec("UPDATE accounts SET archived=1 WHERE code='1310'");
  // Points the item at the account archived just above. Looking up the stock account fails, and
  // that happens before any line is posted.
  exec("UPDATE stock_items SET stock_account_id=(SELECT id FROM accounts WHERE code='1310')");
  const auto archived = record(id, movement(StockMoveKind::Purchase, 1, 100), std::nullopt);
  ASSERT_FALSE(archived);
  EXPECT_EQ(archived.error().message, "This account is archived");
  // One comparison covers all three refusals.
  EXPECT_EQ(written(), before);
}

TEST_F(RecordStockMoveTest, WarningsAreAuditEventsAndTheMovementStands) {
  set_module("dimensions", true);
  exec(
      "INSERT INTO dimensions(id,kind,code,name,archived,is_default) VALUES "
      "('nbo','branch','NBO','Nairobi',0,1),('msa','branch','MSA','Mombasa',0,0)");
  const std::string id = item("Rice");
  auto in = movement(StockMoveKind::Purchase, 5, 100);
  // The 5 units arrive in Nairobi alone, so Mombasa holds nothing when the sale draws on it.
  in.dims.branch = "nbo";
  ASSERT_TRUE(record(id, in, std::nullopt));
  // The item as a whole keeps 3, but Mombasa goes 2 below zero.
  auto out = movement(StockMoveKind::Sale, 2, 100);
  out.dims.branch = "msa";
  const auto sold = record(id, out, std::nullopt);
  ASSERT_TRUE(sold);
  // Events named 'stock.item' are left out, and the single row that remains shows that the
  // purchase raised no warning.
  EXPECT_EQ(rows_text("SELECT action AS a,json_extract(detail,'$.locationId') AS b FROM "
                      "audit_log WHERE action LIKE 'stock.%' AND action<>'stock.item' ORDER BY id"),
            "stock.negative_location msa");
  // record() reads the item again, so the next movement sees it as archived and is still accepted.
  exec("UPDATE stock_items SET archived=1");
  ASSERT_TRUE(record(id, movement(StockMoveKind::AdjustIn, 2, 100), std::nullopt));
  EXPECT_EQ(rows_text("SELECT json_extract(detail,'$.kind') AS a FROM audit_log WHERE "
                      "action='stock.archived_correction'"),
            "adjust_in");
}

TEST_F(RecordStockMoveTest, ASharedLineListTakesTheLinesAndPostsNothing) {
  const std::string id = item("Beans");
  // Declared outside the transaction because the shared list refers to this vector, and the checks
  // read it afterwards.
  std::vector<core::JournalLine> lines;
  std::string move_id;
  const core::Status done = write_transaction(books(), [&](BooksContext& inner) -> core::Status {
    const StockItem stock_item = TAVORO_TRY(get_stock_item(inner, id));
    move_id =
        TAVORO_TRY(record_stock_move(inner, stock_item, movement(StockMoveKind::Purchase, 4, 25),
                                     std::nullopt, SharedStockLines{lines, std::nullopt}));
    return {};
  });
  ASSERT_TRUE(done) << done.error().message;
  // Four units at 25 on an empty item are worth exactly 100, so there is neither a true-up nor a
  // remainder and only the stock and counter lines exist.
  ASSERT_EQ(lines.size(), 2U);
  EXPECT_EQ(lines[0].amount, 100);
  EXPECT_EQ(lines[1].amount, -100);
  EXPECT_EQ(count("SELECT COUNT(*) FROM entries WHERE source='stock'"), 0);
  // Neither the shared list nor the movement names an entry, so the stored movement has none.
  EXPECT_EQ(get_stock_move(books(), move_id)->entry_id, std::nullopt);
}

}  // namespace
}  // namespace tavoro::db
