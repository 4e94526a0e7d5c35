/*
 * Holds the stored JSON texts to exact bytes and checks what the reader refuses and how refund
 * reasons are sorted. One credit note, given as a sale body, a receipt body and a receipt summary,
 * feeds the record tests: they read it, write it back and compare, or change one piece with
 * replaced() and expect a named refusal. The archive test joins the three texts into one. The
 * nesting and reason tests build their own small inputs.
 */
#include "etims-agent/records/sale_bodies.hpp"

#include <gtest/gtest.h>

#include <string>

#include "etims-agent/testing/record_texts.hpp"

namespace tavoro::etims {
namespace {

using testing::expect_refusals;
using testing::expect_round_trip;
using testing::refusal;
using testing::replaced;

// A credit note of two lines: band B with a discount, and a band A service.
constexpr std::string_view kSaleBody =
    R"({"tin":"P051234567X","bhfId":"00","invcNo":12,"orgInvcNo":9,"custTin":"A123456789Z",)"
    R"("custNm":"Wanjiku Stores","salesTyCd":"N","rcptTyCd":"R","pmtTyCd":"01","rfdRsnCd":"03",)"
    R"("salesSttsCd":"02","cfmDt":"20240531140209","salesDt":"20240531",)"
    R"("stockRlsDt":"20240531140209","cnclReqDt":"","cnclDt":"","rfdDt":"20240531140209",)"
    R"("totItemCnt":2.0,"taxblAmtA":5.0,"taxblAmtB":17.24,"taxblAmtC":0.0,"taxblAmtD":0.0,)"
    R"("taxblAmtE":0.0,"taxRtA":0,"taxRtB":16,"taxRtC":0,"taxRtD":0,"taxRtE":8,"taxAmtA":0.0,)"
    R"("taxAmtB":2.76,"taxAmtC":0.0,"taxAmtD":0.0,"taxAmtE":0.0,"totTaxblAmt":22.24,)"
    R"("totTaxAmt":2.76,"totAmt":25.0,"prchrAcptcYn":"N","remark":"Goods returned DAMAGED",)"
    R"("regrId":"tavoro","regrNm":"Tavoro","modrId":"tavoro","modrNm":"Tavoro","itemList":[)"
    R"({"itemSeq":1,"itemCd":"KE2NTU0000001","itemClsCd":"5020230100","itemNm":"Maize flour 2kg",)"
    R"("bcd":"","pkgUnitCd":"NT","pkg":2.0,"qtyUnitCd":"U","qty":2.0,"prc":15.0,"splyAmt":30.0,)"
    R"("dcRt":33.33,"dcAmt":10.0,"isrccCd":"","isrccNm":"","isrcRt":0.0,"isrcAmt":0.0,)"
    R"("taxTyCd":"B","taxblAmt":17.24,"taxAmt":2.76,"totAmt":20.0},)"
    R"({"itemSeq":2,"itemCd":"","itemClsCd":"8111","itemNm":"Delivery é","bcd":"","pkgUnitCd":"NT",)"
    R"("pkg":0.5,"qtyUnitCd":"U","qty":0.5,"prc":10.0,"splyAmt":5.0,"dcRt":0.0,"dcAmt":0.0,)"
    R"("isrccCd":"","isrccNm":"","isrcRt":0.0,"isrcAmt":0.0,"taxTyCd":"A","taxblAmt":5.0,)"
    R"("taxAmt":0.0,"totAmt":5.0}]})";

// The receipt of the same credit note: invcNo 12, orgInvcNo 9 and the customer match the sale
// body. curRcptNo 7 differs from totRcptNo 12, so mixing up the two counters would show.
constexpr std::string_view kReceiptBody =
    R"({"tin":"P051234567X","bhfId":"00","invcNo":12,"orgInvcNo":9,"curRcptNo":7,)"
    R"("totRcptNo":12,"custTin":"A123456789Z","custMblNo":"","rptNo":3,)"
    R"("rcptPbctDt":"20240531140209","intrlData":"ABCDEFGHIJKLMNOPQRSTUVWXYZ",)"
    R"("rcptSign":"QRSTUVWXYZ234567","jrnl":"","trdeNm":"Duka Ltd","adrs":"","topMsg":"",)"
    R"("btmMsg":"","prchrAcptcYn":"N","regrId":"tavoro","regrNm":"Tavoro","modrId":"tavoro",)"
    R"("modrNm":"Tavoro"})";

constexpr std::string_view kReceiptDto =
    R"({"ref":"CN-12","kind":"credit_note","invcNo":12,"curRcptNo":7,"totRcptNo":12,)"
    R"("sdcId":"KRACU0100000001","mrcNo":"WIS01000001","cuInvoiceNumber":"KRACU0100000001/7",)"
    R"("receiptDateTime":"2024-05-31T14:02:09","rcptSign":"QRSTUVWXYZ234567",)"
    R"("intrlData":"ABCDEFGHIJKLMNOPQRSTUVWXYZ","qrUrl":"https://etims-sbx.example/x",)"
    R"("taxSummary":[{"taxType":"A","taxable":500,"tax":0},{"taxType":"B","taxable":1724,"tax":276}],)"
    R"("delivery":"queued","error":null})";

// Covers number formats as well as order: 25.0 must keep its fraction and 16 must not gain one, or
// the text would differ.
TEST(SaleBodies, TheStoredBodiesReadAndWriteBackByteForByte) {
  const TrnsSalesSaveReq sale = expect_round_trip<TrnsSalesSaveReq>(kSaleBody);
  // Must stop the test on failure, since the next lines index into the list.
  ASSERT_EQ(sale.item_list.size(), 2u);
  // The discount of 10.0 on 30.0, as a percentage with two decimals.
  EXPECT_EQ(sale.item_list[0].dc_rt, 33.33);
  EXPECT_EQ(sale.tax_rt_e, 8);
  // The accented letter has to survive as raw UTF-8 and not come back as an escape.
  EXPECT_EQ(sale.item_list[1].item_nm, "Delivery é");
  const TrnsSalesRcptSaveReq receipt = expect_round_trip<TrnsSalesRcptSaveReq>(kReceiptBody);
  EXPECT_EQ(receipt.cur_rcpt_no, 7);
  // The stored text begins with `tin`, as KRA's sorted body would not.
  EXPECT_TRUE(kSaleBody.starts_with(R"({"tin":)"));
}

// The good body must give the same record as the plain reader; the broken ones must all give one
// and the same error, whatever was wrong with them.
TEST(SaleBodies, AStoredSaleBodyReadsBackOrFailsTheViewAsTheStoresError) {
  auto sale = read_stored_sale_body(kSaleBody);
  ASSERT_TRUE(sale);
  EXPECT_EQ(*sale, *read_record_text<TrnsSalesSaveReq>(kSaleBody));
  ASSERT_EQ(sale->item_list.size(), 2u);
  EXPECT_EQ(sale->item_list[1].item_nm, "Delivery é");
  // Renaming the list breaks the body by absence: "items" is an unknown member and is skipped, and
  // the required itemList is then missing.
  const std::string without_items = replaced(kSaleBody, R"("itemList":[)", R"("items":[)");
  // Three kinds of damage: a missing member, a text without its closing brace, and no text at all.
  for (const std::string_view broken :
       {std::string_view(without_items), kSaleBody.substr(0, kSaleBody.size() - 1),
        std::string_view("")}) {
    const auto read = read_stored_sale_body(broken);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error(), EtimsAgentError::storage_error());
  }
}

// Follows an archive through both of its forms, first as nested records and then as the single
// escaped string inside an ArchiveRequest.
TEST(SaleBodies, AnArchiveNestsTheThreeStoredTextsAsTheyAre) {
  // The pieces are joined in the table's declaration order, which the round trip depends on. 2500
  // and 276 cents are the sale's totAmt 25.0 and totTaxAmt 2.76.
  const std::string archive = std::string(R"({"doc":)") + std::string(kReceiptDto) + R"(,"sale":)" +
                              std::string(kSaleBody) + R"(,"receipt":)" +
                              std::string(kReceiptBody) +
                              R"(,"originalRef":"INV-9","amountCents":2500,"taxCents":276,)"
                              R"("issuedAt":1717153329000})";
  const Archive read = expect_round_trip<Archive>(archive);
  EXPECT_EQ(read.original_ref, "INV-9");
  // Nesting leaves no trace in the sale: written alone, it gives the stored text again.
  EXPECT_EQ(write_record_text(read.sale), kSaleBody);

  // A sale's archive: originalRef absent reads as null, and is written null.
  const std::string with_null =
      replaced(archive, R"("originalRef":"INV-9")", R"("originalRef":null)");
  // The comma goes with the member, so the text stays valid JSON and only the absence is tested.
  const std::string without = replaced(archive, R"("originalRef":"INV-9",)", "");
  auto absent = read_record_text<Archive>(without);
  ASSERT_TRUE(absent) << absent.error().what;
  EXPECT_EQ(absent->original_ref, std::nullopt);
  // The output is compared with the null form and not with the input, because an absent member
  // comes back as an explicit null.
  EXPECT_EQ(write_record_text(*absent), with_null);

  // The body posted to the ledger carries the archive as one string, before `ref`.
  const std::string posted = write_record_text(ArchiveRequest{archive, "cloud_x"});
  // The backslashes show that the archive was escaped as a string; a nested object would begin
  // with a bare brace.
  EXPECT_TRUE(posted.starts_with(R"({"archive":"{\"doc\":{\"ref\":)")) << posted;
  EXPECT_TRUE(posted.ends_with(R"(","ref":"cloud_x"})")) << posted;
  auto back = read_record_text<ArchiveRequest>(posted);
  ASSERT_TRUE(back) << back.error().what;
  // Unescaping must return the archive's exact bytes, not just an equal record.
  EXPECT_EQ(back->archive, archive);
}

// Each row gives a label, the record type to read, a text with one change and a part of the
// message expected. Nested refusals are chained from the outside in, and items count from 0, so
// the second line of the sale is "item 1". The rate 16.0 is refused although its value is whole,
// because the member is an integer. In the archive row originalRef is also absent, but it is
// optional, so the fault named is in doc.
TEST(SaleBodies, AStoredBodyThatBreaksItsRulesDoesNotReadBack) {
  const std::string item_start = R"({"itemSeq":1,)";
  expect_refusals({
      {"without remark", refusal<TrnsSalesSaveReq>,
       replaced(kSaleBody, R"("remark":"Goods returned DAMAGED",)", ""),
       "struct TrnsSalesSaveReq: missing member `remark`"},
      {"a null text", refusal<TrnsSalesSaveReq>,
       replaced(kSaleBody, R"("custNm":"Wanjiku Stores")", R"("custNm":null)"),
       "member `custNm`: invalid null"},
      {"a rate with a fraction", refusal<TrnsSalesSaveReq>,
       replaced(kSaleBody, R"("taxRtB":16)", R"("taxRtB":16.0)"), "member `taxRtB`"},
      {"an amount written as text", refusal<TrnsSalesSaveReq>,
       replaced(kSaleBody, R"("totAmt":25.0)", R"("totAmt":"25.0")"),
       "member `totAmt`: expected a number"},
      {"a not finite amount written null", refusal<TrnsSalesSaveReq>,
       replaced(kSaleBody, R"("totAmt":25.0)", R"("totAmt":null)"), "invalid null"},
      {"an item without its tax type", refusal<TrnsSalesSaveReq>,
       replaced(kSaleBody, R"("taxTyCd":"A",)", ""),
       "member `itemList`: item 1: struct TrnsSalesSaveItem: missing member `taxTyCd`"},
      {"an item sequence with a fraction", refusal<TrnsSalesSaveReq>,
       replaced(kSaleBody, item_start, R"({"itemSeq":1.5,)"), "member `itemSeq`"},
      {"the receipt without its signature", refusal<TrnsSalesRcptSaveReq>,
       replaced(kReceiptBody, R"("rcptSign":"QRSTUVWXYZ234567",)", ""),
       "struct TrnsSalesRcptSaveReq: missing member `rcptSign`"},
      {"an archive whose doc does not read", refusal<Archive>,
       std::string(R"({"doc":{"ref":"x"},"sale":)") + std::string(kSaleBody) + R"(,"receipt":)" +
           std::string(kReceiptBody) + R"(,"amountCents":1,"taxCents":0,"issuedAt":1})",
       "struct Archive: member `doc`: struct EtimsReceiptDto: missing member"},
  });
  // An extra key reads normally.
  EXPECT_EQ(refusal<TrnsSalesSaveReq>(replaced(kSaleBody, R"("bcd":"","pkgUnitCd":"NT","pkg":2.0)",
                                               R"("bcd":"","extra":[1],"pkgUnitCd":"NT","pkg":2.0)")
                                          .insert(1, R"("newer":{"a":null},)")),
            "");
}

// Tests both sides of the limit by the message: at 128 levels the text parses and the member is
// refused for its type, at 129 the text itself is refused and no member is reached.
TEST(SaleBodies, NestingDeeperThanTheLimitIsRefusedBeforeItIsRead) {
  // Builds an object whose tin holds the number 1 inside the given count of arrays, so the depth
  // is that count plus one for the object.
  const auto nested = [](std::size_t arrays) {
    std::string text = R"({"tin":)";
    for (std::size_t i = 0; i < arrays; ++i) text += "[";
    text += "1";
    for (std::size_t i = 0; i < arrays; ++i) text += "]";
    return text + "}";
  };
  // The object and 127 arrays are 128 levels: parsed, then refused as a member.
  EXPECT_NE(refusal<TrnsSalesRcptSaveReq>(nested(kMaxRecordDepth - 1)).find("member `tin`"),
            std::string::npos);
  // With 128 arrays the object makes 129 levels, one more than allowed.
  EXPECT_NE(refusal<TrnsSalesRcptSaveReq>(nested(kMaxRecordDepth)).find("does not read"),
            std::string::npos);
}

// Several cases pin the order of the rules. "Shortage of stock" contains "short" but must give
// "05", and "missing qty on delivery" contains "missing" but must give "01". "Missing item" has no
// quantity word and falls to "02". The empty reason and "07" match nothing and give "06".
TEST(SaleBodies, RefundReasonCodesFollowTheFirstRuleThatMatches) {
  struct Case {
    const char* reason;
    const char* code;
  };
  const Case cases[] = {
      {"Goods returned DAMAGED", "03"},
      {"Shortage of stock", "05"},
      {"Customer changed mind", "06"},
      {"02", "02"},
      {"  05  ", "05"},
      {"07", "06"},
      {"Expired milk", "04"},
      {"missing qty on delivery", "01"},
      {"Missing item", "02"},
      {"delivered less than ordered", "01"},
      {"short by two", "01"},
      {"raw material shortage", "05"},
      {"faulty and expired", "03"},
      {"Pricing MISTAKE", "02"},
      {"", "06"},
  };
  // The reason is printed on failure, since the codes alone would not tell which case broke.
  for (const Case& c : cases) EXPECT_EQ(refund_reason_code(c.reason), c.code) << c.reason;
}

}  // namespace
}  // namespace tavoro::etims
