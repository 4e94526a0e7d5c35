/*
 * Checks the item code functions against fixed expected values, then the registration path against
 * a fake KRA and a fake cloud ledger. The first tests call item_key, make_item_code and
 * item_input_to_line directly. ItemRegistrationTest runs register_item_code on the fixture's
 * station and watches three effects: series numbers asked for, saveItem requests and item_codes
 * rows. LedgerSeriesTest replaces the number source with a CloudLedger client talking to
 * EtimsLedgerFake, so that the numbers and their reuse come from the ledger itself.
 */
#include "etims-agent/masterdata/items.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/json.hpp"
#include "etims-agent/ledger/cloud_ledger.hpp"
#include "etims-agent/masterdata/stock_moves.hpp"
#include "etims-agent/testing/kra_station_fixture.hpp"
#include "etims-agent/testing/wire_station.hpp"
#include "fakes/etims-ledger/etims_ledger_fake.hpp"

namespace tavoro::etims {
namespace {

core::Json item(std::string_view text) {
  return core::parse_json(text);
}

constexpr std::string_view kSugar =
    R"({"name":"Sugar  1kg","itemClassCode":"10101501","packagingUnit":"NT","quantityUnit":"KG","taxType":"B"})";

TEST(ItemKey, IsTheItemsIdentityWhateverItsSpellingPriceOrOrigin) {
  // printf 'SUGAR 1KG|10101501|B|NT|KG' | openssl dgst -sha256 (first 32 digits)
  EXPECT_EQ(item_key(item(kSugar)), "49afe64d990f233745457a1c3600095c");
  // In turn: other case with a tab and outer spaces; an added price, kind, origin and code; an
  // ideographic space with lower-case units and tax type.
  const std::string_view same[] = {
      R"({"name":" sugar\t1KG ","itemClassCode":"10101501","packagingUnit":"NT","quantityUnit":"KG","taxType":"B"})",
      R"({"name":"Sugar 1kg","itemClassCode":"10101501","packagingUnit":"NT","quantityUnit":"KG","taxType":"B",
          "unitPrice":999,"kind":"raw","origin":"UG","itemCode":"KE2NTU0000123"})",
      R"({"name":"Sugar\u3000 1kg","itemClassCode":"10101501","packagingUnit":"nt","quantityUnit":"kg","taxType":"b"})",
  };
  for (const auto text : same) EXPECT_EQ(item_key(item(text)), item_key(item(kSugar))) << text;
  // Each differs from kSugar in one part: tax type, class code, packaging unit and, last, a name
  // without any space, since collapsing keeps one space between words.
  const std::string_view other[] = {
      R"({"name":"Sugar 1kg","itemClassCode":"10101501","packagingUnit":"NT","quantityUnit":"KG","taxType":"A"})",
      R"({"name":"Sugar 1kg","itemClassCode":"10101502","packagingUnit":"NT","quantityUnit":"KG","taxType":"B"})",
      R"({"name":"Sugar 1kg","itemClassCode":"10101501","packagingUnit":"BG","quantityUnit":"KG","taxType":"B"})",
      R"({"name":"Sugar1kg","itemClassCode":"10101501","packagingUnit":"NT","quantityUnit":"KG","taxType":"B"})",
  };
  for (const auto text : other) EXPECT_NE(item_key(item(text)), item_key(item(kSugar))) << text;
  // printf 'STRASSE|10101501|B|NT|KG' | openssl dgst -sha256 (first 32 digits)
  EXPECT_EQ(
      item_key(item(
          R"({"name":"Straße","itemClassCode":"10101501","packagingUnit":"NT","quantityUnit":"KG","taxType":"B"})")),
      "a7d73242b9160140483ccbfdbbe70dbb");
}

TEST(ItemCode, IsCountryTypeUnitsAndSequenceCutToTwentyCharacters) {
  struct Case {
    std::string_view description;
    std::int64_t number;
    std::string_view code;
  };
  // An unknown kind, or none, gives type 2, and an origin that is not text gives "KE". The last
  // code would have 3 + 5 + 5 + 8 = 21 characters, so its final digit 8 is cut off.
  const Case cases[] = {
      {R"({"kind":"goods","packagingUnit":"NT","quantityUnit":"U"})", 1, "KE2NTU0000001"},
      {R"({"kind":"raw","packagingUnit":"NT","quantityUnit":"U"})", 1, "KE1NTU0000001"},
      {R"({"kind":"service","packagingUnit":"NT","quantityUnit":"U"})", 1, "KE3NTU0000001"},
      {R"({"kind":"anything","packagingUnit":"NT","quantityUnit":"U"})", 12, "KE2NTU0000012"},
      {R"({"origin":"ke","packagingUnit":"NT","quantityUnit":"U"})", 1, "KE2NTU0000001"},
      {R"({"origin":"KEN","packagingUnit":"NT","quantityUnit":"U"})", 1, "KE2NTU0000001"},
      {R"({"origin":"ug","packagingUnit":"bg","quantityUnit":"kg"})", 7, "UG2BGKG0000007"},
      {R"({"origin":7,"packagingUnit":"NT","quantityUnit":"U"})", 1, "KE2NTU0000001"},
      {R"({"packagingUnit":"ABCDE","quantityUnit":"VWXYZ"})", 12345678, "KE2ABCDEVWXYZ1234567"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(make_item_code(item(c.description), c.number), c.code) << c.description;
  }
}

TEST(ItemInputToLine, TakesTextsAsGivenAndFillsTheRest) {
  const Line given = item_input_to_line(item(
      R"({"name":"  Tea ","itemClassCode":" 5020","packagingUnit":"BG","quantityUnit":"KG","taxType":"E",
          "quantity":2.5,"unitPrice":300,"discount":10,"itemCode":"KE2BGKG0000001","kind":"raw"})"));
  EXPECT_EQ(given.name, "Tea");
  EXPECT_EQ(given.item_class_code, " 5020");
  EXPECT_EQ(given.packaging_unit, "BG");
  EXPECT_EQ(given.tax_type, "E");
  EXPECT_EQ(given.quantity, 2.5);
  EXPECT_EQ(given.unit_price, 300);
  EXPECT_EQ(given.discount, 10);
  EXPECT_EQ(given.item_code, "KE2BGKG0000001");
  EXPECT_EQ(given.kind, "raw");

  // Members of the wrong type: a number still becomes the name's text, but packagingUnit 1 and
  // unitPrice 1.5 fall back to the defaults.
  const Line bare = item_input_to_line(item(R"({"name":5,"packagingUnit":1,"unitPrice":1.5})"));
  EXPECT_EQ(bare.name, "5");
  EXPECT_EQ(bare.item_class_code, "");
  EXPECT_EQ(bare.packaging_unit, "NT");
  EXPECT_EQ(bare.quantity_unit, "U");
  EXPECT_EQ(bare.tax_type, "B");
  EXPECT_EQ(bare.quantity, 1);
  EXPECT_EQ(bare.unit_price, 0);
  EXPECT_FALSE(bare.discount || bare.item_code || bare.kind);
}

class ItemRegistrationTest : public testing::KraStationFixture {
 protected:
  // Each call builds its own context, so what one call leaves for the next lies in the store and
  // the fixture. The context needs a name because register_item_code takes a non-const reference.
  AgentResult<std::string> code_of(std::string_view description, RegisterWithKra registration) {
    MasterDataContext md = context();
    return register_item_code(md, item(description), registration);
  }
  std::int64_t registered_rows() { return count("item_codes WHERE registered = 1"); }
};

constexpr std::string_view kWater =
    R"({"name":"Water 500ml","itemClassCode":"50202301","packagingUnit":"NT","quantityUnit":"U","taxType":"B","unitPrice":12550})";

TEST_F(ItemRegistrationTest, TheFirstNeedMakesTheCodeRegistersItAndLaterCallsOnlyRead) {
  EXPECT_EQ(code_of(kWater, RegisterWithKra::Yes), "KE2NTU0000001");
  ASSERT_EQ(series_calls.size(), 1u);
  // The ref sent with the series request is the item key, which is what ties a number to an item.
  EXPECT_EQ(series_calls[0], std::pair(std::string("item"), item_key(item(kWater))));
  const auto saved = kra.requests_to("saveItem");
  ASSERT_EQ(saved.size(), 1u);
  // Compared as text, so member order, nulls and number format count too. tin and bhfId are not
  // written by save_item_body; they follow its members.
  EXPECT_EQ(
      saved[0].body,
      R"({"itemCd":"KE2NTU0000001","itemClsCd":"50202301","itemTyCd":"2","itemNm":"Water 500ml",)"
      R"("itemStdNm":null,"orgnNatCd":"KE","pkgUnitCd":"NT","qtyUnitCd":"U","taxTyCd":"B",)"
      R"("btchNo":null,"bcd":null,"dftPrc":125.5,"grpPrcL1":125.5,"grpPrcL2":125.5,)"
      R"("grpPrcL3":125.5,"grpPrcL4":125.5,"grpPrcL5":null,"addInfo":null,"sftyQty":null,)"
      R"("isrcAplcbYn":"N","useYn":"Y","regrId":"tavoro","regrNm":"Tavoro","modrId":"tavoro",)"
      R"("modrNm":"Tavoro","tin":"P051234567X","bhfId":"00"})");
  EXPECT_EQ(registered_rows(), 1);

  // The same item met again, spelt otherwise and priced otherwise, online or not.
  const std::string_view again =
      R"({"name":"water  500ML","itemClassCode":"50202301","packagingUnit":"NT","quantityUnit":"U","taxType":"B","unitPrice":1})";
  EXPECT_EQ(code_of(again, RegisterWithKra::Yes), "KE2NTU0000001");
  EXPECT_EQ(code_of(again, RegisterWithKra::No), "KE2NTU0000001");
  // Still one request and one number: both repeated calls stopped at the registered row.
  EXPECT_EQ(kra.requests_to("saveItem").size(), 1u);
  EXPECT_EQ(series_calls.size(), 1u);
}

TEST_F(ItemRegistrationTest, AGivenCodeIsAnsweredAsItIsAndAnEmptyOneIsNone) {
  ASSERT_EQ(code_of(kWater, RegisterWithKra::Yes), "KE2NTU0000001");
  // Cleared so that the check for no requests below covers only the calls with a given and an
  // empty code.
  kra.clear_requests();
  const std::string_view given =
      R"({"name":"Water 500ml","itemClassCode":"50202301","packagingUnit":"NT","quantityUnit":"U","taxType":"B","itemCode":"KE2NTU0000123"})";
  EXPECT_EQ(code_of(given, RegisterWithKra::Yes), "KE2NTU0000123");
  const std::string_view empty =
      R"({"name":"Water 500ml","itemClassCode":"50202301","packagingUnit":"NT","quantityUnit":"U","taxType":"B","itemCode":""})";
  EXPECT_EQ(code_of(empty, RegisterWithKra::Yes), "KE2NTU0000001");
  EXPECT_TRUE(kra.requests().empty());
  // The given code neither added a row nor replaced the stored one.
  EXPECT_EQ(count("item_codes"), 1);
}

TEST_F(ItemRegistrationTest, ARefusedRegistrationKeepsItsCodeForTheNextAttempt) {
  EXPECT_EQ(code_of(kWater, RegisterWithKra::No), "");  // never met: nothing made, nothing sent
  EXPECT_TRUE(kra.requests().empty());
  EXPECT_TRUE(series_calls.empty());

  // The refusal arrives after the code was stored, hence the row with registered = 0. One request
  // uses it up, so the later attempt passes.
  kra.script("saveItem", fakes::ScriptedFailure::kra_result("910", "busy"));
  EXPECT_EQ(code_of(kWater, RegisterWithKra::Yes).error(), EtimsAgentError::kra_unavailable());
  EXPECT_EQ(count("item_codes WHERE registered = 0"), 1);
  EXPECT_EQ(code_of(kWater, RegisterWithKra::No), "KE2NTU0000001");  // stored, not registered

  EXPECT_EQ(code_of(kWater, RegisterWithKra::Yes), "KE2NTU0000001");
  const auto saved = bodies_to("saveItem");
  ASSERT_EQ(saved.size(), 2u);
  EXPECT_EQ(saved[0]["itemCd"], saved[1]["itemCd"]);
  // The second attempt took its code from the store instead of drawing another number.
  EXPECT_EQ(series_calls.size(), 1u);
  EXPECT_EQ(registered_rows(), 1);
}

TEST_F(ItemRegistrationTest, NoNumberFromTheLedgerWritesNothingAndSendsNothing) {
  // The number is drawn before the first write and before saveItem, so a failure at this point
  // leaves neither behind.
  ledger_down = true;
  EXPECT_EQ(code_of(kWater, RegisterWithKra::Yes).error(), EtimsAgentError::ledger_unavailable());
  EXPECT_EQ(count("item_codes"), 0);
  EXPECT_TRUE(kra.requests().empty());
}

TEST_F(ItemRegistrationTest, KraGetsTheFirstTwoHundredCharactersOfALongName) {
  const std::string name(250, 'x');
  core::Json long_item = item(kWater);
  long_item["name"] = name;
  MasterDataContext md = context();
  ASSERT_TRUE(register_item_code(md, long_item, RegisterWithKra::Yes));
  EXPECT_EQ(bodies_to("saveItem")[0]["itemNm"], name.substr(0, 200));
  // Cut to 200 characters for saveItem, both names would look alike, yet they are two items with
  // two keys.
  core::Json shorter = long_item;
  shorter["name"] = name.substr(0, 200);
  EXPECT_NE(item_key(shorter), item_key(long_item));  // the key reads the whole name
}

TEST_F(ItemRegistrationTest, RegisteringAnItemChecksItAsAOneLineSaleFirst) {
  EtimsItemInput input;
  input.name = "Water 500ml";
  input.item_class_code = "50202301";
  input.packaging_unit = "NT";
  input.quantity_unit = "U";
  input.kind = EtimsItemKind::Service;
  input.origin = "ug";
  struct Case {
    // A plain function pointer is enough because the lambdas capture nothing; each one spoils a
    // single field of a fresh copy.
    void (*spoil)(EtimsItemInput&);
    std::string_view message;
  };
  const Case cases[] = {
      {[](EtimsItemInput& i) { i.name = "  "; }, "Line 1 needs an item name."},
      {[](EtimsItemInput& i) { i.item_class_code = "5A"; }, "Line 1 needs a KRA item class code."},
      {[](EtimsItemInput& i) { i.quantity_unit = "kg"; },
       "Line 1 needs KRA packaging and quantity units."},
      {[](EtimsItemInput& i) { i.unit_price = -1; }, "Line 1 needs a price."},
  };
  for (const Case& c : cases) {
    EtimsItemInput spoilt = input;
    c.spoil(spoilt);
    MasterDataContext md = context();
    EXPECT_EQ(register_etims_item(md, spoilt).error(),
              EtimsAgentError::invalid_input(std::string(c.message)));
  }
  // The checks run before register_item_code, so none of the refused inputs drew a number or
  // reached KRA.
  EXPECT_TRUE(kra.requests().empty());
  EXPECT_TRUE(series_calls.empty());

  MasterDataContext md = context();
  EXPECT_EQ(register_etims_item(md, input), EtimsItemResult{"UG3NTU0000001"});
  const auto saved = bodies_to("saveItem");
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0]["orgnNatCd"], "UG");
  EXPECT_EQ(saved[0]["itemTyCd"], "3");
  // unit_price was left unset in this input, so the price goes out as 0.
  EXPECT_EQ(saved[0]["dftPrc"], 0.0);
}

// Item codes and movement numbers drawn from the loopback cloud ledger's series.
class LedgerSeriesTest : public testing::KraStationFixture {
 protected:
  void SetUp() override {
    // The base set-up has to come first, because registering the master below uses its agent.
    KraStationFixture::SetUp();
    auto registered = testing::register_master(agent->shared_transport(), ledger.api_base());
    ASSERT_TRUE(registered);
    client = registered->client;
  }

  MasterDataContext ledger_context() {
    return MasterDataContext{*agent, row, ledger_series_counter(client)};
  }

  // Declared before client and so destroyed after it: the fixture lets go of its client before the
  // ledger that client talks to disappears.
  fakes::EtimsLedgerFake ledger{authority};
  std::shared_ptr<CloudLedger> client;
};

TEST_F(LedgerSeriesTest, EachItemTakesTheNextNumberOfTheItemSeriesOnce) {
  MasterDataContext md = ledger_context();
  const std::string_view tea =
      R"({"name":"Tea","itemClassCode":"50201700","packagingUnit":"BG","quantityUnit":"KG","taxType":"B"})";
  // Numbers run across all items, not per code prefix: water takes 1 and tea takes 2, although
  // their codes begin differently.
  EXPECT_EQ(register_item_code(md, item(kWater), RegisterWithKra::Yes), "KE2NTU0000001");
  EXPECT_EQ(register_item_code(md, item(tea), RegisterWithKra::Yes), "KE2BGKG0000002");

  // A store that lost its codes asks the ledger again and gets the same numbers.
  sql("DELETE FROM item_codes");
  // With its row gone, tea goes through the whole path again: the same key as ref, number 2 rather
  // than 3, and another saveItem.
  EXPECT_EQ(register_item_code(md, item(tea), RegisterWithKra::Yes), "KE2BGKG0000002");

  EtimsStockMoveInput move;
  move.ref = "MV-1";
  move.kind = EtimsStockMoveKind::AdjustIn;
  move.date = "2025-03-01";
  // Name, class, units and tax type match the tea above, so the key is the same and the stored
  // code is found.
  move.lines = {EtimsStockLine{"Tea", "50201700", "BG", "KG", EtimsTaxType::B, 1, 100, {}, 4}};
  const auto reported = report_stock_move(md, move);
  ASSERT_TRUE(reported) << etims_agent_error_message(reported.error());
  // Movement numbers run in a series of their own, which starts at 1 while the item series already
  // stands at 2.
  EXPECT_EQ(reported->stock_move_number, "1");
  EXPECT_EQ(reported->item_codes, std::vector<std::string>{"KE2BGKG0000002"});
}

}  // namespace
}  // namespace tavoro::etims
