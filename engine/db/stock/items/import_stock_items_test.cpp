// Importing items from a file's rows: every row checked before anything is
// written, known names skipped, all opening stock valued in one entry whose id
// the opening movements carry.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "db/stock/testing/stock_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;

class ImportStockItemsTest : public test_support::StockTest {
 public:
  // The date is fixed and no location is given, so the tests vary only the rows.
  static Json import(Json rows) { return {{"date", "2024-03-01"}, {"items", std::move(rows)}}; }

  std::string items_text() {
    // The %g format drops trailing zeros, so a quantity of 10 reads "10" and 4.5 stays "4.5".
    return rows_text(
        "SELECT name || ' ' || unit || ' ' || printf('%g',quantity) || ' ' || cost || ' ' || "
        "cost_known || ' ' || origin AS a FROM stock_items ORDER BY name");
  }
};

// Four rows cover stock with value, stock at zero cost, a fractional quantity and an item without
// stock.
TEST_F(ImportStockItemsTest, OpeningStockIsValuedInOneEntryThatItsMovementsCarry) {
  const Json result =
      ok("importStockItems",
         {import({{{"name", "Flour"}, {"openingQuantity", 10}, {"cost", 150}},
                  {{"name", "Salt"}, {"openingQuantity", 2}, {"cost", 0}},
                  {{"name", "Rice"}, {"openingQuantity", 4.5}, {"cost", 20}, {"unit", " kg "}},
                  // The array form, without stock.
                  {nullptr, "Oil", "OIL-1", nullptr, 300, 450, "standard", nullptr, nullptr}})});
  EXPECT_EQ(result["created"], 4);
  EXPECT_EQ(result["skipped"], Json::array());
  // 10 x 150 + 2 x 0 + 4.5 x 20 = 1500 + 0 + 90 = 1590. Oil has a cost of 300 but no stock, so it
  // adds nothing.
  EXPECT_EQ(result["value"], 1'590);
  ASSERT_TRUE(result["entryId"].is_string());
  // A pair of lines per valued item, not one pair for the total; Salt has none.
  EXPECT_EQ(entry_lines(result["entryId"]), "1300 1500; 3900 -1500; 1300 90; 3900 -90");
  EXPECT_EQ(
      rows_text("SELECT memo AS a FROM entries WHERE id=?", {result["entryId"].get<std::string>()}),
      "Opening stock: 4 items");
  // Three, not two: Salt's stock is worth nothing, yet its movement carries the entry's id as
  // well.
  EXPECT_EQ(rows_text("SELECT COUNT(*) AS a FROM stock_moves WHERE kind='adjust_in' AND "
                      "entry_id=? AND note='Opening stock'",
                      {result["entryId"].get<std::string>()}),
            "3");
  EXPECT_EQ(items_text(),
            "Flour U 10 150 1 import; Oil U 0 300 1 import; Rice KG 4.5 20 1 import; "
            "Salt U 2 0 1 import");
  EXPECT_EQ(rows_text("SELECT json_extract(detail,'$.created') AS a FROM audit_log WHERE "
                      "action='stock.import'"),
            "4");
}

TEST_F(ImportStockItemsTest, KnownNamesAreSkippedUnchecked) {
  const std::string old = item("Tea");
  // Saved as archived, to show that an archived item still counts as known.
  ok("saveStockItem", {{{"id", old}, {"name", "Tea"}, {"archived", true}}});
  // The unit and the negative cost would each be refused in a new item's row. Here they stand in
  // rows that are skipped, two of them because of the first row in the same list.
  const Json rows = {{{"name", "Sugar"}},
                     {{"name", " sugar "}, {"unit", "TOO-LONG"}},
                     {{"name", "SUGAR"}},
                     {{"name", "tea"}, {"cost", -5}}};
  const Json first = ok("importStockItems", {import(rows)});
  EXPECT_EQ(first["created"], 1);
  // Trimmed but in the case each row used, and in row order.
  EXPECT_EQ(first["skipped"], Json({"sugar", "SUGAR", "tea"}));
  EXPECT_EQ(first["entryId"], nullptr);
  // The second run finds Sugar in the book, so nothing is left to create; the import still
  // succeeds, with 0.
  const Json again = ok("importStockItems", {import(rows)});
  EXPECT_EQ(again["created"], 0);
  EXPECT_EQ(again["skipped"], Json({"Sugar", "sugar", "SUGAR", "tea"}));
  EXPECT_EQ(rows_text("SELECT COUNT(*) AS a FROM entries"), "0");
}

TEST_F(ImportStockItemsTest, RowsWithoutValueRecordMovementsWithoutAnEntry) {
  // Pegs has stock but no cost, so its value is 0. Rope is untracked, which is why its negative
  // quantity is neither refused nor recorded.
  const Json result =
      ok("importStockItems",
         {import({{{"name", "Pegs"}, {"openingQuantity", 3}},
                  {{"name", "Rope"}, {"openingQuantity", -1}, {"trackQuantity", false}}})});
  EXPECT_EQ(result["entryId"], nullptr);
  EXPECT_EQ(result["value"], 0);
  // The one movement belongs to Pegs.
  EXPECT_EQ(rows_text("SELECT COUNT(*) AS a FROM stock_moves WHERE entry_id IS NULL"), "1");
  EXPECT_EQ(items_text(), "Pegs U 3 0 0 import; Rope U 0 0 0 import");
}

TEST_F(ImportStockItemsTest, TheFirstBadRowStopsTheImportAndNamesItsRow) {
  // Stored so that "known" in the first case is skipped, while still counting towards the row
  // number.
  item("Known");
  struct Case {
    const char* name;
    Json rows;
    std::string refusal;
  };
  // An empty refusal text means only the error's code is compared, for a message the test does not
  // pin down. The 201-byte name has spaces around it, to show that the limit applies after
  // trimming.
  const std::vector<Case> cases = {
      {"counted by position, skipped rows included",
       {{{"name", "A"}}, {{"name", "known"}}, {{"name", "B"}, {"unit", "K G"}}},
       "INVALID_INPUT: Row 3: a unit is up to 5 letters or digits, like U, KG or BOX"},
      {"named by its own row number",
       {{{"row", 41}, {"name", "A"}, {"price", -1}}},
       "INVALID_INPUT: Row 41: enter a price and cost of zero or more"},
      {"a blank name",
       {{{"name", "A"}}, {{"name", "   "}}},
       "INVALID_INPUT: Row 2: give the item a name of up to 200 characters"},
      {"a name of 201 bytes",
       {{{"name", " " + std::string(201, 'n') + " "}}},
       "INVALID_INPUT: Row 1: give the item a name of up to 200 characters"},
      {"a negative opening quantity",
       {{{"name", "A"}, {"openingQuantity", -1}}},
       "INVALID_INPUT: Row 1: enter a quantity from zero to 1,000,000,000"},
      {"a long SKU",
       {{{"name", "A"}, {"sku", std::string(65, 's')}}},
       "INVALID_INPUT: This text is too long. Shorten it and try again."},
      {"no rows", Json::array(), "INVALID_INPUT: Import between 1 and 20,000 items at a time"},
      {"an unknown member", {{{"name", "A"}, {"colour", "red"}}}, ""},
  };
  // Taken after the item above is saved. Comparing it after each case shows that a refusal leaves
  // nothing behind, even where good rows came before the bad one.
  const std::string before = written();
  for (const Case& c : cases) {
    const std::string refused = refusal("importStockItems", {import(c.rows)});
    if (c.refusal.empty()) {
      // 14 is the length of "INVALID_INPUT:" with its colon.
      EXPECT_EQ(refused.substr(0, 14), "INVALID_INPUT:") << c.name;
    } else {
      EXPECT_EQ(refused, c.refusal) << c.name;
    }
    EXPECT_EQ(written(), before) << c.name;
  }
}

TEST_F(ImportStockItemsTest, MoreThanTwentyThousandRowsAreRefusedBeforeAnyIsRead) {
  Json rows = Json::array();
  // The first row has an empty name, which would be refused as row 1 if rows were checked before
  // the count.
  for (int i = 0; i < 20'001; ++i) rows.push_back({{"name", i == 0 ? std::string() : "Item"}});
  EXPECT_EQ(refusal("importStockItems", {import(rows)}),
            "INVALID_INPUT: Import between 1 and 20,000 items at a time");
  EXPECT_EQ(rows_text("SELECT COUNT(*) AS a FROM stock_items"), "0");
}

TEST_F(ImportStockItemsTest, EveryImportNeedsTheInventoryAndOpeningBalancesAccounts) {
  // Takes the role away from the opening balances account. The one row has no opening stock, so
  // the refusal shows that the accounts are needed regardless.
  exec("UPDATE accounts SET role=NULL WHERE code='3900'");
  EXPECT_EQ(refusal("importStockItems", {import({{{"name", "A"}}})}),
            "INVALID_INPUT: The required account is missing. Check your chart of accounts.");
  EXPECT_EQ(rows_text("SELECT COUNT(*) AS a FROM stock_items"), "0");
}

}  // namespace
}  // namespace tavoro::db
