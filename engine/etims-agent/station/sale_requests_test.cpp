/*
 * Builds one station and one two-line sale, runs them through the three builders, and compares
 * either the whole written JSON text or single fields. Each test takes a fresh copy of the sale
 * and alters only what it is about, so expected amounts trace back to the two lines made here. The
 * builder inputs hold references to the device, document and totals, so these must stay alive
 * until the builder returns. Amounts go in as integer cents and come out of the KRA requests as
 * decimals.
 */
#include "etims-agent/station/sale_requests.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "etims-agent/records/records.hpp"
#include "etims-agent/testing/agent_fixture.hpp"

namespace tavoro::etims::sale_requests_test {
namespace {

// 21:30 UTC is already 00:30 on 2 March in Kenya, so a builder that wrote the receipt time in UTC
// would show the wrong day. kPublished is this same instant in KRA's format.
constexpr std::int64_t kIssuedAt = 1'740'864'600'000;  // 2025-03-01T21:30:00Z
constexpr std::string_view kPublished = "20250302003000";

DeviceRow station() {
  DeviceRow device;
  device.tin = "P051234567X";
  device.bhf_id = "00";
  device.sdc_id = "KRACU01";
  device.mrc_no = "WIS01";
  device.taxpayer_name = "Duka la Mama Wanjiku Limited";
  return device;
}

using testing::band_b_line;

// An exact line of 10.00 (VAT 1.38) over four units, and a priced line of two
// at 5.00 less 1.25.
DocumentInput sale() {
  DocumentInput document;
  document.trader_invoice_number = "INV-7";
  // The day before kPublished, so the expected text tells the two sources apart: salesDt is
  // 20250301 from this date, while cfmDt is 20250302003000 from the issue time.
  document.date = "2025-03-01T08:30:00+03:00";
  document.payment_type = "MOBILE_MONEY";
  // The unit price is 0, so the price has to come from the exact total: 1000 / 4 = 250, written as
  // 2.5. The spaces around the name must be gone in itemNm.
  Line exact = band_b_line(" Sugar 1kg ", 4, 0);
  exact.line_total = 1000;
  // VAT is contained in the total: 1000 × 16 / 116 = 137.93, rounded to 138, which leaves 862
  // taxable.
  exact.line_tax = 138;
  Line priced = band_b_line("Tea", 2, 500);
  // 2 × 500 − 125 = 875, of which 875 × 16 / 116 = 120.69 is VAT, rounded to 121. The discount
  // rate is 125 / 1000, or 12.5 percent.
  priced.discount = 125;
  priced.item_code = "KE2NTU0000002";
  document.lines = {exact, priced};
  // Padded and in lower case on purpose: both requests must carry it trimmed and in capitals.
  document.customer_pin = " p051234567x";
  document.customer_name = "  Wanjiku ";
  return document;
}

TEST(SaleRequestsTest, TheSaleRequestIsWrittenMemberByMember) {
  const DeviceRow device = station();
  const DocumentInput document = sale();
  // One code for two lines: the first line takes it, and the second falls back to the item code
  // set on the line itself.
  const std::vector<std::string> codes = {"KE2NTU0000001"};
  // The four numbers are positional: invcNo, curRcptNo, totRcptNo and rptNo. The sale request
  // shows only the first of them; the receipt request shows all four.
  const SaleRequestInput input{device,   DocKind::Sale, Numbers{103, 43, 93, 7}, 0,
                               document, codes,         std::string(kPublished)};
  const auto request = build_sale_request(input);
  ASSERT_TRUE(request);
  // The text is compared whole, so a change in member order or number format fails as well as a
  // wrong value. The band B totals are sums of the rounded lines: 8.62 + 7.54 = 16.16 and 1.38 +
  // 1.21 = 2.59.
  EXPECT_EQ(
      write_record_text(*request),
      R"({"tin":"P051234567X","bhfId":"00","invcNo":103,"orgInvcNo":0,"custTin":"P051234567X",)"
      R"("custNm":"Wanjiku","salesTyCd":"N","rcptTyCd":"S","pmtTyCd":"06","rfdRsnCd":"",)"
      R"("salesSttsCd":"02","cfmDt":"20250302003000","salesDt":"20250301",)"
      R"("stockRlsDt":"20250302003000","cnclReqDt":"","cnclDt":"","rfdDt":"","totItemCnt":2.0,)"
      R"("taxblAmtA":0.0,"taxblAmtB":16.16,"taxblAmtC":0.0,"taxblAmtD":0.0,"taxblAmtE":0.0,)"
      R"("taxRtA":0,"taxRtB":16,"taxRtC":0,"taxRtD":0,"taxRtE":8,"taxAmtA":0.0,"taxAmtB":2.59,)"
      R"("taxAmtC":0.0,"taxAmtD":0.0,"taxAmtE":0.0,"totTaxblAmt":16.16,"totTaxAmt":2.59,)"
      R"("totAmt":18.75,"prchrAcptcYn":"N","remark":"","regrId":"tavoro","regrNm":"Tavoro",)"
      R"("modrId":"tavoro","modrNm":"Tavoro","itemList":[)"
      R"({"itemSeq":1,"itemCd":"KE2NTU0000001","itemClsCd":"5020110100","itemNm":"Sugar 1kg",)"
      R"("bcd":"","pkgUnitCd":"NT","pkg":4.0,"qtyUnitCd":"U","qty":4.0,"prc":2.5,)"
      R"("splyAmt":10.0,"dcRt":0.0,"dcAmt":0.0,"isrccCd":"","isrccNm":"","isrcRt":0.0,)"
      R"("isrcAmt":0.0,"taxTyCd":"B","taxblAmt":8.62,"taxAmt":1.38,"totAmt":10.0},)"
      R"({"itemSeq":2,"itemCd":"KE2NTU0000002","itemClsCd":"5020110100","itemNm":"Tea",)"
      R"("bcd":"","pkgUnitCd":"NT","pkg":2.0,"qtyUnitCd":"U","qty":2.0,"prc":5.0,)"
      R"("splyAmt":10.0,"dcRt":12.5,"dcAmt":1.25,"isrccCd":"","isrccNm":"","isrcRt":0.0,)"
      R"("isrcAmt":0.0,"taxTyCd":"B","taxblAmt":7.54,"taxAmt":1.21,"totAmt":8.75}]})");

  // Without resolved codes nor its own, a line's code is empty; extra codes are ignored.
  const std::vector<std::string> many = {"C1", "C2", "C3"};
  // The second line has a code of its own, yet C2 is expected: a resolved code wins over the
  // line's.
  const auto extra = build_sale_request({device, DocKind::Sale, {}, 0, document, many, ""});
  ASSERT_TRUE(extra);
  EXPECT_EQ(extra->item_list[1].item_cd, "C2");
  EXPECT_EQ(extra->item_list.size(), 2u);
  DocumentInput no_codes = document;
  no_codes.lines[1].item_code.reset();
  const auto none = build_sale_request({device, DocKind::Sale, {}, 0, no_codes, {}, ""});
  ASSERT_TRUE(none);
  EXPECT_EQ(none->item_list[0].item_cd, "");
  EXPECT_EQ(none->item_list[1].item_cd, "");
}

// Five at 11.60 less 5.80, sent as its exact total: KRA reads the price before
// the discount and the discount itself, so quantity × price − discount = total.
TEST(SaleRequestsTest, ADiscountedExactLineCarriesItsPriceAndDiscount) {
  DocumentInput document = sale();
  Line discounted = band_b_line("Maize flour", 5, 1160);
  // 5 × 1160 − 580 = 5220, and 5220 × 16 / 116 = 720 exactly. Unlike the sugar line, this one has
  // both a unit price and an exact total, so prc must stay 11.6 and not become 5220 / 5 = 10.44.
  discounted.line_total = 5220;
  discounted.line_tax = 720;
  discounted.discount = 580;
  document.lines = {discounted};
  const auto request = build_sale_request({station(), DocKind::Sale, {}, 0, document, {}, ""});
  ASSERT_TRUE(request);
  const TrnsSalesSaveItem& item = request->item_list.at(0);
  EXPECT_EQ((std::array{item.qty, item.prc, item.sply_amt, item.dc_rt, item.dc_amt, item.taxbl_amt,
                        item.tax_amt, item.tot_amt}),
            (std::array{5.0, 11.6, 58.0, 10.0, 5.8, 45.0, 7.2, 52.2}));
  EXPECT_EQ(request->tot_amt, 52.2);
}

TEST(SaleRequestsTest, ACreditNoteCarriesItsOriginalAndReason) {
  const DeviceRow device = station();
  DocumentInput credit = sale();
  // The text is 32 + 400 = 432 characters, so the remark is cut to its first 400. The test sets no
  // reason code, only this text, and still expects 03.
  credit.reason = "Customer returned a DAMAGED box " + std::string(400, 'x');
  credit.customer_name = std::string(70, 'n');
  credit.customer_pin.reset();
  const auto request = build_sale_request({device,
                                           DocKind::CreditNote,
                                           Numbers{104, 44, 94, 7},
                                           103,
                                           credit,
                                           {},
                                           std::string(kPublished)});
  ASSERT_TRUE(request);
  EXPECT_EQ(request->rcpt_ty_cd, "R");
  EXPECT_EQ(request->org_invc_no, 103);
  EXPECT_EQ(request->rfd_rsn_cd, "03");
  EXPECT_EQ(request->rfd_dt, kPublished);
  EXPECT_EQ(request->remark, credit.reason->substr(0, 400));
  EXPECT_EQ(request->cust_nm, std::string(60, 'n'));
  // A missing PIN is written as an empty string.
  EXPECT_EQ(request->cust_tin, "");
}

TEST(SaleRequestsTest, OnlyADocumentOfServicesReleasesNoStock) {
  const DeviceRow device = station();
  // The stock release date is left empty only when each line's kind is exactly "service". A line
  // without a kind, or with "Service" in capitals, still releases stock.
  const struct {
    std::vector<std::optional<std::string>> kinds;
    std::string stock_rls_dt;
  } cases[] = {
      {{"service", "service"}, ""},
      {{"service", std::nullopt}, std::string(kPublished)},
      {{"service", "goods"}, std::string(kPublished)},
      {{"Service", "service"}, std::string(kPublished)},
  };
  for (const auto& c : cases) {
    DocumentInput document = sale();
    for (std::size_t i = 0; i < c.kinds.size(); ++i) document.lines[i].kind = c.kinds[i];
    const auto request =
        build_sale_request({device, DocKind::Sale, {}, 0, document, {}, std::string(kPublished)});
    ASSERT_TRUE(request);
    EXPECT_EQ(request->stock_rls_dt, c.stock_rls_dt);
  }
}

TEST(SaleRequestsTest, ADocumentThatNoLongerChecksIsRefusedWithItsMessage) {
  const DeviceRow device = station();
  DocumentInput bad_date = sale();
  // Month and day lack their leading zeros, which is enough for the date to be refused.
  bad_date.date = "2025-3-1";
  DocumentInput bad_vat = sale();
  // A total of 1000 in band B contains 138 of VAT, so 100 cannot match.
  bad_vat.lines[0].line_tax = 100;
  for (const auto& [document, message] :
       {std::pair{bad_date, "The document needs a date."},
        std::pair{bad_vat, "The line VAT does not match its KRA tax band."}}) {
    const auto request = build_sale_request({device, DocKind::Sale, {}, 0, document, {}, ""});
    ASSERT_FALSE(request);
    EXPECT_EQ(etims_agent_error_message(request.error()), message);
  }
}

TEST(SaleRequestsTest, TheReceiptRequestAndRecordCarryTheNumbersAndSignature) {
  const DeviceRow device = station();
  const DocumentInput document = sale();
  const SaleRequestInput input{
      device, DocKind::CreditNote,    Numbers{104, 44, 94, 7}, 103, document,
      {},     std::string(kPublished)};
  // The internal data comes before the signature here, but after it in ReceiptRecordInput. Both
  // are plain strings, so swapping them would still compile. The trade name is the first 20 of the
  // taxpayer name's 28 characters.
  EXPECT_EQ(write_record_text(
                build_receipt_request(input, "DEH3UPZNM6ROWPH5NCCIZ6I4EI", "FOY0MGZPIHPL2YLU")),
            R"({"tin":"P051234567X","bhfId":"00","invcNo":104,"orgInvcNo":103,"curRcptNo":44,)"
            R"("totRcptNo":94,"custTin":"P051234567X","custMblNo":"","rptNo":7,)"
            R"("rcptPbctDt":"20250302003000","intrlData":"DEH3UPZNM6ROWPH5NCCIZ6I4EI",)"
            R"("rcptSign":"FOO6OCQKJITX2LIN","jrnl":"","trdeNm":"Duka la Mama Wanjiku",)"
            R"("adrs":"","topMsg":"","btmMsg":"","prchrAcptcYn":"N","regrId":"tavoro",)"
            R"("regrNm":"Tavoro","modrId":"tavoro","modrNm":"Tavoro"})");

  DocumentTotals totals;
  totals.bands[1] = {10'000, 1'600};
  // A band with nothing in it must not appear in taxSummary. Index 1 is written as B and index 4
  // as E, with amounts left in integer cents.
  totals.bands[3] = {0, 0};
  totals.bands[4] = {5'000, 400};
  const EtimsReceiptDto record = build_receipt_record(
      {"INV-7", DocKind::Sale, Numbers{103, 43, 93, 7}, device, kIssuedAt, "FOY0MGZPIHPL2YLU",
       "DEH3UPZNM6ROWPH5NCCIZ6I4EI", "https://portal/x", totals});
  EXPECT_EQ(write_record_text(record),
            R"({"ref":"INV-7","kind":"sale","invcNo":103,"curRcptNo":43,"totRcptNo":93,)"
            R"("sdcId":"KRACU01","mrcNo":"WIS01","cuInvoiceNumber":"KRACU01/43",)"
            R"("receiptDateTime":"2025-03-02T00:30:00","rcptSign":"FOO6OCQKJITX2LIN",)"
            R"("intrlData":"DEH3UPZNM6ROWPH5NCCIZ6I4EI","qrUrl":"https://portal/x",)"
            R"("taxSummary":[{"taxType":"B","taxable":10000,"tax":1600},)"
            R"({"taxType":"E","taxable":5000,"tax":400}],"delivery":"queued","error":null})");
}

}  // namespace
}  // namespace tavoro::etims::sale_requests_test
