// Saving an item: the checks and their messages, names and codes kept in one
// form, the reference that makes a save repeatable, opening stock, tracking
// switched off and the stock account changed; and the item list's search.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/stable_id.hpp"
#include "db/stock/testing/stock_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;

class SaveStockItemTest : public test_support::StockTest {
 public:
  // The refusal comes back as one text, code and message together, so the cases below compare the
  // whole of it.
  std::string save_refusal(Json input) { return refusal("saveStockItem", {std::move(input)}); }
};

TEST_F(SaveStockItemTest, EachCheckRefusesWithItsMessageAndWritesNothing) {
  // Gives the cases a name and a PLU to clash with. The PLU is kept as "12AB", which is how the
  // refusal spells it.
  const std::string sugar = item("sugar", Json{{"plu", "12ab"}, {"cost", 100}});
  item("Tea leaves", Json{{"trackQuantity", false}});
  // Archived by SQL, since the case needs only the account's state.
  exec("UPDATE accounts SET archived=1 WHERE code='1310'");
  const std::string archived_account = account("1310");
  struct Case {
    const char* name;
    Json input;
    std::string refusal;
  };
  // Each input breaks one rule, so the expected message does not depend on the order of the
  // checks. Lengths and quantities sit one past their limit: 201 bytes of name, 17 characters of
  // PLU and 1,000,000,001 in stock.
  const std::vector<Case> cases = {
      {"a blank name", {{"name", "   "}}, "INVALID_INPUT: Give the item a name"},
      {"a name over 200 bytes",
       {{"name", std::string(201, 'n')}},
       "INVALID_INPUT: This text is too long. Shorten it and try again."},
      {"no name at all",
       {{"unit", "KG"}},
       "INVALID_INPUT: Check the fields, kind and valid dates. Amounts must be whole minor units "
       "greater than zero where required."},
      {"an unknown member",
       {{"name", "Salt"}, {"colour", "white"}},
       "INVALID_INPUT: Check the fields, kind and valid dates. Amounts must be whole minor units "
       "greater than zero where required."},
      {"the same name in other letters",
       {{"name", "Sugar "}},
       "INVALID_INPUT: You already have an item with that name in stock"},
      {"a unit of six letters",
       {{"name", "Salt"}, {"unit", "KGRAMS"}},
       "INVALID_INPUT: Choose how the item is counted"},
      {"a unit that is not ASCII",
       {{"name", "Salt"}, {"unit", "ÄB"}},
       "INVALID_INPUT: Choose how the item is counted"},
      {"an unknown account",
       {{"name", "Salt"}, {"stockAccountId", "acc-none"}},
       "INVALID_INPUT: Account not found"},
      {"an archived account",
       {{"name", "Salt"}, {"cogsAccountId", archived_account}},
       "INVALID_INPUT: This account is archived"},
      {"a negative price",
       {{"name", "Salt"}, {"price", -1}},
       "INVALID_INPUT: Enter a price and cost of zero or more"},
      {"a negative cost",
       {{"name", "Salt"}, {"cost", -1}},
       "INVALID_INPUT: Enter a price and cost of zero or more"},
      {"a reorder level beyond the limit",
       {{"name", "Salt"}, {"reorderLevel", 1'000'000'001}},
       "INVALID_INPUT: Enter a quantity from zero to 1,000,000,000"},
      {"a negative reorder level",
       {{"name", "Salt"}, {"reorderLevel", -1}},
       "INVALID_INPUT: Enter a quantity from zero to 1,000,000,000"},
      {"another cost on a saved item",
       {{"id", sugar}, {"name", "sugar"}, {"cost", 120}},
       "INVALID_INPUT: Use Change cost to record a revaluation"},
      {"batches without quantities",
       {{"name", "Salt"}, {"trackQuantity", false}, {"trackBatches", true}},
       "INVALID_INPUT: Batch tracking needs the item's quantity tracked"},
      {"a PLU of 17 characters",
       {{"name", "Salt"}, {"plu", std::string(17, '1')}},
       "INVALID_INPUT: A PLU is 1 to 16 letters or digits"},
      {"a PLU another item holds",
       {{"name", "Salt"}, {"plu", " 12AB"}},
       "INVALID_INPUT: sugar already uses PLU 12AB"},
      {"an unknown item",
       {{"id", "item-none"}, {"name", "Salt"}},
       "INVALID_INPUT: Stock item not found"},
      {"a malformed reference",
       {{"name", "Salt"}, {"externalRef", "a b"}},
       "INVALID_INPUT: externalRef is 1 to 100 letters, digits or - _ . / : #"},
      {"opening stock beyond the limit",
       {{"name", "Salt"}, {"openingQuantity", 1'000'000'001}},
       "INVALID_INPUT: Enter a quantity from zero to 1,000,000,000"},
      {"opening stock in transit",
       {{"name", "Salt"}, {"locationId", "stock-in-transit"}},
       "INVALID_INPUT: Use a transfer to move goods in transit"},
  };
  // Taken after the setup and compared after the last case. Opening stock beyond the limit is
  // refused only once the item's row is inserted, so this also shows that the transaction takes
  // the row back.
  const std::string before = written();
  for (const Case& c : cases) EXPECT_EQ(save_refusal(c.input), c.refusal) << c.name;
  EXPECT_EQ(written(), before);
}

TEST_F(SaveStockItemTest, NamesUnitsAndCodesAreKeptInOneForm) {
  // Each text has blanks around it or is nothing but blanks, to show that trimming comes before
  // upper-casing and before the test for none.
  const Json saved = ok("saveStockItem", {Json{{"name", "  Sugar  "},
                                               {"unit", " kg "},
                                               {"plu", " 12ab "},
                                               {"sku", "  "},
                                               {"reorderLevel", 2.0004}}});
  EXPECT_EQ(saved["name"], "Sugar");
  EXPECT_EQ(saved["key"], "sugar");
  EXPECT_EQ(saved["unit"], "KG");
  EXPECT_EQ(saved["plu"], "12AB");
  EXPECT_EQ(saved["sku"], nullptr);
  EXPECT_EQ(saved["reorderLevel"], 2.0004);
  EXPECT_EQ(saved["trackQuantity"], true);
  // No class was sent, so this one comes from the lookup by the item's key.
  EXPECT_EQ(saved["taxClass"], "non_vat");
  EXPECT_EQ(saved["foreign"], false);
  const std::string id = saved["id"];
  // Its own name in other letters, a blank unit and an absent PLU keep what it
  // has; a null PLU clears it; the same cost again is accepted.
  const Json renamed =
      ok("saveStockItem", {Json{{"id", id}, {"name", "SUGAR"}, {"unit", " "}, {"cost", 0}}});
  EXPECT_EQ(renamed["key"], "sugar");
  EXPECT_EQ(renamed["unit"], "KG");
  EXPECT_EQ(renamed["plu"], "12AB");
  // The key is present with a null value. Leaving the key out, as the rename above does, would
  // keep the PLU.
  EXPECT_EQ(ok("saveStockItem", {Json{{"id", id}, {"name", "Sugar"}, {"plu", nullptr}}})["plu"],
            nullptr);
  // One row for each of the three saves: the creation, the rename and the cleared PLU.
  EXPECT_EQ(rows_text("SELECT action AS a FROM audit_log WHERE action='stock.item'"),
            "stock.item; stock.item; stock.item");
}

TEST_F(SaveStockItemTest, TheSameReferenceAnswersTheFirstItem) {
  const Json first = ok("saveStockItem", {Json{{"name", "Salt"}, {"externalRef", " A-1 "}}});
  // The reference matches the first one once its blanks are trimmed. The new name must not be
  // applied.
  const Json again = ok("saveStockItem", {Json{{"name", "Rock salt"}, {"externalRef", "A-1"}}});
  // Compares the whole reply, so any field touched by the second save would show.
  EXPECT_EQ(again, first);
  EXPECT_EQ(count("SELECT COUNT(*) FROM stock_items"), 1);
  // The repeat returns before write_item, so it leaves no audit row of its own.
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_log WHERE action='stock.item'"), 1);
  EXPECT_EQ(rows_text("SELECT external_ref AS a FROM stock_items"), "A-1");
  EXPECT_EQ(ok("stockItems", {})[0]["id"], first["id"]);
  // Every device derives the same id from the reference.
  EXPECT_EQ(first["id"], core::stable_id("externalRef|item|A-1"));
}

TEST_F(SaveStockItemTest, OpeningStockIsAMovementWithItsEntry) {
  // Archived and batch-tracked are sent together with opening stock on purpose. Set before the
  // movement, either flag would get in its way.
  const Json saved = ok("saveStockItem", {Json{{"name", "Rice"},
                                               {"openingQuantity", 10},
                                               {"cost", 150},
                                               {"archived", true},
                                               {"trackBatches", true},
                                               {"date", "2024-02-01"}}});
  EXPECT_EQ(saved["quantity"], 10.0);
  EXPECT_EQ(saved["cost"], 150);
  EXPECT_EQ(saved["value"], 1500);
  EXPECT_EQ(saved["costKnown"], true);
  EXPECT_EQ(saved["archived"], true);
  EXPECT_EQ(saved["lastMoveDate"], "2024-02-01");
  const Json moves = ok("stockMoves", {});
  // Exactly one movement, so the opening stock was not split into batches. An assertion that stops
  // the test, because the lines below index the first element.
  ASSERT_EQ(moves.size(), 1U);
  EXPECT_EQ(moves[0]["kind"], "adjust_in");
  EXPECT_EQ(moves[0]["note"], "Opening stock");
  // 10 at a cost of 150 is 1500 on the inventory account, balanced by -1500 on the opening
  // balances account.
  EXPECT_EQ(entry_lines(moves[0]["entryId"]), "1300 1500; 3900 -1500");
  // The item was archived only after its opening stock went in, so no
  // correction of an archived item was recorded.
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_log WHERE action='stock.archived_correction'"), 0);
  // An untracked item takes no opening stock.
  ok("saveStockItem",
     {Json{{"name", "Delivery"}, {"trackQuantity", false}, {"openingQuantity", 5}}});
  // Still the one movement for the rice: the 5 sent for the untracked item was ignored.
  EXPECT_EQ(ok("stockMoves", {}).size(), 1U);
}

TEST_F(SaveStockItemTest, SwitchingTrackingOffZeroesEveryLocation) {
  set_module("dimensions", true);
  // Two branches, so that one item can be held in one place and oversold in another.
  exec(
      "INSERT INTO dimensions(id,kind,code,name,archived,is_default) VALUES "
      "('a','branch','A','Nairobi',0,1),('b','branch','B','Mombasa',0,0)");
  const std::string id =
      item("Oil", Json{{"openingQuantity", 5}, {"cost", 100}, {"locationId", "a"}});
  // Discards 2 at "b", where nothing was put in, so that location stands at -2 while "a" holds 5.
  // The oversell has to be confirmed for this to be recorded.
  ok("recordStockMove", {Json{{"itemId", id},
                              {"date", "2024-03-01"},
                              {"kind", "discard"},
                              {"quantity", 2},
                              {"locationId", "b"},
                              {"confirmOversell", true}}});
  // Changes the tracking and the stock account in one save, which is where the order of steps in
  // write_item matters.
  const Json off = ok("saveStockItem", {Json{{"id", id},
                                             {"name", "Oil"},
                                             {"trackQuantity", false},
                                             {"stockAccountId", account("1310")},
                                             {"date", "2024-03-02"}}});
  EXPECT_EQ(off["quantity"], 0.0);
  // Both quantities are positive, with the kind giving the direction. "a" comes first because the
  // locations are read in id order.
  EXPECT_EQ(rows_text("SELECT kind||' '||location_id||' '||quantity AS a FROM stock_moves WHERE "
                      "note='Quantity tracking switched off' ORDER BY seq"),
            "adjust_out a 5.0; adjust_in b 2.0");
  // With the tracking gone nothing is held, so the account change moves no value.
  EXPECT_EQ(count("SELECT COUNT(*) FROM entries WHERE memo LIKE 'Stock account:%'"), 0);
}

TEST_F(SaveStockItemTest, ChangingTheStockAccountMovesTheValueHeld) {
  const std::string id = item("Beans", Json{{"openingQuantity", 10}, {"cost", 100}});
  // Tracking is not mentioned and stays on, so the 10 held at 100 still count and 1000 has to
  // move.
  ok("saveStockItem", {Json{{"id", id}, {"name", "Beans"}, {"stockAccountId", account("1310")}}});
  EXPECT_EQ(rows_text("SELECT e.memo AS a FROM entries e WHERE e.memo LIKE 'Stock account:%'"),
            "Stock account: Beans");
  // The inner query gives the entry's id, which works because exactly one entry carries this memo.
  EXPECT_EQ(entry_lines(rows_text("SELECT id AS a FROM entries WHERE memo LIKE 'Stock account:%'")),
            "1310 1000; 1300 -1000");
  // Nothing held: no entry.
  const std::string empty = item("Peas");
  // With nothing held the value is zero, so the account changes without an entry.
  ok("saveStockItem", {Json{{"id", empty}, {"name", "Peas"}, {"stockAccountId", account("1310")}}});
  EXPECT_EQ(count("SELECT COUNT(*) FROM entries WHERE memo LIKE 'Stock account:%'"), 1);
}

TEST_F(SaveStockItemTest, TheListSearchesNamesSkusAndWholePlus) {
  item("Cab");
  item("Flour", Json{{"sku", "XAB-1"}});
  item("Milk", Json{{"plu", "AB"}});
  item("Bread", Json{{"plu", "ABC"}});
  item("Old stock", Json{{"archived", true}});
  const auto names = [&](const Json& options) {
    std::string text;
    // Names are joined in reply order, so the comparisons below check the order as well as the
    // matches.
    for (const Json& one : ok("stockItems", {options}))
      text += one["name"].get<std::string>() + ",";
    return text;
  };
  // "Cab" matches by name, "Flour" by part of its SKU and "Milk" by its whole PLU, all without
  // regard to case. "Bread" has PLU "ABC", and the start of a PLU is not enough.
  EXPECT_EQ(names(Json{{"search", "ab"}}), "Cab,Flour,Milk,");
  // An empty search filters nothing out, but the archived item is still left off.
  EXPECT_EQ(names(Json{{"search", ""}}), "Bread,Cab,Flour,Milk,");
  // The archived option adds archived items to the list; it does not narrow the list to them.
  EXPECT_EQ(names(Json{{"archived", true}}), "Bread,Cab,Flour,Milk,Old stock,");
  EXPECT_EQ(names(nullptr), "Bread,Cab,Flour,Milk,");
  EXPECT_EQ(refusal("stockItems", {Json{{"search", std::string(201, 'a')}}}),
            "INVALID_INPUT: This text is too long. Shorten it and try again.");
  EXPECT_EQ(ok("stockTracked", {}), true);
}

TEST_F(SaveStockItemTest, TheListIsInNameOrderWithoutRegardToCase) {
  // Created out of order, so the order they were inserted in cannot pass for the sorted one.
  for (const char* name : {"banana", "Cherry", "_under", "Apple", "apricot", "Zebra", "Apple pie"})
    item(name);
  item("aardvark", Json{{"archived", true}});
  item("Aardwolf", Json{{"archived", true}});
  // Names equal but for case (as device sync can leave them) keep their order as bytes.
  exec("UPDATE stock_items SET name='APPLE' WHERE name='Apple pie'");
  std::string names;
  for (const Json& one : ok("stockItems", {Json{{"archived", true}}}))
    names += one["name"].get<std::string>() + ",";
  // The underscore comes before the letters, as it does when names are compared in lower case: its
  // byte 95 is below "a" at 97 but above "Z" at 90. "APPLE" precedes "Apple" because "P" is the
  // lower byte. Archived items follow all the others, so "aardvark" stands after "Zebra".
  EXPECT_EQ(names, "_under,APPLE,Apple,apricot,banana,Cherry,Zebra,aardvark,Aardwolf,");
}

}  // namespace
}  // namespace tavoro::db
