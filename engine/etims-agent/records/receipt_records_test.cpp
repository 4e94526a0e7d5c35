/*
 * Checks that a signed receipt comes back from reading and writing as the same text, and that a
 * text which breaks its rules is refused with a reason. One complete receipt is the base, and the
 * tests swap single pieces of it to reach a rejected receipt, another spelling of the kind or a
 * broken member. The last tests cover the invoice number text and the lookup of one string member
 * in stored receipt text, which answers none where the record reader would give a reason.
 */
#include "etims-agent/records/receipt_records.hpp"

#include <gtest/gtest.h>

#include <string>

#include "etims-agent/records/local_records.hpp"
#include "etims-agent/testing/record_texts.hpp"

namespace tavoro::etims {
namespace {

using testing::expect_refusals;
using testing::expect_round_trip;
using testing::refusal;
using testing::replaced;

// `error` is spelled out as null because a receipt writes a none that way; without it the text
// would not equal what is written back.
constexpr std::string_view kReceipt =
    R"({"ref":"INV-1","kind":"sale","invcNo":101,"curRcptNo":7,"totRcptNo":101,)"
    R"("sdcId":"KRACU0100000001","mrcNo":"WIS01000001","cuInvoiceNumber":"KRACU0100000001/7",)"
    R"("receiptDateTime":"2024-05-31T14:02:09","rcptSign":"QRSTUVWXYZ234567",)"
    R"("intrlData":"ABCDEFGHIJKLMNOP","qrUrl":"https://etims-sbx.example/x?Data=P05123456)"
    R"(7X00QRSTUVWXYZ234567","taxSummary":[{"taxType":"B","taxable":86207,"tax":13793},)"
    R"({"taxType":"E","taxable":1000,"tax":80}],"delivery":"queued","error":null})";

TEST(ReceiptRecords, TheSignedReceiptReadsAndWritesBackByteForByte) {
  const EtimsReceiptDto receipt = expect_round_trip<EtimsReceiptDto>(kReceipt);
  ASSERT_EQ(receipt.tax_summary.size(), 2u);
  // Bands keep the order of the text, so the second one is E.
  EXPECT_EQ(receipt.tax_summary[1], (TaxSummaryItem{EtimsTaxType::E, 1000, 80}));
  // A rejected document's receipt carries the row's error text.
  EtimsReceiptDto rejected = receipt;
  rejected.delivery = "rejected";
  rejected.error = "KRA refused the item code.";
  EXPECT_EQ(write_record_text(rejected),
            replaced(kReceipt, R"("delivery":"queued","error":null)",
                     R"("delivery":"rejected","error":"KRA refused the item code.")"));
  // An empty summary is written as `[]`: a list that is not optional counts as present even with
  // no items.
  expect_round_trip<EtimsReceiptDto>(replaced(
      kReceipt,
      R"([{"taxType":"B","taxable":86207,"tax":13793},{"taxType":"E","taxable":1000,"tax":80}])",
      "[]"));
}

TEST(ReceiptRecords, TheKindReadsFromItsWordOrItsOneMemberObject) {
  // The object form stands for its one member name as long as the value is null.
  auto tagged = read_record_text<EtimsReceiptDto>(
      replaced(kReceipt, R"("kind":"sale")", R"("kind":{"credit_note":null})"));
  ASSERT_TRUE(tagged) << tagged.error().what;
  EXPECT_EQ(tagged->kind, DocKind::CreditNote);
  // Reading takes an absent `error` as none, and writing puts the null back, so the output equals
  // the full text and not the shortened input.
  auto no_error = read_record_text<EtimsReceiptDto>(replaced(kReceipt, R"(,"error":null)", ""));
  ASSERT_TRUE(no_error) << no_error.error().what;
  EXPECT_EQ(write_record_text(*no_error), kReceipt);
}

TEST(ReceiptRecords, AStoredReceiptThatBreaksItsRulesDoesNotRead) {
  // The reason names the place: dropping the tax of 80 fails in item 1 of `taxSummary`, inside
  // struct TaxSummaryItem. A receipt number in quotes is refused and not converted.
  expect_refusals({
      {"without delivery", refusal<EtimsReceiptDto>,
       replaced(kReceipt, R"("delivery":"queued",)", ""), "missing member `delivery`"},
      {"a capital in the kind", refusal<EtimsReceiptDto>,
       replaced(kReceipt, R"("kind":"sale")", R"("kind":"Sale")"),
       "member `kind`: unknown word `Sale`, expected one of `sale`, `credit_note`"},
      {"a tagged kind with a value", refusal<EtimsReceiptDto>,
       replaced(kReceipt, R"("kind":"sale")", R"("kind":{"sale":1})"), "member `kind`"},
      {"a summary band without its tax", refusal<EtimsReceiptDto>,
       replaced(kReceipt, R"(,"tax":80)", ""), "struct TaxSummaryItem: missing member `tax`"},
      {"a band letter outside A to E", refusal<EtimsReceiptDto>,
       replaced(kReceipt, R"("taxType":"E")", R"("taxType":"F")"), "unknown word `F`"},
      {"a receipt number as text", refusal<EtimsReceiptDto>,
       replaced(kReceipt, R"("curRcptNo":7)", R"("curRcptNo":"7")"), "member `curRcptNo`"},
  });
}

TEST(ReceiptRecords, TheControlUnitNumberHasNoLeadingZeros) {
  EXPECT_EQ(cu_invoice_number("KRACU0100000001", 7), "KRACU0100000001/7");
  EXPECT_EQ(cu_invoice_number("KRACU0100000001", 1200), "KRACU0100000001/1200");
}

TEST(ReceiptRecords, TheJournalTakesSingleMembersAndFallsBack) {
  EXPECT_EQ(stored_receipt_text(kReceipt, "cuInvoiceNumber"), "KRACU0100000001/7");
  EXPECT_EQ(stored_receipt_text(kReceipt, "receiptDateTime"), "2024-05-31T14:02:09");
  // A member of another type, a missing one, broken JSON and a JSON value that is no object give
  // the same none, so a caller can fall back without telling them apart.
  EXPECT_EQ(stored_receipt_text(kReceipt, "invcNo"), std::nullopt);  // not a string
  EXPECT_EQ(stored_receipt_text(kReceipt, "absent"), std::nullopt);
  EXPECT_EQ(stored_receipt_text("{not json", "cuInvoiceNumber"), std::nullopt);
  EXPECT_EQ(stored_receipt_text("[1,2]", "cuInvoiceNumber"), std::nullopt);
}

}  // namespace
}  // namespace tavoro::etims
