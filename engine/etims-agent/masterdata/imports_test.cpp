/*
 * Runs the import list and the decisions against a fake KRA holding three import items. Each call
 * builds a new context, so whatever carries over between calls comes from the kv store or the
 * fake. Tests fetch an item through tea(), decide on it, then compare the bodies KRA received and
 * the kv entries. Between them they cover approval, refusal, cancellation and a repeat after a
 * failure.
 */
#include "etims-agent/masterdata/imports.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/json.hpp"
#include "etims-agent/records/records.hpp"
#include "etims-agent/testing/kra_station_fixture.hpp"

namespace tavoro::etims {
namespace {

class ImportTest : public testing::KraStationFixture {
 protected:
  // The items go from full to bare: the first has empty and null members, the second a numeric
  // status under the other spelling and a fractional sequence, the third only what its id needs.
  void SetUp() override {
    KraStationFixture::SetUp();
    kra.add_import_item(station.tin, "00", R"({"taskCd":"2025TK01","dclDe":"20250301",
      "itemSeq":1,"dclNo":"","hsCd":"09024000","itemNm":" Green tea ","orgnNatCd":"CN","qty":10,
      "qtyUnitCd":"KG","pkg":null,"pkgUnitCd":"BG","spplrNm":"Tea Co","agntNm":"",
      "invcFcurAmt":1234.56,"invcFcurCd":"USD","imptItemsttsCd":"2"})");
    kra.add_import_item(station.tin, "00", R"({"taskCd":"2025TK01","dclDe":"20250301",
      "itemSeq":2.5,"dclNo":"C-9","hsCd":1,"itemNm":"x","qty":"3","pkg":0,"imptItemSttsCd":3})");
    kra.add_import_item(station.tin, "00", R"({"taskCd":"T","dclDe":"D","itemSeq":"4"})");
  }

  AgentResult<EtimsImportsPage> fetch() {
    MasterDataContext md = context();
    return fetch_kra_imports(md);
  }
  AgentResult<EtimsImportDecisionResult> decide(const EtimsImportDecision& decision) {
    MasterDataContext md = context();
    return decide_kra_import(md, decision);
  }
  // Clears the request log after fetching, so tests count only what the decision itself sends.
  EtimsImportItem tea() {
    auto page = fetch();
    EXPECT_TRUE(page && !page->items.empty());
    kra.clear_requests();
    return page && !page->items.empty() ? page->items[0] : EtimsImportItem{};
  }
  // Leaves the price and item code unset: the item is registered at price 0 and gets its code on
  // registration.
  static EtimsImportDecision approve(EtimsImportItem item) {
    EtimsImportDecisionAs as;
    as.name = "Green tea";
    as.item_class_code = "50201700";
    as.packaging_unit = "BG";
    as.quantity_unit = "KG";
    as.origin = "CN";
    return EtimsImportDecision{std::move(item), true, as};
  }
};

TEST_F(ImportTest, KrasImportItemsBecomeTheBooksImportItems) {
  const auto page = fetch();
  ASSERT_TRUE(page) << etims_agent_error_message(page.error());
  ASSERT_EQ(page->items.size(), 3u);
  // The empty dclNo and agntNm and the null pkg are left out of the record, and the name is
  // trimmed.
  EXPECT_EQ(write_record_text(page->items[0]),
            R"({"id":"2025TK01:20250301:1","taskCode":"2025TK01","declarationDate":"20250301",)"
            R"("itemSeq":1.0,"hsCode":"09024000","name":"Green tea","origin":"CN","quantity":10.0,)"
            R"("quantityUnit":"KG","packagingUnit":"BG","supplierName":"Tea Co",)"
            R"("invoiceAmount":1234.56,"invoiceCurrency":"USD","status":"2"})");
  // Numbers and text are read either way: hsCd 1 becomes "1" and qty "3" becomes 3.0. A pkg of 0
  // is kept.
  EXPECT_EQ(write_record_text(page->items[1]),
            R"({"id":"2025TK01:20250301:2.5","taskCode":"2025TK01","declarationDate":"20250301",)"
            R"("itemSeq":2.5,"declarationNumber":"C-9","hsCode":"1","name":"x","quantity":3.0,)"
            R"("packages":0.0,"status":"3"})");
  EXPECT_EQ(page->items[2].id, "T:D:4");
  EXPECT_EQ(page->items[2].status, std::nullopt);
  ASSERT_TRUE(page->last_updated);
  // Only the offset is compared, as the rest is the time of the fake's reply.
  EXPECT_TRUE(page->last_updated->ends_with("+03:00"));
  const auto asked = kra.requests_to("selectImportItemList");
  ASSERT_EQ(asked.size(), 1u);
  // fetch_kra_imports writes only the date; tin and bhfId are added on the way out.
  EXPECT_EQ(asked[0].body, R"({"lastReqDt":"20180101000000","tin":"P051234567X","bhfId":"00"})");
}

TEST_F(ImportTest, AnApprovalRegistersTheItemAndIsAnsweredOnce) {
  const auto decision = approve(tea());
  const EtimsImportDecisionResult approved{"2025TK01:20250301:1",
                                           EtimsImportDecisionStatus::Approved, "CN2BGKG0000001"};
  EXPECT_EQ(decide(decision), approved);
  const auto saved = bodies_to("saveItem");
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0]["dftPrc"], 0.0);  // no price given: registered at 0
  const auto updates = kra.requests_to("updateImportItem");
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_EQ(updates[0].body,
            R"({"taskCd":"2025TK01","dclDe":"20250301","itemSeq":1.0,"hsCd":"09024000",)"
            R"("itemClsCd":"50201700","itemCd":"CN2BGKG0000001","imptItemSttsCd":"3",)"
            R"("remark":null,"modrId":"tavoro","modrNm":"Tavoro","tin":"P051234567X",)"
            R"("bhfId":"00"})");
  // The stored result is the same record that was returned, which is what later calls answer from.
  EXPECT_EQ(kv("import:2025TK01:20250301:1"), write_record_text(approved));

  kra.clear_requests();
  ledger_down = true;
  // A cancellation for an item already approved: the stored result answers it, with no request
  // sent even while the ledger is down.
  EXPECT_EQ(decide(EtimsImportDecision{decision.item, false, std::nullopt}), approved);
  EXPECT_TRUE(kra.requests().empty());
  EXPECT_EQ(fetch()->items[0].status, "3");
}

TEST_F(ImportTest, ARefusedApprovalIsNotKeptSoTheItemCanStillBeCancelled) {
  const EtimsImportItem item = tea();
  // Names an item, but its class code does not pass the item check, so both refusals happen before
  // anything is kept.
  auto unregistrable = approve(item);
  unregistrable.as->item_class_code = "tea";
  const std::pair<EtimsImportDecision, std::string_view> refused[] = {
      {EtimsImportDecision{item, true, std::nullopt}, "Choose the item to accept this import as."},
      {unregistrable, "Line 1 needs a KRA item class code."},
  };
  for (const auto& [decision, message] : refused) {
    const auto answer = decide(decision);
    ASSERT_FALSE(answer) << message;
    EXPECT_EQ(answer.error(), EtimsAgentError::invalid_input(std::string(message)));
  }
  EXPECT_TRUE(kra.requests().empty());
  // No decision was stored, which is why the cancellation below counts as the first one.
  EXPECT_EQ(count("kv"), 0);

  EXPECT_EQ(decide(EtimsImportDecision{item, false, std::nullopt}),
            (EtimsImportDecisionResult{item.id, EtimsImportDecisionStatus::Cancelled, {}}));
  EXPECT_TRUE(kra.requests_to("saveItem").empty());
  const auto updates = bodies_to("updateImportItem");
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_EQ(updates[0]["imptItemSttsCd"], "4");
  EXPECT_TRUE(updates[0]["itemClsCd"].is_null() && updates[0]["itemCd"].is_null());
  // A cancelled result has no item code, and the member is left out, not written as null.
  EXPECT_EQ(kv("import:" + item.id), R"({"id":"2025TK01:20250301:1","status":"cancelled"})");
}

TEST_F(ImportTest, ACancellationAfterAFailedApprovalRepeatsTheApproval) {
  const auto approval = approve(tea());
  // Registration goes through and only the update after it fails, which leaves a kept decision
  // without a result.
  kra.script("updateImportItem", fakes::ScriptedFailure::http_status(503, "down"));
  EXPECT_EQ(decide(approval).error(), EtimsAgentError::kra_unavailable());
  EXPECT_FALSE(kv("import:" + approval.item.id));
  // Asks to cancel, yet the kept approval is what runs, since the item is already registered under
  // it.
  const auto answer = decide(EtimsImportDecision{approval.item, false, std::nullopt});
  ASSERT_TRUE(answer) << etims_agent_error_message(answer.error());
  EXPECT_EQ(answer->status, EtimsImportDecisionStatus::Approved);
  EXPECT_EQ(answer->item_code, "CN2BGKG0000001");
  EXPECT_EQ(kra.requests_to("saveItem").size(), 1u);  // registered once, kept registered
  const auto updates = bodies_to("updateImportItem");
  ASSERT_EQ(updates.size(), 2u);
  // The repeat sends the same body as the failed try, item code included.
  EXPECT_EQ(updates[1], updates[0]);
}

}  // namespace
}  // namespace tavoro::etims
