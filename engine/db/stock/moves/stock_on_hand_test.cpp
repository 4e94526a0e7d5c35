// The kept quantity on hand per item and location against the sum of the
// effective movements it stands for, through every write that adds movements
// or changes which of them count.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <variant>
#include <vector>

#include "core/journal.hpp"
#include "db/books/journal/entry_writer.hpp"
#include "db/books/journal/journal_entry.hpp"
#include "db/stock/moves/stock_move_rows.hpp"
#include "db/stock/testing/stock_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;

class StockOnHandTest : public test_support::StockTest {
 public:
  void SetUp() override {
    StockTest::SetUp();
    set_module("locations", true);
    exec(
        "INSERT INTO dimensions(id,kind,code,name,archived,is_default) VALUES "
        "('a','branch','A','Shop',0,1),('b','branch','B','Store',0,0)");
    salt = item(
        "Salt",
        Json{{"openingQuantity", 10}, {"cost", 50}, {"locationId", "a"}, {"date", "2024-03-01"}});
    rice = item("Rice");
  }

  Json moved(const std::string& id, std::string_view kind, double quantity,
             std::string_view location, std::string_view date) {
    return ok("recordStockMove", {Json{{"itemId", id},
                                       {"date", date},
                                       {"kind", kind},
                                       {"quantity", quantity},
                                       {"unitCost", 30},
                                       {"paidFromAccountId", account("1020")},
                                       {"locationId", location}}});
  }

  // Each item and location with a quantity other than zero, as
  // "<item>@<location> <thousandths>": from the kept rows, and summed from the
  // movements that count.
  std::string kept() {
    return rows_text(
        "SELECT item_id||'@'||location_id||' '||thousandths AS a FROM stock_on_hand "
        "WHERE thousandths<>0 ORDER BY a");
  }
  std::string summed() {
    const std::string sum = "CAST(round(" + std::string(kSignedMoveQuantity) + "*1000) AS INTEGER)";
    return rows_text("SELECT m.item_id||'@'||m.location_id||' '||" + sum +
                     " AS a FROM stock_moves m WHERE " + std::string(kEffectiveMoveCondition) +
                     " GROUP BY m.item_id,m.location_id HAVING " + sum + "<>0 ORDER BY a");
  }

  // The kept rows match the sums, and the dated reads match the dated sums.
  void expect_kept_as_summed(std::string_view step) {
    EXPECT_EQ(kept(), summed()) << step;
    const auto locations = query_all_rows(db(), "SELECT id FROM dimensions WHERE kind='branch'");
    ASSERT_TRUE(locations);
    ASSERT_GE(locations->size(), 2u);
    for (const std::string& id : {salt, rice}) {
      for (const RowMap& row : *locations) {
        const std::string location = std::get<std::string>(row.at("id"));
        for (const char* date : {"2024-03-01", "2024-03-04", "2024-03-06", "9999-12-31"}) {
          const std::string sql =
              "SELECT COALESCE(round(" + std::string(kSignedMoveQuantity) +
              ",3),0) AS a FROM stock_moves m WHERE m.item_id=? AND m.location_id=? AND "
              "m.date<=? AND " +
              std::string(kEffectiveMoveCondition);
          const auto sum = query_scalar(db(), sql, {id, location, date});
          ASSERT_TRUE(sum);
          const auto* real = std::get_if<double>(&*sum);
          const auto* whole = std::get_if<std::int64_t>(&*sum);
          const double expected = real ? *real : whole ? static_cast<double>(*whole) : std::nan("");
          const Json read = ok("stockQuantityAtLocation", {id, location, date});
          EXPECT_EQ(expected, read.get<double>())
              << step << " " << id << "@" << location << " on " << date;
        }
      }
    }
  }

  std::string salt;
  std::string rice;
};

TEST_F(StockOnHandTest, TheKeptQuantityIsTheSumOfTheMovementsThatCount) {
  // Tenths that do not add up exactly as binary fractions, a back-dated
  // movement, and a location taken below zero.
  moved(rice, "purchase", 0.1, "b", "2024-03-05");
  moved(rice, "purchase", 0.2, "b", "2024-03-05");
  const Json early = moved(rice, "purchase", 2.345, "a", "2024-03-02");
  moved(rice, "discard", 1.5, "b", "2024-03-06");
  moved(salt, "discard", 0.001, "a", "2024-03-03");
  expect_kept_as_summed("movements");

  // A transfer sent, half received, that receipt reversed.
  const Json transfer =
      ok("saveStockTransfer",
         {Json{{"fromLocationId", "a"},
               {"toLocationId", "b"},
               {"lines", Json::array({Json{{"itemId", salt}, {"quantity", 6}}})}}});
  const std::string id = transfer["id"];
  const auto action = [&](std::string_view event, Json more) {
    more["transferId"] = id;
    more["eventId"] = event;
    more["date"] = "2024-03-04";
    return more;
  };
  ok("sendStockTransfer", {action("ship", Json::object())});
  ok("receiveStockTransfer",
     {action("in", Json{{"lines", Json::array({Json{{"itemId", salt}, {"quantity", 3}}})}})});
  expect_kept_as_summed("transfer");
  ok("reverseStockTransferEvent",
     {action("back", Json{{"reversesId", "in"}, {"note", "miscount"}})});
  expect_kept_as_summed("transfer reversal");

  // Device sync undoes movements: a claim that lost, then comes back.
  const std::string claim = rows_text("SELECT claim_id AS a FROM stock_moves WHERE id=?",
                                      {early["id"].get<std::string>()});
  exec("INSERT INTO claim_losses(claim_id,winner,reason,created_at) VALUES ('" + claim +
       "',NULL,'stale','2024-03-07T00:00:00Z')");
  expect_kept_as_summed("claim lost");
  exec("DELETE FROM claim_losses WHERE claim_id='" + claim + "'");
  expect_kept_as_summed("claim kept");

  // A conflict entry that undoes a movement's entry.
  const std::string entry_id = rows_text(
      "SELECT entry_id AS a FROM stock_moves WHERE item_id=? AND location_id='b' AND "
      "kind='purchase' ORDER BY seq LIMIT 1",
      {rice});
  const auto entry = get_entry(books(), entry_id);
  ASSERT_TRUE(entry);
  auto conflict = core::reversal_entry(*entry, entry->draft.date, std::nullopt);
  ASSERT_TRUE(conflict);
  conflict->source = core::EntrySource::Conflict;
  ASSERT_TRUE(post_entry(books(), std::move(*conflict)));
  expect_kept_as_summed("conflict reversal");

  // A movement handed to a staff request whose claim then loses.
  exec(
      "INSERT INTO doc_claims(id,node,action,effect_json,created_at) VALUES "
      "('request-claim','n','stock.request','{}','2024-03-06T00:00:00Z')");
  exec(
      "UPDATE stock_moves SET employee_id='e-1',request_id='r-1',request_claim_id='request-claim' "
      "WHERE kind='discard'");
  expect_kept_as_summed("custody");
  exec("UPDATE doc_claims SET standing='lost' WHERE id='request-claim'");
  expect_kept_as_summed("request claim lost");
  EXPECT_NE(kept(), "");
}

}  // namespace
}  // namespace tavoro::db
