// Stock by location over recorded movements: which rows show, the value shared
// out so an item's rows add up to its value, the filters after that, the CSV of
// the report, the quantity of one item at one location, and where movements go
// when the book has no location yet.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "db/stock/testing/stock_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;

// The whole refusal, code prefix included, since the tests compare it for equality. It answers a
// misread query as well as a call that leaves out the date.
const std::string kLocationQueryFields =
    "INVALID_INPUT: Check the fields, kind and valid dates. Amounts must be whole minor units "
    "greater than zero where required.";

class LocationStockTest : public test_support::StockTest {
 public:
  // Two live branches, an archived one and a department. The codes A, B and Z fix the order the
  // rows are expected in, the quotes in the name of "b" give the CSV test something to double, and
  // "sales" is there to prove that a dimension of another kind is not a location.
  void SetUp() override {
    StockTest::SetUp();
    set_module("locations", true);
    exec(
        "INSERT INTO dimensions(id,kind,code,name,archived,is_default) VALUES "
        "('a','branch','A','Shop',0,1),('b','branch','B','Store \"2\"',0,0),"
        "('old','branch','Z','Old yard',1,0),('sales','department','S','Sales',0,0)");
    bank = account("1020");
  }

  void buy(const std::string& item_id, std::string_view location, double quantity,
           std::int64_t cost, std::string_view date = "2024-03-02") {
    ok("recordStockMove", {Json{{"itemId", item_id},
                                {"locationId", location},
                                {"date", date},
                                {"kind", "purchase"},
                                {"quantity", quantity},
                                {"unitCost", cost},
                                {"paidFromAccountId", bank}}});
  }

  // Passes confirmOversell so that a test can take out more than was put in, as Oil does below at
  // "old".
  void discard(const std::string& item_id, std::string_view location, double quantity) {
    ok("recordStockMove", {Json{{"itemId", item_id},
                                {"locationId", location},
                                {"date", "2024-03-03"},
                                {"kind", "discard"},
                                {"quantity", quantity},
                                {"confirmOversell", true}}});
  }

  // Each row as "<item> <location> <onHand>/<available> <value>[ low][ transit][ !]".
  std::string report(Json query = nullptr) {
    const Json rows = ok("stockByLocation", {std::move(query)});
    std::string text;
    for (const Json& row : rows) {
      if (!text.empty()) text += "; ";
      text += row["itemName"].get<std::string>() + " " + row["locationId"].get<std::string>() +
              " " + row["onHand"].dump() + "/" + row["available"].dump() + " " +
              row["value"].dump();
      if (row["lowStock"].get<bool>()) text += " low";
      if (row["inTransit"].get<bool>()) text += " transit";
      // Shows the first warning alone; a second one on the same row would go unnoticed here.
      if (!row["warnings"].empty()) text += " " + row["warnings"][0].get<std::string>();
    }
    return text;
  }

  std::string bank;
};

TEST_F(LocationStockTest, RowsShowWhereGoodsAreAndAddUpToTheItemsValue) {
  // Half units at a cost of 1 round up at each location: the item's value (1)
  // is less than the rows' (2), and the location with the greatest id of the
  // equal quantities gives the difference back.
  const std::string salt = item("Salt", Json{{"reorderLevel", 0.5}});
  // One unit is left over both locations, so the item is worth 1, while 0.5 at cost 1 rounds up to
  // 1 on each row. The difference of -1 goes to "b", which therefore shows 0.
  buy(salt, "a", 1, 1);
  buy(salt, "b", 1, 1);
  discard(salt, "a", 0.5);
  discard(salt, "b", 0.5);
  // A larger quantity takes the remainder whatever its id; an archived
  // location below zero shows with its warning.
  const std::string rice = item("Rice");
  // The item holds 2 units worth 2, but 1.5 rounds to 2 and 0.5 to 1. The difference of -1 goes to
  // "a" for its larger quantity, though "b" has the greater id.
  buy(rice, "a", 2, 1);
  discard(rice, "a", 0.5);
  buy(rice, "b", 1, 1);
  discard(rice, "b", 0.5);
  const std::string oil = item("Oil");
  buy(oil, "a", 2, 1);
  // Leaves the item at -0.5 in all. The rows of 2, 0 and -3 add up to -1, which is -0.5 at cost 1
  // with the half rounded away from zero.
  discard(oil, "old", 2.5);
  // Nothing at a location that is archived: no row; nothing at a live one: a
  // row of zero. An untracked item is never listed, an archived one is.
  const std::string tea = item("Tea");
  buy(tea, "old", 2, 10);
  // Brings "old" back to exactly zero, so it needs no confirmOversell and goes without the helper.
  // At zero the archived location drops out of the report.
  ok("recordStockMove", {Json{{"itemId", tea},
                              {"locationId", "old"},
                              {"date", "2024-03-03"},
                              {"kind", "discard"},
                              {"quantity", 2}}});
  item("Delivery", Json{{"trackQuantity", false}});
  ok("saveStockItem", {Json{{"id", tea}, {"name", "Tea"}, {"archived", true}}});
  EXPECT_EQ(report(),
            "Oil a 2.0/2.0 2; Oil b 0.0/0.0 0; Oil old -2.5/-2.5 -3 Stock is below zero at this "
            "location; Rice a 1.5/1.5 1; Rice b 0.5/0.5 1; Salt a 0.5/0.5 1 low; "
            "Salt b 0.5/0.5 0 low; Tea a 0.0/0.0 0; Tea b 0.0/0.0 0");
  // The indexes follow the order of the report above: 0 to 2 are Oil at "a", "b" and "old", 3 and
  // 4 are Rice, and 5 is Salt at "a".
  const Json rows = ok("stockByLocation", {nullptr});
  EXPECT_EQ(rows[2]["locationName"], "Old yard");
  EXPECT_EQ(rows[2]["averageCost"], 1);
  EXPECT_EQ(rows[0]["reorderLevel"], nullptr);
  EXPECT_EQ(rows[5]["reorderLevel"], 0.5);
}

// Salt at "b" must show 0 even when it is the only row asked for. Were the value shared out among
// the filtered rows, that row alone would carry the item's whole value of 1.
TEST_F(LocationStockTest, FiltersApplyAfterTheValueIsSharedOut) {
  const std::string salt = item("Salt", Json{{"reorderLevel", 0.5}});
  buy(salt, "a", 1, 1);
  buy(salt, "b", 1, 1);
  discard(salt, "a", 0.5);
  discard(salt, "b", 0.5);
  // Low stock is judged row by row: Rice has 4 units against a level of 1, yet "b" with none is
  // low. Salt, at exactly its level of 0.5, shows that reaching the level is enough.
  const std::string rice = item("Rice", Json{{"reorderLevel", 1}});
  buy(rice, "a", 4, 1);
  struct Case {
    const char* name;
    Json query;
    std::string rows;
  };
  // The list form gives the item, the location and the low flag in that order. Its false leaves
  // low rows in, just as leaving the flag out does.
  const std::vector<Case> cases = {
      {"no query", Json(),
       "Rice a 4.0/4.0 4; Rice b 0.0/0.0 0 low; Salt a 0.5/0.5 1 low; Salt b 0.5/0.5 0 low"},
      {"an empty object", Json::object(),
       "Rice a 4.0/4.0 4; Rice b 0.0/0.0 0 low; Salt a 0.5/0.5 1 low; Salt b 0.5/0.5 0 low"},
      {"one item", Json{{"itemId", salt}}, "Salt a 0.5/0.5 1 low; Salt b 0.5/0.5 0 low"},
      {"one location keeps its share", Json{{"locationId", "b"}},
       "Rice b 0.0/0.0 0 low; Salt b 0.5/0.5 0 low"},
      {"low rows only", Json{{"lowOnly", true}},
       "Rice b 0.0/0.0 0 low; Salt a 0.5/0.5 1 low; Salt b 0.5/0.5 0 low"},
      {"low at one location, one row an item", Json{{"locationId", "a"}, {"lowOnly", true}},
       "Salt a 0.5/0.5 1 low"},
      {"the list form", Json::array({salt, "a", false}), "Salt a 0.5/0.5 1 low"},
  };
  for (const Case& c : cases) EXPECT_EQ(report(c.query), c.rows) << c.name;
  // An unknown member, a member of the wrong type, and a query that is neither object nor array.
  // Both methods get each one, so the report and its CSV cannot drift apart in what they accept.
  for (const Json& bad :
       {Json{{"itemId", salt}, {"shelf", 1}}, Json{{"lowOnly", "yes"}}, Json("everything")}) {
    EXPECT_EQ(refusal("stockByLocation", {bad}), kLocationQueryFields) << bad.dump();
    EXPECT_EQ(refusal("stockLocationsCsv", {bad}), kLocationQueryFields) << bad.dump();
  }
}

TEST_F(LocationStockTest, TheCsvQuotesEveryCellAndGuardsFormulas) {
  // With no items the CSV is still its header line, ended by CR LF.
  EXPECT_EQ(ok("stockLocationsCsv", {}),
            "item_id,item,location_id,location,on_hand,reserved,available,in_transit,"
            "average_cost_minor,value_minor,low_stock\r\n");
  const std::string sum = item("=SUM(A1)");
  buy(sum, "b", 2.5, 40);
  // Accepted without confirmOversell although it leaves "a" at -2.5, because the item as a whole
  // only goes from 2.5 to 0.
  ok("recordStockMove", {Json{{"itemId", sum},
                              {"locationId", "a"},
                              {"date", "2024-03-03"},
                              {"kind", "discard"},
                              {"quantity", 2.5}}});
  const std::string text = ok("stockLocationsCsv", {Json{{"locationId", "a"}}}).get<std::string>();
  // Everything after the header line must be this one record, so a stray row would fail too. The
  // name gets the apostrophe for its equals sign, while -2.5 and -100 start with a minus but read
  // as plain numbers and stay as they are. The value is -2.5 times 40.
  EXPECT_EQ(text.substr(text.find("\r\n") + 2),
            "\"" + sum +
                "\",\"'=SUM(A1)\",\"a\",\"Shop\",\"-2.5\",\"0\",\"-2.5\",\"false\",\"40\","
                "\"-100\",\"false\"\r\n");
  const std::string store = ok("stockLocationsCsv", {Json{{"locationId", "b"}}}).get<std::string>();
  EXPECT_NE(store.find("\"b\",\"Store \"\"2\"\"\",\"2.5\""), std::string::npos) << store;
}

TEST_F(LocationStockTest, TheQuantityOfOneItemAtOneLocationOnADate) {
  const std::string salt = item("Salt");
  buy(salt, "a", 2.5, 1, "2024-03-02");
  buy(salt, "a", 1.25, 1, "2024-03-04");
  buy(salt, "b", 7, 1, "2024-03-02");
  // The day before the second purchase counts 2.5 only; the day itself is included and gives 3.75.
  // The 7 units at "b" never enter.
  EXPECT_EQ(ok("stockQuantityAtLocation", {salt, "a", "2024-03-03"}), 2.5);
  EXPECT_EQ(ok("stockQuantityAtLocation", {salt, "a", "2024-03-04"}), 3.75);
  // An archived branch with no movements answers 0 and is not refused.
  EXPECT_EQ(ok("stockQuantityAtLocation", {salt, "old", "2024-03-04"}), 0);
  struct Case {
    const char* name;
    std::vector<Json> args;
    std::string refusal;
  };
  // "sales" exists but is a department, and it gets the same refusal as an id that does not exist
  // at all.
  const std::vector<Case> cases = {
      {"no date", {salt, "a"}, kLocationQueryFields},
      {"an unknown item", {"nothing", "a", "2024-03-04"}, "INVALID_INPUT: Stock item not found"},
      {"a department as the location",
       {salt, "sales", "2024-03-04"},
       "INVALID_INPUT: Choose each branch, department and project from its own list"},
      {"no such location",
       {salt, "nowhere", "2024-03-04"},
       "INVALID_INPUT: Choose each branch, department and project from its own list"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(refusal("stockQuantityAtLocation", c.args), c.refusal) << c.name;
  }
}

TEST_F(LocationStockTest, StockLocationsListsEveryBranchByCode) {
  const Json list = ok("stockLocations", {});
  std::string ids;
  for (const Json& one : list) ids += one["id"].get<std::string>() + " ";
  // The archived branch is listed and the department is not. Each id is followed by a space, hence
  // the one at the end.
  EXPECT_EQ(ids, "a b old ");
  EXPECT_EQ(list[0], (Json{{"id", "a"},
                           {"kind", "branch"},
                           {"code", "A"},
                           {"name", "Shop"},
                           {"archived", false},
                           {"isDefault", true}}));
}

// Adds no dimensions and does not switch the locations module on, so each test decides which
// branches the book starts with.
class DefaultLocationTest : public test_support::StockTest {};

TEST_F(DefaultLocationTest, TheFirstMovementOfABookWithoutBranchesMakesTheDefaultLocation) {
  const std::string bank = account("1020");
  Json purchase = {{"itemId", "nothing"}, {"date", "2024-03-02"},      {"kind", "purchase"},
                   {"quantity", 1},       {"paidFromAccountId", bank}, {"unitCost", 5}};
  EXPECT_EQ(refusal("recordStockMove", {purchase}), "INVALID_INPUT: Stock item not found");
  // The refused purchase must not leave a default location behind.
  EXPECT_EQ(rows_text("SELECT COUNT(*) AS n FROM dimensions"), "0");
  purchase["itemId"] = item("Salt");
  EXPECT_EQ(ok("recordStockMove", {purchase})["locationId"], "stock-default-location");
  // A second movement reuses the location the first one made; the single row read below confirms
  // it.
  EXPECT_EQ(ok("recordStockMove", {purchase})["locationId"], "stock-default-location");
  // The expected text has the values in alphabetical order of their column names (archived, code,
  // id, is_default, name), not in the order of the SELECT.
  EXPECT_EQ(rows_text("SELECT id,code,name,archived,is_default FROM dimensions"),
            "0 STOCK-DEFAULT stock-default-location 1 Default location");
  Json transit = purchase;
  transit["locationId"] = "stock-in-transit";
  EXPECT_EQ(refusal("recordStockMove", {transit}),
            "INVALID_INPUT: Use a transfer to move goods in transit");
}

TEST_F(DefaultLocationTest, ABookWithADefaultBranchKeepsItsGoodsThere) {
  exec(
      "INSERT INTO dimensions(id,kind,code,name,archived,is_default) VALUES "
      "('main','branch','MAIN','Main',0,1)");
  const std::string salt = item("Salt");
  const Json moved = ok("recordStockMove", {Json{{"itemId", salt},
                                                 {"date", "2024-03-02"},
                                                 {"kind", "purchase"},
                                                 {"quantity", 1},
                                                 {"unitCost", 5},
                                                 {"paidFromAccountId", account("1020")}}});
  EXPECT_EQ(moved["locationId"], "main");
  // The existing default branch took the movement, so no second location was made beside it.
  EXPECT_EQ(rows_text("SELECT COUNT(*) AS n FROM dimensions"), "1");
}

}  // namespace
}  // namespace tavoro::db
