/*
 * Runs fetching and answering against the fixture's fake KRA and compares several records and a
 * request body as exact text, so member order and number forms are held too. Sales are queued
 * through supplier_sale and read back with fetch; answers go through answer, and the requests
 * sent, series_calls and the kv show what a call did or left undone. Some tests answer the same
 * purchase id twice, because what the first call stored decides the second.
 */
#include "etims-agent/masterdata/purchases.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/json.hpp"
#include "etims-agent/records/records.hpp"
#include "etims-agent/testing/kra_station_fixture.hpp"

namespace tavoro::etims {
namespace {

TEST(KraReplyTime, IsShownOnlyForFourteenDigits) {
  // The refused texts are 13 digits, 14 characters ending in a letter, and nothing at all.
  EXPECT_EQ(kra_reply_time_text("20250301093000"), "2025-03-01T09:30:00+03:00");
  EXPECT_EQ(kra_reply_time_text("2025030109300"), std::nullopt);
  EXPECT_EQ(kra_reply_time_text("2025030109300a"), std::nullopt);
  EXPECT_EQ(kra_reply_time_text(""), std::nullopt);
}

// Both helpers take a context of their own for each call, so a repeated answer cannot lean on a
// context object left from the one before.
class PurchaseTest : public testing::KraStationFixture {
 protected:
  AgentResult<EtimsPurchasesPage> fetch(std::optional<std::string> cursor = std::nullopt) {
    MasterDataContext md = context();
    return fetch_kra_purchases(md, cursor);
  }
  AgentResult<EtimsPurchaseAcceptResult> answer(const EtimsPurchaseAcceptInput& input) {
    MasterDataContext md = context();
    return accept_kra_purchase(md, input);
  }
  void supplier_sale(std::string sale) {
    kra.add_supplier_sale(station.tin, "00", std::move(sale));
  }
};

// The first sale has blanks around the name, an empty branch and a number as invoice; 0.125 × 100
// is 12.5 and rounds to 13 cents, and "99.5" reads as 9950. The second holds texts that are no
// numbers, which read as 0, a tax letter and a payment code that match nothing and so are left
// out, and a discount of 1.5 that becomes 150.
TEST_F(PurchaseTest, ASupplierSaleBecomesAPurchaseOfTheBooks) {
  supplier_sale(R"({"spplrTin":"P051234567X","spplrNm":" Mama Mboga ","spplrBhfId":"",
    "spplrInvcNo":42,"salesDt":"20250301","totAmt":0.125,"totTaxAmt":0.02,"rcptTyCd":"R",
    "pmtTyCd":"06","itemList":[{"itemNm":"","itemCd":"KE1","itemClsCd":"5020","pkgUnitCd":"NT",
    "qtyUnitCd":"U","taxTyCd":"B","qty":2,"prc":"99.5","dcAmt":0,"totAmt":199}]})");
  supplier_sale(R"({"spplrTin":"A000000001B","spplrBhfId":"01","spplrInvcNo":"INV-7",
    "salesDt":"2025-03-02","totAmt":"10","totTaxAmt":null,"pmtTyCd":"03","rcptTyCd":"S",
    "itemList":[{"itemNm":"Tea","qty":"x","prc":"abc","dcAmt":1.5,"totAmt":3,"taxTyCd":"Z"}]})");
  const std::string long_invoice(100, '9');
  // The third has an object where the line array belongs, which gives no lines, and a date in a
  // form that does not read.
  supplier_sale(R"({"spplrTin":"P051234567X","spplrInvcNo":")" + long_invoice +
                R"(","salesDt":"01/03/2025","pmtTyCd":"01","rcptTyCd":"C","itemList":{}})");

  const auto page = fetch();
  ASSERT_TRUE(page) << etims_agent_error_message(page.error());
  ASSERT_EQ(page->items.size(), 3u);
  EXPECT_EQ(
      write_record_text(page->items[0]),
      R"({"id":"P051234567X-00-42","supplierName":"Mama Mboga","supplierPin":"P051234567X",)"
      R"("invoiceNumber":"42","date":"2025-03-01","total":13,"tax":2,"supplierBranch":"00",)"
      R"("receiptType":"R","paymentType":"MOBILE_MONEY","lines":[{"name":"Item","itemCode":"KE1",)"
      R"("itemClassCode":"5020","packagingUnit":"NT","quantityUnit":"U","taxType":"B",)"
      R"("quantity":2.0,"unitPrice":9950,"total":19900}]})");
  EXPECT_EQ(write_record_text(page->items[1]),
            R"({"id":"A000000001B-01-INV-7","supplierPin":"A000000001B","invoiceNumber":"INV-7",)"
            R"("date":"2025-03-02","total":1000,"tax":0,"supplierBranch":"01","receiptType":"S",)"
            R"("lines":[{"name":"Tea","quantity":0.0,"unitPrice":0,"discount":150,"total":300}]})");
  const EtimsPurchase& third = page->items[2];
  // "P051234567X-00-" takes 15 characters, so 65 of the 100 nines are left in the id.
  EXPECT_EQ(third.id, ("P051234567X-00-" + long_invoice).substr(0, 80));
  EXPECT_EQ(third.date, std::nullopt);
  EXPECT_EQ(third.receipt_type, ReceiptType::S);
  EXPECT_EQ(third.payment_type, EtimsPaymentType::Cash);
  EXPECT_EQ(third.lines, std::vector<EtimsPurchaseLine>{});

  ASSERT_TRUE(page->since);
  EXPECT_EQ(page->last_updated, kra_reply_time_text(*page->since));
  EXPECT_FALSE(page->next_cursor);
  EXPECT_EQ(bodies_to("selectTrnsPurchaseSalesList").at(0)["lastReqDt"], "20180101000000");
}

TEST_F(PurchaseTest, TheCursorIsCheckedBeforeAnythingIsAsked) {
  // In turn: a dashed date, month 13, one digit short, and a cursor that is given but empty, which
  // does not count as absent.
  for (const std::string cursor : {"2025-03-01", "20251301000000", "2025030100000", ""}) {
    EXPECT_EQ(fetch(cursor).error(),
              EtimsAgentError::invalid_input("The purchase cursor is not valid."))
        << cursor;
  }
  EXPECT_TRUE(kra.requests().empty());
  // Nothing since the cursor: KRA's "no records" is an empty page that still moves on.
  const auto page = fetch("20250301093000");
  ASSERT_TRUE(page) << etims_agent_error_message(page.error());
  EXPECT_TRUE(page->items.empty());
  EXPECT_TRUE(page->since && page->last_updated);
  EXPECT_EQ(bodies_to("selectTrnsPurchaseSalesList").at(0)["lastReqDt"], "20250301093000");
}

// " B" trims to a known letter, but its raw value is not that letter. The first sale reads well
// and is lost too, since no partial page is returned.
TEST_F(PurchaseTest, ALetterInBlanksFailsTheWholeFetch) {
  supplier_sale(R"({"spplrTin":"P051234567X","spplrInvcNo":1,"itemList":[{"taxTyCd":"B"}]})");
  supplier_sale(R"({"spplrTin":"P051234567X","spplrInvcNo":2,"itemList":[{"taxTyCd":" B"}]})");
  EXPECT_EQ(fetch().error(), EtimsAgentError::kra_unavailable());
}

EtimsPurchaseAcceptInput sugar_purchase(std::string id) {
  EtimsPurchaseLine line;
  line.name = "Sugar";
  line.item_class_code = "10101501";
  line.tax_type = EtimsTaxType::B;
  line.quantity = 2;
  line.unit_price = 5800;
  line.discount = 580;
  line.total = 1;  // never sent: the line is priced again
  EtimsPurchaseAcceptInput input;
  input.purchase.id = std::move(id);
  input.purchase.supplier_name = "Duka";
  input.purchase.supplier_pin = "P051234567X";
  input.purchase.invoice_number = "0042";
  input.purchase.supplier_branch = "00";
  input.purchase.receipt_type = ReceiptType::S;
  input.purchase.lines = {line};
  input.accept = true;
  input.date = "2025-02-27";
  return input;
}

TEST_F(PurchaseTest, AnAcceptedPurchaseIsSentOnceWithItsLinesPricedAgain) {
  const auto input = sugar_purchase("P051234567X-00-42");
  const EtimsPurchaseAcceptResult accepted{"P051234567X-00-42", PurchaseAnswer::Accepted};
  EXPECT_EQ(answer(input), accepted);
  const auto sent = kra.requests_to("insertTrnsPurchase");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(
      sent[0].body,
      R"({"invcNo":1,"orgInvcNo":0,"spplrTin":"P051234567X","spplrBhfId":"00","spplrNm":"Duka",)"
      R"("spplrInvcNo":42,"regTyCd":"A","pchsTyCd":"N","rcptTyCd":"P","pmtTyCd":"02",)"
      R"("pchsSttsCd":"02","cfmDt":"20250301030000","pchsDt":"20250227",)"
      R"("wrhsDt":"20250301030000","cnclReqDt":null,"cnclDt":null,"rfdDt":null,"totItemCnt":1,)"
      R"("remark":null,"itemList":[{"itemSeq":1,"itemCd":null,"itemClsCd":"10101501",)"
      R"("itemNm":"Sugar","bcd":null,"pkgUnitCd":"NT","pkg":2.0,"qtyUnitCd":"U","qty":2.0,)"
      R"("itemExprDt":null,"prc":58.0,"splyAmt":116.0,"taxblAmt":95.0,"taxTyCd":"B",)"
      R"("taxAmt":15.2,"totAmt":110.2,"dcRt":5.0,"dcAmt":5.8,"spplrItemClsCd":"10101501",)"
      R"("spplrItemCd":null,"spplrItemNm":"Sugar"}],"taxblAmtA":0.0,"taxAmtA":0.0,"taxRtA":0,)"
      R"("taxblAmtB":95.0,"taxAmtB":15.2,"taxRtB":16,"taxblAmtC":0.0,"taxAmtC":0.0,"taxRtC":0,)"
      R"("taxblAmtD":0.0,"taxAmtD":0.0,"taxRtD":0,"taxblAmtE":0.0,"taxAmtE":0.0,"taxRtE":8,)"
      R"("totTaxblAmt":95.0,"totTaxAmt":15.2,"totAmt":110.2,"regrId":"tavoro","regrNm":"Tavoro",)"
      R"("modrId":"tavoro","modrNm":"Tavoro","tin":"P051234567X","bhfId":"00"})");
  EXPECT_EQ(series_calls,
            (std::vector<std::pair<std::string, std::string>>{{"pchs", "P051234567X-00-42"}}));
  EXPECT_EQ(kv("purchase:P051234567X-00-42"), write_record_text(accepted));

  // Answered again, even the other way and with neither peer reachable.
  kra.clear_requests();
  // The kept result is returned before a number or KRA is needed, so the ledger being down does
  // not matter. The rejection is not applied: the first answer stands.
  ledger_down = true;
  auto reject = input;
  reject.accept = false;
  EXPECT_EQ(answer(reject), accepted);
  EXPECT_TRUE(kra.requests().empty());
  EXPECT_EQ(series_calls.size(), 1u);
}

TEST_F(PurchaseTest, AFailedAnswerIsRepeatedAsFirstGivenUnderItsNumber) {
  const auto accept = sugar_purchase("P1");
  auto reject = accept;
  reject.accept = false;
  // KRA refuses the first try after the answer is kept and number 1 is reserved, which leaves a
  // record with done = 0. The second call passes a rejection, yet the kept acceptance is sent
  // again with the same number and body.
  kra.script("insertTrnsPurchase", fakes::ScriptedFailure::kra_result("910", "busy"));
  EXPECT_EQ(answer(accept).error(), EtimsAgentError::kra_unavailable());
  EXPECT_EQ(count("records WHERE kind = 'purchase' AND ref = 'P1' AND number = 1 AND done = 0"), 1);
  EXPECT_EQ(answer(reject), (EtimsPurchaseAcceptResult{"P1", PurchaseAnswer::Accepted}));
  const auto sent = kra.requests_to("insertTrnsPurchase");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1].body, sent[0].body);
  // Still one call: the retry took its number from the record.
  EXPECT_EQ(series_calls.size(), 1u);

  // A rejection of its own is dated as cancelled, not as received.
  EXPECT_EQ(answer(sugar_purchase("P2")),
            (EtimsPurchaseAcceptResult{"P2", PurchaseAnswer::Accepted}));
  auto other = sugar_purchase("P3");
  other.accept = false;
  EXPECT_EQ(answer(other), (EtimsPurchaseAcceptResult{"P3", PurchaseAnswer::Rejected}));
  const core::Json rejected = bodies_to("insertTrnsPurchase").back();
  // P1 and P2 used numbers 1 and 2.
  EXPECT_EQ(rejected["invcNo"], 3);
  EXPECT_EQ(rejected["pchsSttsCd"], "04");
  EXPECT_TRUE(rejected["wrhsDt"].is_null());
  EXPECT_EQ(rejected["cnclDt"], "20250301030000");
}

// Apart from the two cases about the id itself, the refused answers share the id P9 with the
// correction, so an input kept by mistake would be answered in its place and the last part would
// fail.
TEST_F(PurchaseTest, ARefusedAnswerIsNotKeptSoItsCorrectionIsAnswered) {
  const auto with_lines = [](std::vector<EtimsPurchaseLine> lines) {
    auto input = sugar_purchase("P9");
    input.purchase.lines = std::move(lines);
    return input;
  };
  const EtimsPurchaseLine good = sugar_purchase("P9").purchase.lines[0];
  EtimsPurchaseLine negative_quantity = good;
  negative_quantity.quantity = -1;
  EtimsPurchaseLine negative_price = good;
  negative_price.unit_price = -1;
  auto undated = sugar_purchase("P9");
  undated.date = "yesterday";
  struct Case {
    EtimsPurchaseAcceptInput input;
    std::string message;
  };
  const std::string lines_message = "The purchase needs valid lines.";
  // 501 lines is one over the limit, and 81 characters one over the longest id. "yesterday" is
  // refused even though a missing date would have been replaced by today's.
  const Case cases[] = {
      {with_lines({}), lines_message},
      {with_lines(std::vector<EtimsPurchaseLine>(501, good)), lines_message},
      {with_lines({good, negative_quantity}), lines_message},
      {with_lines({negative_price}), lines_message},
      {undated, "The purchase needs a valid date."},
      {sugar_purchase(std::string(81, 'P')), "Choose a valid purchase."},
      {sugar_purchase(""), "Choose a valid purchase."},
  };
  for (const Case& c : cases) {
    const auto refused = answer(c.input);
    ASSERT_FALSE(refused) << c.message;
    EXPECT_EQ(refused.error(), EtimsAgentError::invalid_input(c.message));
  }
  EXPECT_TRUE(kra.requests().empty());
  EXPECT_TRUE(series_calls.empty());
  // No refusal stored an input or a result.
  EXPECT_EQ(count("kv"), 0);

  // The correction: a quantity of 0 passes; without a date it is today in Kenya.
  EtimsPurchaseLine nothing = good;
  nothing.quantity = 0;
  auto corrected = with_lines({nothing});
  // The purchase has no date of its own either, so the clock decides.
  corrected.date.reset();
  corrected.purchase.invoice_number = "INV-12";
  ASSERT_TRUE(answer(corrected));
  const core::Json sent = bodies_to("insertTrnsPurchase").at(0);
  EXPECT_EQ(sent["pchsDt"], "20250301");
  // An invoice number that is not an integer is sent as null instead of failing the answer.
  EXPECT_TRUE(sent["spplrInvcNo"].is_null());
  EXPECT_EQ(sent["totAmt"], 0.0);
}

}  // namespace
}  // namespace tavoro::etims
