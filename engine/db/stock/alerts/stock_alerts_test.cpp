// The stock glance through the engine entry: which items it counts and values,
// the state of each, the most urgent kept under the limit, and the on-hand
// quantity at one location.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "db/stock/testing/stock_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;

class StockAlertsTest : public test_support::StockTest {
 public:
  // An item holding `quantity` bought at 100 a unit (a negative one sold
  // short), with the members besides its name.
  std::string holding(std::string_view name, double quantity, Json members = Json::object()) {
    const std::string id = item(name, std::move(members));
    if (quantity > 0) move(id, "purchase", quantity, Json{{"paidFromAccountId", account("1020")}});
    if (quantity < 0) {
      move(id, "purchase", 1, Json{{"paidFromAccountId", account("1020")}});
      move(id, "discard", 1 - quantity, Json{{"confirmOversell", true}});
    }
    return id;
  }

  void move(const std::string& id, std::string_view kind, double quantity, Json members) {
    members["itemId"] = id;
    members["date"] = "2024-02-01";
    members["kind"] = kind;
    members["quantity"] = quantity;
    members["unitCost"] = 100;
    ok("recordStockMove", {members});
  }

  // Each kept item as "<name> <on hand> <state>", joined by "; ".
  static std::string kept(const Json& alerts) {
    std::string text;
    for (const Json& one : alerts["items"]) {
      if (!text.empty()) text += "; ";
      text += one["name"].get<std::string>() + " " + one["onHand"].dump() + " " +
              one["state"].get<std::string>();
    }
    return text;
  }

  // "<items> <oversold> <out> <low> <value>".
  static std::string counts(const Json& alerts) {
    return alerts["itemCount"].dump() + " " + alerts["oversold"].dump() + " " +
           alerts["out"].dump() + " " + alerts["low"].dump() + " " + alerts["value"].dump();
  }
};

TEST_F(StockAlertsTest, EachTrackedItemIsCountedValuedAndGivenItsState) {
  holding("Plenty", 2);
  const std::string low = holding("Low", 2, {{"reorderLevel", 2}});
  holding("Fine", 2.5, {{"reorderLevel", 2}});
  holding("Out", 0);
  holding("Over", -3);
  const std::string gone = holding("Gone", 4);
  ok("saveStockItem", {Json{{"id", gone}, {"name", "Gone"}, {"archived", true}}});
  holding("Service", 0, {{"trackQuantity", false}});

  const Json alerts = ok("stockAlerts", {});
  // Every tracked item is valued, the oversold one below zero.
  EXPECT_EQ(counts(alerts), "5 1 1 1 350");
  EXPECT_EQ(kept(alerts), "Over -3.0 oversold; Out 0.0 out; Low 2.0 low");
  EXPECT_EQ(alerts["items"][2].dump(), R"({"itemId":")" + low +
                                           R"(","name":"Low","onHand":2.0,"reorderLevel":2.0,)"
                                           R"("state":"low"})");
  EXPECT_EQ(alerts["items"][1]["reorderLevel"], nullptr);
  EXPECT_EQ(ok("stockAlerts", {nullptr}), alerts);
  EXPECT_EQ(ok("stockAlerts", {Json::object()}), alerts);
  // A stored cost beyond the safe range fails the glance rather than a wrong value.
  exec("UPDATE stock_items SET cost=9007199254740992 WHERE name='Plenty'");
  EXPECT_EQ(refusal("stockAlerts", {}),
            "INVALID_AMOUNT: Amount must be a safe integer of minor units");
}

TEST_F(StockAlertsTest, TheLimitKeepsTheMostUrgentAndZeroKeepsOnlyTheCounts) {
  for (int i = 1; i <= 7; ++i) holding("Short " + std::to_string(i), -i);
  holding("Banana", 0);
  holding("apple", 0);
  const Json five = ok("stockAlerts", {});
  EXPECT_EQ(counts(five), "9 7 2 0 -2800");
  EXPECT_EQ(kept(five),
            "Short 7 -7.0 oversold; Short 6 -6.0 oversold; Short 5 -5.0 oversold; Short 4 -4.0 "
            "oversold; Short 3 -3.0 oversold");
  const Json none = ok("stockAlerts", {Json{{"limit", 0}}});
  EXPECT_EQ(counts(none), "9 7 2 0 -2800");
  EXPECT_EQ(none["items"], Json::array());
  // Equal quantities go by name without regard to case.
  const Json all = ok("stockAlerts", {Json::array({nullptr, 100})});
  EXPECT_EQ(all["items"].size(), 9U);
  EXPECT_EQ(all["items"][7]["name"], "apple");
  EXPECT_EQ(all["items"][8]["name"], "Banana");

  const std::string check_fields =
      "INVALID_INPUT: Check the fields, kind and valid dates. Amounts must be whole minor units "
      "greater than zero where required.";
  struct Case {
    Json query;
    std::string refusal;
  };
  for (const Case& c : {
           Case{Json{{"limit", 101}}, "INVALID_INPUT: Choose at most 100 stock alerts"},
           Case{Json{{"limit", 101}, {"locationId", "nowhere"}},
                "INVALID_INPUT: Choose at most 100 stock alerts"},
           Case{Json{{"limit", -1}}, check_fields},
           Case{Json{{"limit", 2.5}}, check_fields},
           Case{Json{{"top", 5}}, check_fields},
           Case{Json("all"), check_fields},
       }) {
    EXPECT_EQ(refusal("stockAlerts", {c.query}), c.refusal) << c.query.dump();
  }
}

TEST_F(StockAlertsTest, AtALocationOnlyItsMovementsCount) {
  set_module("locations", true);
  exec(
      "INSERT INTO dimensions(id,kind,code,name,archived,is_default) VALUES "
      "('main','branch','MAIN','Main shop',0,1),('town','branch','TOWN','Town shop',0,0),"
      "('sales','department','SALES','Sales',0,0)");
  const std::string rice = holding("Rice", 5, {{"reorderLevel", 3}});
  move(rice, "purchase", 2, {{"paidFromAccountId", account("1020")}, {"locationId", "town"}});
  move(rice, "discard", 0.5, {{"locationId", "town"}});
  holding("Beans", 4);

  EXPECT_EQ(kept(ok("stockAlerts", {})), "");
  const Json town = ok("stockAlerts", {Json{{"locationId", "town"}}});
  // Beans never moved in town, so none are there.
  EXPECT_EQ(kept(town), "Beans 0.0 out; Rice 1.5 low");
  EXPECT_EQ(counts(town), "2 0 1 1 150");
  for (const char* place : {"nowhere", "sales"}) {
    EXPECT_EQ(refusal("stockAlerts", {Json{{"locationId", place}}}),
              "INVALID_INPUT: Stock location not found")
        << place;
  }
}

}  // namespace
}  // namespace tavoro::db
