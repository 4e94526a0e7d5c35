// The cost arithmetic after the fact: an item's figures replayed from its
// movements, the true-up share of a sale made below zero, and the lines that
// put such a share back into stock value.
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "db/base/write_transaction.hpp"
#include "db/stock/stock.hpp"
#include "db/stock/testing/stock_fixture.hpp"

namespace tavoro::db {
namespace {

struct Step {
  StockMoveKind kind;
  double quantity;
  core::Amount unit_cost;
  const char* date = "2024-03-01";
};

class StockCostingTest : public test_support::StockTest {
 public:
  core::Status in_write(const std::function<core::Status(BooksContext&)>& body) {
    return write_transaction(books(), body);
  }

  // Each step recorded in turn at the standing the one before left; the ids.
  std::vector<std::string> record_steps(const std::string& item_id,
                                        const std::vector<Step>& steps) {
    std::vector<std::string> ids;
    for (const Step& step : steps) {
      const core::Status done = in_write([&](BooksContext& inner) -> core::Status {
        const StockItem stock_item = TAVORO_TRY(get_stock_item(inner, item_id));
        NewStockMove move;
        move.date = step.date;
        move.kind = step.kind;
        move.quantity = step.quantity;
        move.unit_cost = step.unit_cost;
        std::string id = TAVORO_TRY(record_stock_move(inner, stock_item, move, account("2000")));
        ids.push_back(std::move(id));
        return {};
      });
      EXPECT_TRUE(done) << done.error().message;
    }
    return ids;
  }

  std::string figures(const std::string& item_id) {
    return rows_text(
        "SELECT printf('%s %d %d',quantity,cost,cost_known) AS a FROM stock_items WHERE id=?",
        {item_id});
  }

  // "<code> <amount>" of each line, joined by "; ".
  std::string lines_text(const std::vector<core::JournalLine>& lines) {
    std::string out;
    for (const core::JournalLine& line : lines) {
      if (!out.empty()) out += "; ";
      out += rows_text("SELECT code AS a FROM accounts WHERE id=?", {line.account_id}) + " " +
             std::to_string(line.amount);
    }
    return out;
  }
};

TEST_F(StockCostingTest, TheReplayRebuildsTheFiguresInRecordingOrder) {
  struct Case {
    const char* name;
    core::Amount stored_cost;
    std::vector<Step> steps;
    std::string after;  // quantity cost cost_known
  };
  const std::vector<Case> cases = {
      {"bought, sold, bought dearer",
       0,
       {{StockMoveKind::Purchase, 10, 100},
        {StockMoveKind::Sale, 4, 100},
        {StockMoveKind::Purchase, 6, 130}},
       "12.0 115 1"},
      {"a purchase that leaves the item below zero keeps the cost",
       100,
       {{StockMoveKind::Sale, 5, 100}, {StockMoveKind::Purchase, 3, 80}},
       "-2.0 100 1"},
      // Recorded after the purchase, so replayed after it, for all its date.
      {"a sale dated before the purchase",
       0,
       {{StockMoveKind::Purchase, 10, 100, "2024-03-05"},
        {StockMoveKind::Sale, 10, 100, "2024-03-01"},
        {StockMoveKind::Purchase, 10, 200, "2024-03-06"}},
       "10.0 200 1"},
      {"a revaluation to nothing",
       100,
       {{StockMoveKind::Purchase, 2, 100}, {StockMoveKind::Revalue, 0, 0}},
       "2.0 0 1"},
      {"no movements at all", 70, {}, "0.0 70 0"},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string id = item("Item " + std::to_string(++n));
    exec("UPDATE stock_items SET cost=" + std::to_string(c.stored_cost) + " WHERE id='" + id + "'");
    record_steps(id, c.steps);
    // Figures some sync left wrong; the replay must not read them.
    exec("UPDATE stock_items SET quantity=999,cost=" + std::to_string(c.stored_cost) +
         ",cost_known=0 WHERE id='" + id + "'");
    if (c.steps.empty()) exec("UPDATE stock_items SET quantity=0 WHERE id='" + id + "'");
    ASSERT_TRUE(in_write([&](BooksContext& inner) { return recompute_item_cost(inner, id); }));
    EXPECT_EQ(figures(id), c.after) << c.name;
  }
}

// What an earlier replay of only some of the movements stored is no starting
// point: the replay reaches the figures the recorder kept as it went.
TEST_F(StockCostingTest, TheReplayDoesNotCarryACostAnEarlierReplayStored) {
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::string after;  // quantity cost cost_known
  };
  const std::vector<Case> cases = {
      {"goods left first and what came in never lifted the stock above zero",
       {{StockMoveKind::Discard, 3, 0}, {StockMoveKind::Purchase, 2, 18'000}},
       "-1.0 0 1"},
      {"goods left first at the item's cost, then came in above zero",
       {{StockMoveKind::Sale, 2, 0}, {StockMoveKind::Purchase, 5, 80}},
       "3.0 80 1"},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string id = item("Flour " + std::to_string(++n));
    record_steps(id, c.steps);
    EXPECT_EQ(figures(id), c.after) << c.name << ": as recorded";
    exec("UPDATE stock_items SET cost=18000 WHERE id='" + id + "'");
    ASSERT_TRUE(in_write([&](BooksContext& inner) { return recompute_item_cost(inner, id); }));
    EXPECT_EQ(figures(id), c.after) << c.name << ": as replayed";
  }
}

TEST_F(StockCostingTest, TheReplayLeavesOutTransfersAndMovementsSyncUndid) {
  const std::string id = item("Soap");
  exec("UPDATE stock_items SET cost=40,cost_known=1 WHERE id='" + id + "'");
  const std::vector<std::string> moves = record_steps(id, {{StockMoveKind::Purchase, 3, 50}});
  // The purchase's claim was lost on sync; only a transfer pair is left.
  exec(
      "INSERT INTO claim_losses(claim_id,reason,created_at) SELECT claim_id,'stale',created_at "
      "FROM stock_moves WHERE id='" +
      moves[0] + "'");
  exec(
      "INSERT INTO stock_moves(location_id,id,seq,item_id,date,kind,quantity,unit_cost,balance,"
      "created_at) SELECT location_id,'t1',100,item_id,date,'transfer_out',1,50,0,created_at "
      "FROM stock_moves WHERE id='" +
      moves[0] + "'");
  ASSERT_TRUE(in_write([&](BooksContext& inner) { return recompute_item_cost(inner, id); }));
  EXPECT_EQ(figures(id), "0.0 50 1");
  // A missing item is no error and writes nothing.
  EXPECT_TRUE(in_write([&](BooksContext& inner) { return recompute_item_cost(inner, "none"); }));
}

TEST_F(StockCostingTest, TheTrueUpShareFollowsTheUnitsOfTheSaleBelowZero) {
  const std::string id = item("Sugar");
  // 2 on hand at 100, 5 sold (3 below zero), then 10 bought at 130: the 3
  // short units were trued up by 3 × 30 = 90.
  const std::vector<std::string> ids = record_steps(id, {{StockMoveKind::Purchase, 2, 100},
                                                         {StockMoveKind::Sale, 5, 100},
                                                         {StockMoveKind::Purchase, 10, 130}});
  const StockMove sale = *get_stock_move(books(), ids[1]);
  struct Case {
    double handled;
    double now;
    core::Amount share;
  };
  for (const Case& c : std::vector<Case>{{0, 2, 36}, {2, 3, 54}, {0, 5, 90}, {4, 5, 18}}) {
    const auto share = sale_true_up_share(books(), sale, c.handled, c.now);
    ASSERT_TRUE(share) << share.error().message;
    EXPECT_EQ(*share, c.share) << c.handled << " + " << c.now;
  }
  // A sale that never went below zero has nothing to share.
  const StockMove first_purchase = *get_stock_move(books(), ids[0]);
  EXPECT_EQ(*sale_true_up_share(books(), first_purchase, 0, 2), 0);
}

TEST_F(StockCostingTest, ARestockedTrueUpGoesToTheGoodsOnHandElseToAdjustments) {
  // The invoice a revaluation names belongs to sales, which these books lack.
  exec("PRAGMA foreign_keys=OFF");
  const std::string empty = item("Empty shelf");
  std::vector<core::JournalLine> lines;
  ASSERT_TRUE(in_write([&](BooksContext& inner) {
    return restock_true_up(inner, empty, 36, "2024-03-09", "Credit note CN-1", "inv", lines);
  }));
  EXPECT_EQ(lines_text(lines), "5000 -36; 5100 36");
  EXPECT_EQ(count("SELECT COUNT(*) FROM stock_moves WHERE kind='revalue'"), 0);

  // 4 on hand at 100 take 36 more: the average becomes 109 (436 / 4), the
  // revaluation absorbs 36 and adjustments get nothing.
  const std::string stocked = item("Full shelf");
  record_steps(stocked, {{StockMoveKind::Purchase, 4, 100}});
  lines.clear();
  const core::Status restocked = in_write([&](BooksContext& inner) {
    return restock_true_up(inner, stocked, 36, "2024-03-09", "Credit note CN-1", "inv", lines);
  });
  ASSERT_TRUE(restocked) << restocked.error().message;
  EXPECT_EQ(lines_text(lines), "1300 36; 5000 -36");
  EXPECT_EQ(figures(stocked), "4.0 109 1");
  // 3 on hand take 10: 310 / 3 rounds to 103, worth 309; the cent left over
  // goes to adjustments.
  const std::string odd = item("Odd shelf");
  record_steps(odd, {{StockMoveKind::Purchase, 3, 100}});
  lines.clear();
  ASSERT_TRUE(in_write([&](BooksContext& inner) {
    return restock_true_up(inner, odd, 10, "2024-03-09", "note", "inv", lines);
  }));
  EXPECT_EQ(lines_text(lines), "1300 9; 5000 -9; 5000 -1; 5100 1");
  EXPECT_EQ(count("SELECT COUNT(*) FROM entries WHERE memo LIKE 'Stock: % shelf%' AND "
                  "source_ref='inv'"),
            0);
}

TEST_F(StockCostingTest, AMergedEntryNetsPerAccountAndDimsAndPostsNothingWhenItCancels) {
  const std::string inventory = account("1300");
  const std::string adjustments = account("5100");
  const std::string cost_of_sales = account("5000");
  const std::vector<core::JournalLine> cancelling = {
      {inventory, 50, "Item a", std::nullopt, {}},
      {adjustments, -50, "Item a", std::nullopt, {}},
      {adjustments, 50, "Item b", std::nullopt, {}},
      {inventory, -50, "Item b", std::nullopt, {}},
  };
  const std::vector<core::JournalLine> netting = {
      {inventory, 50, "Item a", std::nullopt, {}},
      {cost_of_sales, -30, "Item a", std::nullopt, {}},
      {adjustments, -20, "Item a", std::nullopt, {}},
      {inventory, 10, "Item b", std::nullopt, {}},
      {cost_of_sales, -10, "Item b", std::nullopt, {}},
  };
  const auto post = [&](const std::vector<core::JournalLine>& lines) {
    return in_write([&](BooksContext& inner) {
      return post_merged_stock_entry(inner, "2024-03-09", "Credit note CN-1", "inv-1", lines,
                                     core::EntrySource::Invoice);
    });
  };
  ASSERT_TRUE(post(cancelling));
  EXPECT_EQ(count("SELECT COUNT(*) FROM entries"), 0);
  ASSERT_TRUE(post(netting));
  EXPECT_EQ(rows_text("SELECT a.code||' '||l.amount||' '||l.memo AS a FROM entry_lines l JOIN "
                      "accounts a ON a.id=l.account_id JOIN entries e ON e.id=l.entry_id WHERE "
                      "e.source='invoice' AND e.source_ref='inv-1' AND e.memo='Credit note CN-1' "
                      "ORDER BY l.line_no"),
            rows_text("SELECT group_concat(x,'; ') AS a FROM (SELECT code||' '||CASE code WHEN "
                      "'1300' THEN 60 WHEN '5000' THEN -40 ELSE -20 END||' Item inv-1' AS x FROM "
                      "accounts WHERE code IN ('1300','5000','5100') ORDER BY id)"));
}

}  // namespace
}  // namespace tavoro::db
