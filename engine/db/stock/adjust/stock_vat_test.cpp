// Stock bought or returned by hand with VAT: the gross splits into the net,
// which prices the goods, and the input VAT, in one purchase entry.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "db/stock/testing/stock_fixture.hpp"

namespace tavoro::db {
namespace {

// The tins cost 1,000 and start with no stock, and the usual rate is 16%, so the figures stay easy
// to follow: net 1,000, VAT 160, gross 1,160. Movements are paid from account 1020 unless a test
// removes it, and each test checks both the ledger lines and the VAT row kept for the entry.
class StockVatTest : public test_support::StockTest {
 public:
  void SetUp() override {
    StockTest::SetUp();
    // The expected VAT lines post to this account, which is marked by its role, so it must exist
    // before any purchase with VAT.
    exec(
        "INSERT INTO accounts(id,code,name,type,role) VALUES('acc-vat','1400','VAT input',"
        "'asset','vatInput')");
    tins = item("Tins", {{"cost", 1'000}});
    // Goods go out here before any are bought: what is checked is their VAT.
    ok("setBusinessProfile", {core::Json{{"allowNegativeStock", true}}});
  }

  // A quantity in `members` is kept and otherwise becomes 1. The other four fields overwrite
  // whatever was passed, so a test that wants no paying account has to erase it afterwards.
  core::Json input(std::string_view kind, core::Json members) {
    members["itemId"] = tins;
    members["date"] = "2024-03-01";
    members["kind"] = kind;
    members["quantity"] = members.value("quantity", 1);
    members["paidFromAccountId"] = account("1020");
    return members;
  }

  static core::Json standard() { return {{"class", "standard"}, {"rateBps", 1'600}}; }

  std::string vat_rows(const core::Json& entry_id) {
    return rows_text("SELECT tax_class AS a,net AS b,vat AS c FROM entry_vat WHERE entry_id=?",
                     {entry_id.get<std::string>()});
  }

  std::string tins;
};

TEST_F(StockVatTest, AGrossCostSplitsIntoTheNetThatPricesTheGoodsAndItsVat) {
  const core::Json bought =
      ok("recordStockMove", {input("purchase", {{"unitCost", 1'160}, {"vat", standard()}})});
  // 1,160 x 10,000 / 11,600 = 1,000, so stock is priced without the VAT.
  EXPECT_EQ(bought["unitCost"], 1'000);
  // Goods and VAT are posted as two pairs, so the bank account appears twice and not once with
  // 1,160.
  EXPECT_EQ(entry_lines(bought["entryId"]), "1300 1000; 1020 -1000; 1400 160; 1020 -160");
  EXPECT_EQ(vat_rows(bought["entryId"]), "standard 1000 160");
  EXPECT_EQ(rows_text("SELECT memo AS a,source AS b FROM entries WHERE id=?",
                      {bought["entryId"].get<std::string>()}),
            "Stock: Tins stock");
}

TEST_F(StockVatTest, WithoutAUnitCostTheItemsCostExcludesTheVat) {
  // The item's own cost of 1,000 is taken as net here, so the 160 is added on top, whereas a unit
  // cost given with VAT has it taken out.
  const core::Json bought = ok("recordStockMove", {input("purchase", {{"vat", standard()}})});
  EXPECT_EQ(bought["unitCost"], 1'000);
  EXPECT_EQ(entry_lines(bought["entryId"]), "1300 1000; 1020 -1000; 1400 160; 1020 -160");
}

TEST_F(StockVatTest, GoodsReturnedCarryTheVatOfTheLatestPurchaseWithVat) {
  // No purchase with VAT exists yet, so this return posts the goods alone.
  const core::Json plain = ok("recordStockMove", {input("return_out", {{"quantity", 1}})});
  EXPECT_EQ(entry_lines(plain["entryId"]), "1300 -1000; 1020 1000");
  ok("recordStockMove", {input("purchase", {{"quantity", 2}, {"vat", standard()}})});
  // The return itself names no VAT. The rate comes from the purchase just made, and one unit
  // reverses 1,000 net and 160 VAT, both stored as negatives.
  const core::Json returned = ok("recordStockMove", {input("return_out", {{"quantity", 1}})});
  EXPECT_EQ(entry_lines(returned["entryId"]), "1300 -1000; 1020 1000; 1400 -160; 1020 160");
  EXPECT_EQ(vat_rows(returned["entryId"]), "standard -1000 -160");
}

TEST_F(StockVatTest, VatIsOnlyForStockBoughtOrReturned) {
  for (const char* kind : {"discard", "count", "revalue", "return_in"}) {
    core::Json members = input(kind, {{"vat", standard()}});
    // A paying account can be refused on its own account, as it is for a revaluation, so it is
    // removed to leave VAT as the only thing wrong.
    members.erase("paidFromAccountId");
    EXPECT_EQ(refusal("recordStockMove", {members}),
              "INVALID_INPUT: VAT applies to stock you buy. Record it on the purchase")
        << kind;
  }
  EXPECT_EQ(refusal("recordStockMove",
                    {input("purchase", {{"vat", {{"class", "exempt"}, {"vat", 10}}}})}),
            "INVALID_INPUT: Zero-rated, exempt and non-VAT amounts carry no VAT");
}

}  // namespace
}  // namespace tavoro::db
