// Reversing an entry that moved goods: the opposite movements at the items'
// cost now, the revaluation to the cost they would carry without the entry,
// and the valuation entry that makes up the difference with the plain reversal.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "db/base/write_transaction.hpp"
#include "db/books/journal/entry_writer.hpp"
#include "db/books/journal/journal_entry.hpp"
#include "db/stock/stock.hpp"
#include "db/stock/testing/stock_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;

class EntryStockReversalTest : public test_support::StockTest {
 public:
  Json buy(const std::string& item_id, double quantity, std::int64_t unit_cost) {
    return ok("recordStockMove", {Json{{"itemId", item_id},
                                       {"date", "2024-03-01"},
                                       {"kind", "purchase"},
                                       {"quantity", quantity},
                                       {"unitCost", unit_cost},
                                       {"supplier", "Unga Ltd"}}});
  }

  // Posts the plain reversal of the entry dated 2024-03-10 and reverses its
  // stock, as every caller does, in one write.
  core::Status reverse(const std::string& entry_id) {
    return write_transaction(books(), [&](BooksContext& inner) -> core::Status {
      const JournalEntry entry = TAVORO_TRY(get_entry(inner, entry_id));
      EntryDraft draft = TAVORO_TRY(core::reversal_entry(entry, "2024-03-10", std::nullopt));
      const JournalEntry reversal = TAVORO_TRY(post_entry_with_approval(inner, std::move(draft)));
      return reverse_entry_stock_moves(inner, entry, reversal);
    });
  }

  std::string figures(const std::string& item_id) {
    return rows_text("SELECT printf('%s %d',quantity,cost) AS a FROM stock_items WHERE id=?",
                     {item_id});
  }

  // "<kind> <quantity> <unit cost>" of the movements recorded on 2024-03-10.
  std::string reversal_moves() {
    return rows_text(
        "SELECT printf('%s %s %d %s',kind,quantity,unit_cost,COALESCE(etims_state,'-')) AS a "
        "FROM stock_moves WHERE date='2024-03-10' ORDER BY seq");
  }

  std::string valuation(const std::string& entry_id) {
    const std::string id = rows_text(
        "SELECT id AS a FROM entries WHERE memo='Stock reversal valuation' AND source_ref=?",
        {entry_id});
    return id.empty() ? "none" : entry_lines(Json(id));
  }

  // The inventory account against what the items are worth.
  void expect_books_hold_the_stock() {
    EXPECT_EQ(rows_text("SELECT COALESCE(SUM(l.amount),0) AS a FROM entry_lines l JOIN accounts "
                        "a ON a.id=l.account_id WHERE a.code='1300'"),
              rows_text("SELECT SUM(CAST(round(quantity*1000)*cost AS INTEGER)/1000) AS a FROM "
                        "stock_items"));
    EXPECT_EQ(rows_text("SELECT SUM(amount) AS a FROM entry_lines"), "0");
  }
};

TEST_F(EntryStockReversalTest, APurchaseGoesBackOutAtTheCostNow) {
  // Nothing else happened: the opposite movement undoes it exactly.
  const std::string alone = item("Alone");
  const Json first = buy(alone, 10, 100);
  ASSERT_TRUE(reverse(first["entryId"]));
  EXPECT_EQ(reversal_moves(), "adjust_out 10.0 100 -");
  EXPECT_EQ(figures(alone), "0.0 100");
  EXPECT_EQ(valuation(first["entryId"]), "none");
  const std::string seq =
      rows_text("SELECT seq AS a FROM entries WHERE id=?", {first["entryId"].get<std::string>()});
  EXPECT_EQ(rows_text("SELECT note AS a FROM stock_moves WHERE date='2024-03-10'"),
            "Reverse stock entry " + seq);

  // Bought again at 200 since (20 at 150): the goods leave at the average and
  // what stays is revalued to 200, the cost it has without the first purchase.
  exec("DELETE FROM audit_log");
  const std::string twice = item("Twice");
  const Json cheap = buy(twice, 10, 100);
  buy(twice, 10, 200);
  ASSERT_TRUE(reverse(cheap["entryId"]));
  EXPECT_EQ(reversal_moves(), "adjust_out 10.0 100 -; adjust_out 10.0 100 -; revalue 0.0 200 -");
  EXPECT_EQ(figures(twice), "10.0 200");
  EXPECT_EQ(valuation(cheap["entryId"]), "none");
  expect_books_hold_the_stock();
}

TEST_F(EntryStockReversalTest, AnItemNoLongerTrackedMovesNothingAndAdjustmentsTakeTheReversal) {
  const std::string soap = item("Soap");
  const Json bought = buy(soap, 5, 100);
  exec("UPDATE stock_items SET track_quantity=0 WHERE id='" + soap + "'");
  ASSERT_TRUE(reverse(bought["entryId"]));
  EXPECT_EQ(reversal_moves(), "");
  EXPECT_EQ(valuation(bought["entryId"]), "1300 500; 5100 -500");
  EXPECT_EQ(rows_text("SELECT json_extract(detail,'$.itemId') AS a FROM audit_log WHERE "
                      "action='stock.reverse_untracked'"),
            soap);
}

TEST_F(EntryStockReversalTest, AReportedSaleComesBackToBeReportedAgain) {
  const std::string rice = item("Rice");
  buy(rice, 5, 100);
  std::string sale_id;
  ASSERT_TRUE(write_transaction(books(), [&](BooksContext& inner) -> core::Status {
    const StockItem stock_item = TAVORO_TRY(get_stock_item(inner, rice));
    NewStockMove sale;
    sale.kind = StockMoveKind::Sale;
    sale.date = "2024-03-02";
    sale.quantity = 2;
    sale.unit_cost = 100;
    sale.etims = true;
    sale_id = TAVORO_TRY(record_stock_move(inner, stock_item, sale, std::nullopt));
    return {};
  }));
  exec("UPDATE stock_moves SET etims_state='sent' WHERE id='" + sale_id + "'");
  const std::string entry =
      rows_text("SELECT entry_id AS a FROM stock_moves WHERE id=?", {sale_id});
  ASSERT_TRUE(reverse(entry));
  EXPECT_EQ(reversal_moves(), "adjust_in 2.0 100 pending");
  EXPECT_EQ(figures(rice), "5.0 100");
  expect_books_hold_the_stock();
}

TEST_F(EntryStockReversalTest, AReversedMovementUndoesItsOwnBatchSplit) {
  // Goods going out would otherwise be taken first expiry first, and goods
  // coming back would fall into no batch at all.
  const std::string milk = item("Milk", {{"trackBatches", true}});
  const auto record = [&](std::string_view kind, double quantity, Json batch) {
    Json input = {{"itemId", milk},       {"date", "2024-03-05"}, {"kind", kind},
                  {"quantity", quantity}, {"unitCost", 100},      {"supplier", "Unga Ltd"}};
    if (kind == "discard") {
      input.erase("unitCost");
      input.erase("supplier");
    }
    input.update(batch);
    return ok("recordStockMove", {input});
  };
  const auto batches = [&] {
    return rows_text("SELECT b.batch_no || ' ' || printf('%g'," + batch_quantity_expression() +
                     ") AS a FROM stock_batches b ORDER BY b.batch_no");
  };
  const Json late = record("purchase", 10, {{"batchNo", "LATE"}, {"expiryDate", "2025-06-30"}});
  record("purchase", 5, {{"batchNo", "EARLY"}, {"expiryDate", "2024-12-31"}});
  record("purchase", 3, {{"batchNo", "MID"}, {"expiryDate", "2025-01-31"}});

  ASSERT_TRUE(reverse(late["entryId"]));
  EXPECT_EQ(batches(), "EARLY 5; LATE 0; MID 3");

  // Six thrown away: five of the first to expire and one of the next; its
  // reversal puts each back where it came from.
  const Json thrown = record("discard", 6, Json::object());
  EXPECT_EQ(batches(), "EARLY 0; LATE 0; MID 2");
  ASSERT_TRUE(reverse(thrown["entryId"]));
  EXPECT_EQ(batches(), "EARLY 5; LATE 0; MID 3");
  EXPECT_EQ(rows_text("SELECT DISTINCT bm.note AS a FROM stock_batch_moves bm JOIN stock_moves m "
                      "ON m.id=bm.move_id WHERE m.date='2024-03-10'"),
            "Reversal");
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_log WHERE action='stock.batch_unassigned'"), 0);
  EXPECT_EQ(figures(milk), "8.0 100");
  expect_books_hold_the_stock();
}

TEST_F(EntryStockReversalTest, EntriesWithoutMovementsDependOnTheirSource) {
  struct Case {
    core::EntrySource source;
    std::string outcome;
  };
  for (const Case& c : {Case{core::EntrySource::Manual, "reversed"},
                        Case{core::EntrySource::Stock,
                             "This entry belongs to stock. Correct it from the stock item"}}) {
    EntryDraft draft;
    draft.date = "2024-03-01";
    draft.memo = "By hand";
    draft.source = c.source;
    draft.lines = {{account("1300"), 100, std::nullopt, std::nullopt, {}},
                   {account("3900"), -100, std::nullopt, std::nullopt, {}}};
    const auto posted = post_entry(books(), draft);
    ASSERT_TRUE(posted) << posted.error().message;
    const core::Status done = reverse(posted->meta.id);
    EXPECT_EQ(done ? "reversed" : done.error().message, c.outcome);
  }
  // The refused one left no reversal behind.
  EXPECT_EQ(count("SELECT COUNT(*) FROM entries WHERE reverses_id IS NOT NULL"), 1);
}

}  // namespace
}  // namespace tavoro::db
