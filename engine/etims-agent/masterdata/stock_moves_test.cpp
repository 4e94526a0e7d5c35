#include "etims-agent/masterdata/stock_moves.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "core/json.hpp"
#include "etims-agent/records/records.hpp"
#include "etims-agent/testing/kra_station_fixture.hpp"

namespace tavoro::etims {
namespace {

EtimsStockLine water(double quantity, double balance) {
  EtimsStockLine line;
  line.name = "Water 500ml";
  line.item_class_code = "50202301";
  line.packaging_unit = "NT";
  line.quantity_unit = "U";
  line.tax_type = EtimsTaxType::B;
  line.quantity = quantity;
  line.unit_price = 5000;
  line.balance = balance;
  return line;
}

EtimsStockMoveInput movement(std::string ref, EtimsStockMoveKind kind,
                             std::vector<EtimsStockLine> lines) {
  EtimsStockMoveInput input;
  input.ref = std::move(ref);
  input.kind = kind;
  input.date = "2025-03-01";
  input.lines = std::move(lines);
  return input;
}

class StockMoveTest : public testing::KraStationFixture {
 protected:
  AgentResult<EtimsStockMoveResult> report(const EtimsStockMoveInput& input) {
    MasterDataContext md = context();
    return report_stock_move(md, input);
  }
};

TEST_F(StockMoveTest, AMovementIsReportedOnceWithItsItemsAndWhatIsLeftOfThem) {
  EtimsStockMoveInput input = movement("MV-1", EtimsStockMoveKind::Discard, {water(2, 7)});
  input.counterparty_pin = " p051234567x ";
  input.counterparty_name = "Duka";
  const EtimsStockMoveResult expected{"MV-1", "COMPLETED", "1", {"KE2NTU0000001"}};
  EXPECT_EQ(report(input), expected);

  const auto moves = kra.requests_to("insertStockIO");
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_EQ(
      moves[0].body,
      R"({"sarNo":1,"orgSarNo":1,"regTyCd":"M","custTin":"P051234567X","custNm":"Duka",)"
      R"("custBhfId":null,"sarTyCd":"15","ocrnDt":"20250301","totItemCnt":1,"totTaxblAmt":86.21,)"
      R"("totTaxAmt":13.79,"totAmt":100.0,"remark":null,"itemList":[{"itemSeq":1,)"
      R"("itemCd":"KE2NTU0000001","itemClsCd":"50202301","itemNm":"Water 500ml","bcd":null,)"
      R"("pkgUnitCd":"NT","pkg":2.0,"qtyUnitCd":"U","qty":2.0,"itemExprDt":null,"prc":50.0,)"
      R"("splyAmt":100.0,"taxblAmt":86.21,"taxTyCd":"B","taxAmt":13.79,"totAmt":100.0,)"
      R"("totDcAmt":0.0}],"regrId":"tavoro","regrNm":"Tavoro","modrId":"tavoro","modrNm":"Tavoro",)"
      R"("tin":"P051234567X","bhfId":"00"})");
  const auto masters = kra.requests_to("saveStockMaster");
  ASSERT_EQ(masters.size(), 1u);
  EXPECT_EQ(masters[0].body,
            R"({"itemCd":"KE2NTU0000001","rsdQty":7.0,"regrId":"tavoro","regrNm":"Tavoro",)"
            R"("modrId":"tavoro","modrNm":"Tavoro","tin":"P051234567X","bhfId":"00"})");
  EXPECT_EQ(kra.records(station.tin, "00").stock.at("KE2NTU0000001"), 7);
  EXPECT_EQ(kv("stock:MV-1"), write_record_text(expected));
  EXPECT_EQ(count("records WHERE kind = 'stock' AND ref = 'MV-1' AND number = 1 AND done = 1"), 1);

  // Asked again with other lines while neither the ledger nor KRA answers.
  kra.clear_requests();
  series_calls.clear();
  ledger_down = true;
  kra.script("insertStockIO", fakes::ScriptedFailure::dropped(), -1);
  EXPECT_EQ(report(movement("MV-1", EtimsStockMoveKind::Sale, {water(9, 1), water(1, 0)})),
            expected);
  EXPECT_TRUE(kra.requests().empty());
  EXPECT_TRUE(series_calls.empty());
}

TEST_F(StockMoveTest, EachKindIsSentWithItsKraCodeAndNoCounterpartyIsNull) {
  const std::pair<EtimsStockMoveKind, std::string_view> kinds[] = {
      {EtimsStockMoveKind::Discard, "15"},
      {EtimsStockMoveKind::AdjustOut, "16"},
      {EtimsStockMoveKind::Import, "01"},
      {EtimsStockMoveKind::ReturnIn, "03"},
  };
  int n = 0;
  for (const auto& [kind, code] : kinds) {
    ASSERT_TRUE(report(movement("K-" + std::to_string(++n), kind, {water(1, 1)})));
  }
  const auto bodies = bodies_to("insertStockIO");
  ASSERT_EQ(bodies.size(), std::size(kinds));
  for (std::size_t i = 0; i < bodies.size(); ++i) {
    EXPECT_EQ(bodies[i]["sarTyCd"], kinds[i].second);
    EXPECT_TRUE(bodies[i]["custTin"].is_null() && bodies[i]["custNm"].is_null());
    EXPECT_EQ(bodies[i]["sarNo"], i + 1);
  }
}

TEST_F(StockMoveTest, WhatIsLeftIsOnePerItemInCodeOrderAndNeverBelowZero) {
  kra.set_check_item_codes(false);
  auto line = [](std::string code, double balance) {
    EtimsStockLine l = water(1, balance);
    l.item_code = std::move(code);
    return l;
  };
  const auto input =
      movement("MV-2", EtimsStockMoveKind::Sale,
               {line("KE2NTU0000010", 5), line("KE2NTU0000002", -3), line("KE2NTU0000010", 2)});
  const auto result = report(input);
  ASSERT_TRUE(result) << etims_agent_error_message(result.error());
  EXPECT_EQ(result->item_codes,
            (std::vector<std::string>{"KE2NTU0000010", "KE2NTU0000002", "KE2NTU0000010"}));
  const auto masters = bodies_to("saveStockMaster");
  ASSERT_EQ(masters.size(), 2u);
  EXPECT_EQ(masters[0]["itemCd"], "KE2NTU0000002");
  EXPECT_EQ(masters[0]["rsdQty"], 0.0);
  EXPECT_EQ(masters[1]["itemCd"], "KE2NTU0000010");
  EXPECT_EQ(masters[1]["rsdQty"], 2.0);
  EXPECT_TRUE(kra.requests_to("saveItem").empty());  // given codes are the caller's
}

TEST_F(StockMoveTest, ARefusedMovementIsNotKeptSoItsCorrectionGoesUnderTheSameReference) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EtimsStockLine bad_unit = water(1, 1);
  EtimsStockLine too_dear = water(1e9, 1);
  too_dear.unit_price = 1'000'000'000'000;
  bad_unit.quantity_unit = "kg";
  struct Case {
    EtimsStockMoveInput input;
    std::string message;
  };
  EtimsStockMoveInput undated = movement("MV-3", EtimsStockMoveKind::Sale, {water(1, 1)});
  undated.date = "1/3/2025";
  const Case cases[] = {
      {movement("MV 3", EtimsStockMoveKind::Sale, {water(1, 1)}),
       "A reference is 1 to 50 letters, digits, dashes, dots or underscores."},
      {undated, "The document needs a date."},
      {movement("MV-3", EtimsStockMoveKind::Sale, {}), "A document needs 1 to 500 lines."},
      {movement("MV-3", EtimsStockMoveKind::Sale, {water(0, 1)}),
       "Line 1 needs a quantity above zero."},
      {movement("MV-3", EtimsStockMoveKind::Sale, {water(1, 1), bad_unit}),
       "Line 2 needs KRA packaging and quantity units."},
      {movement("MV-3", EtimsStockMoveKind::Sale, {water(1, 1), water(1, nan)}),
       "Each stock item needs a valid balance."},
      {movement("MV-3", EtimsStockMoveKind::Sale, {too_dear}), "An item amount is too large."},
  };
  for (const Case& c : cases) {
    const auto refused = report(c.input);
    ASSERT_FALSE(refused) << c.message;
    EXPECT_EQ(refused.error(), EtimsAgentError::invalid_input(c.message));
  }
  EXPECT_TRUE(kra.requests().empty());
  EXPECT_TRUE(series_calls.empty());
  EXPECT_EQ(count("kv"), 0);

  const auto corrected = report(movement("MV-3", EtimsStockMoveKind::Sale, {water(3, 4)}));
  ASSERT_TRUE(corrected) << etims_agent_error_message(corrected.error());
  EXPECT_EQ(bodies_to("insertStockIO").at(0)["itemList"][0]["qty"], 3.0);
}

TEST_F(StockMoveTest, AFailedCallContinuesWithTheSameNumberAndTheKeptInput) {
  const auto first = movement("MV-4", EtimsStockMoveKind::Purchase, {water(2, 5)});
  const auto other = movement("MV-4", EtimsStockMoveKind::Sale, {water(8, 1)});
  kra.script("saveItem", fakes::ScriptedFailure::kra_result("910", "busy"));
  kra.script("insertStockIO", fakes::ScriptedFailure::http_status(503, "down"));
  kra.script("saveStockMaster", fakes::ScriptedFailure::dropped());
  for (int failing = 0; failing < 3; ++failing) {
    EXPECT_EQ(report(failing == 0 ? first : other).error(), EtimsAgentError::kra_unavailable());
    EXPECT_EQ(count("records WHERE kind = 'stock' AND number = 1 AND done = 0"), 1);
    EXPECT_FALSE(kv("stock:MV-4"));
  }
  const auto done = report(other);
  ASSERT_TRUE(done) << etims_agent_error_message(done.error());
  EXPECT_EQ(done->stock_move_number, "1");

  // The movement KRA saw is the first input's, under one number throughout.
  const auto moves = kra.requests_to("insertStockIO");
  ASSERT_EQ(moves.size(), 3u);
  EXPECT_EQ(moves[1].body, moves[0].body);
  EXPECT_EQ(moves[2].body, moves[0].body);
  const core::Json sent = core::parse_json(moves[0].body);
  EXPECT_EQ(sent["sarTyCd"], "02");
  EXPECT_EQ(sent["itemList"][0]["qty"], 2.0);
  EXPECT_EQ(bodies_to("saveStockMaster").back()["rsdQty"], 5.0);
  EXPECT_EQ(std::count_if(series_calls.begin(), series_calls.end(),
                          [](const auto& call) { return call.first == "sar"; }),
            1);
  EXPECT_EQ(count("records WHERE kind = 'stock' AND done = 1"), 1);
}

TEST_F(StockMoveTest, AKeptTextThatDoesNotReadIsAStorageFault) {
  ASSERT_TRUE(agent->store().agent_kv_set("stock-input:MV-5", R"({"ref":"MV-5"})"));
  EXPECT_EQ(report(movement("MV-5", EtimsStockMoveKind::Sale, {water(1, 1)})).error(),
            EtimsAgentError::storage_error());
  const auto input = movement("MV-6", EtimsStockMoveKind::Sale, {water(1, 1)});
  ASSERT_TRUE(agent->store().agent_kv_set("stock:MV-6", "not json"));
  EXPECT_EQ(report(input).error(), EtimsAgentError::storage_error());
  ASSERT_TRUE(agent->store().agent_kv_set("stock:MV-6", R"({"ref":"MV-6"})"));
  EXPECT_EQ(report(input).error(), EtimsAgentError::kra_unavailable());
  EXPECT_TRUE(kra.requests().empty());
}

}  // namespace
}  // namespace tavoro::etims
