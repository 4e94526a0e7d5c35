// stockExportCsv: the items file and the movements file, cell for cell, with
// formula guards and the header alone for an empty book.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "db/stock/testing/stock_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;

class StockExportTest : public test_support::StockTest {
 public:
  // Goes through the bound method name, so reading the argument is tested along with the text.
  std::string csv(std::string_view kind) { return ok("stockExportCsv", {kind}).get<std::string>(); }

  // The file without its header line.
  std::string body(std::string_view kind) {
    const std::string text = csv(kind);
    // The 2 steps over CR LF itself. For a file with the header alone this gives an empty string.
    return text.substr(text.find("\r\n") + 2);
  }
};

TEST_F(StockExportTest, AnEmptyBookGivesTheHeaderAlone) {
  EXPECT_EQ(csv("items"),
            "id,name,unit,quantity,average_cost_minor,stock_value_minor,cost_known,price_minor,"
            "reorder_level,track_quantity,archived,stock_account_id,cogs_account_id,tax_class,"
            "created_at,updated_at,sku\r\n");
  EXPECT_EQ(csv("movements"),
            "id,seq,item_id,date,kind,quantity,unit_cost_minor,balance,invoice_id,entry_id,"
            "stock_account_id,counter_account_id,note,etims_state,etims_error,created_at,"
            "location_id,effective,transfer_event_id\r\n");
  // The kind may also come as a record with the kind as its key and null as its value; it must
  // give the same file as the plain word.
  EXPECT_EQ(ok("stockExportCsv", {Json{{"items", nullptr}}}), csv("items"));
  // An unknown word, null and a number are all refused with the one shared message.
  for (const Json& bad : {Json("batches"), Json(), Json(3)}) {
    EXPECT_EQ(refusal("stockExportCsv", {bad}),
              "INVALID_INPUT: Check the fields, kind and valid dates. Amounts must be whole minor "
              "units greater than zero where required.")
        << bad.dump();
  }
}

TEST_F(StockExportTest, EveryItemAndMovementIsOneRecord) {
  // The name starts with a minus sign and the SKU holds quotes, so one item covers both the
  // formula guard and the quote doubling.
  const std::string sugar = item("-Sugar", Json{{"openingQuantity", 2.5},
                                                {"cost", 120},
                                                {"price", 150},
                                                {"reorderLevel", 1},
                                                {"sku", "S \"1\""},
                                                {"date", "2024-03-01"}});
  const Json item = item_record(sugar);
  const std::string at = item["createdAt"].get<std::string>();
  // The value is 2.5 at 120, which is 300. The name gains a leading apostrophe, the quotes in the
  // SKU are doubled, and the two unset account ids are empty cells.
  EXPECT_EQ(body("items"), "\"" + sugar +
                               "\",\"'-Sugar\",\"U\",\"2.5\",\"120\",\"300\",\"true\",\"150\","
                               "\"1\",\"true\",\"false\",\"\",\"\",\"" +
                               item["taxClass"].get<std::string>() + "\",\"" + at + "\",\"" +
                               item["updatedAt"].get<std::string>() + "\",\"S \"\"1\"\"\"\r\n");
  // Discarding 3 from 2.5 takes the stock below zero, hence confirmOversell. The note starts with
  // an equals sign to test the guard on movements.
  ok("recordStockMove", {Json{{"itemId", sugar},
                              {"date", "2024-03-02"},
                              {"kind", "discard"},
                              {"quantity", 3},
                              {"confirmOversell", true},
                              {"note", "=spilt"}}});
  const Json moves = ok("stockMoves", {Json{{"itemId", sugar}}});
  ASSERT_EQ(moves.size(), 2u);
  // The discard comes first in this list but second in the file, which runs in seq order.
  const Json& out = moves[0];
  const std::string text = body("movements");
  // Cuts off the opening movement's record. This works because no cell in it contains a line
  // break.
  const std::string second = text.substr(text.find("\r\n") + 2);
  // The quantity stays a positive 3 for stock going out; the balance shows the effect, 2.5 - 3 =
  // -0.5. With no invoice, eTIMS state or transfer, those cells are empty.
  EXPECT_EQ(second, "\"" + out["id"].get<std::string>() + "\",\"" + out["seq"].dump() + "\",\"" +
                        sugar + "\",\"2024-03-02\",\"discard\",\"3\",\"120\",\"-0.5\",\"\",\"" +
                        out["entryId"].get<std::string>() + "\",\"" +
                        out["stockAccountId"].get<std::string>() + "\",\"" +
                        out["counterAccountId"].get<std::string>() + "\",\"'=spilt\",\"\",\"\",\"" +
                        out["createdAt"].get<std::string>() + "\",\"" +
                        out["locationId"].get<std::string>() + "\",\"true\",\"\"\r\n");
}

}  // namespace
}  // namespace tavoro::db
