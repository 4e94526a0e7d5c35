/*
 * Pins the JSON text of a purchase, a page of purchases, an answer to a purchase and its
 * confirmation. One full purchase is the base: the round-trip tests read and write it alone or
 * embedded in a larger record, and the refusal table edits one spot of it, or gives a small text
 * of its own, so that a refusal has one cause. The expected reasons are fragments, since a whole
 * reason starts with the name of the outer struct.
 */
#include "etims-agent/records/purchase_records.hpp"

#include <gtest/gtest.h>

#include <string>

#include "etims-agent/testing/record_texts.hpp"

namespace tavoro::etims {
namespace {

using testing::expect_refusals;
using testing::expect_round_trip;
using testing::refusal;
using testing::replaced;

// The writer follows the member table and not the input, so this text survives a round trip only
// with its members in table order and without spaces.
constexpr std::string_view kPurchase =
    R"({"id":"P000111222A-00-INV-77","supplierName":"Mills Ltd","supplierPin":"P000111222A",)"
    R"("invoiceNumber":"INV-77","date":"2024-05-30","total":116000,"tax":16000,)"
    R"("supplierBranch":"00","receiptType":"S","paymentType":"CREDIT","lines":[)"
    R"({"name":"Maize","itemCode":"KE1NTXU0000001","itemClassCode":"5020230100",)"
    R"("packagingUnit":"BG","quantityUnit":"KG","taxType":"B","quantity":2.5,"unitPrice":46400,)"
    R"("discount":250,"total":116000}]})";

TEST(PurchaseRecords, APurchaseReadsAndWritesBackWithAbsentMembersLeftOut) {
  expect_round_trip<EtimsPurchase>(kPurchase);
  // `id` alone is enough for a purchase; `lines` then stays none, which is not the same as an
  // empty list.
  const EtimsPurchase bare = expect_round_trip<EtimsPurchase>(R"({"id":"x--"})");
  EXPECT_EQ(bare.lines, std::nullopt);
  // Null and absent are both none, and none is never written.
  auto nulls = read_record_text<EtimsPurchase>(
      R"({"id":"x--","supplierName":null,"paymentType":null,"lines":[{"name":"Item",)"
      R"("quantity":1,"unitPrice":0,"total":0,"taxType":null}]})");
  ASSERT_TRUE(nulls) << nulls.error().what;
  // `quantity` is a double, so the 1 that was read comes back as 1.0, while the integer prices
  // stay 0.
  EXPECT_EQ(write_record_text(*nulls),
            R"({"id":"x--","lines":[{"name":"Item","quantity":1.0,"unitPrice":0,"total":0}]})");
  expect_round_trip<EtimsPurchasesPage>(
      std::string(R"({"items":[)") + std::string(kPurchase) +
      R"(],"lastUpdated":"2024-05-31T14:02:09+03:00","since":"20240531140209"})");
  expect_round_trip<EtimsPurchasesPage>(R"({"items":[]})");
}

TEST(PurchaseRecords, TheAnswerAndItsConfirmationRoundTrip) {
  const std::string input = std::string(R"({"purchase":)") + std::string(kPurchase) +
                            R"(,"accept":true,"date":"2024-05-31","paymentType":"BANK"})";
  const EtimsPurchaseAcceptInput answer = expect_round_trip<EtimsPurchaseAcceptInput>(input);
  // Inside an answer `lines` is a plain list that must be given, though it may be empty; a
  // purchase on its own may lack it.
  EXPECT_EQ(answer.purchase.lines.size(), 1u);
  EXPECT_EQ(answer.payment_type, EtimsPaymentType::Bank);
  expect_round_trip<EtimsPurchaseAcceptInput>(
      R"({"purchase":{"id":"a","lines":[]},"accept":false})");
  expect_round_trip<EtimsPurchaseAcceptResult>(R"({"id":"a","status":"rejected"})");
  // The array form gives the values by position in table order: `id`, then `status`.
  auto listed = read_record_text<EtimsPurchaseAcceptResult>(R"(["a","accepted"])");
  ASSERT_TRUE(listed) << listed.error().what;
  EXPECT_EQ(listed->status, PurchaseAnswer::Accepted);
}

TEST(PurchaseRecords, ARecordThatBreaksTheRulesIsRefusedWhole) {
  // Nested reasons read from the outside in: tax type `b` gives struct EtimsPurchase, member
  // `lines`, item 0, struct EtimsPurchaseLine, member `taxType`, and the row looks for the inner
  // struct's name.
  expect_refusals({
      {"a lower-case payment type", refusal<EtimsPurchase>,
       replaced(kPurchase, R"("CREDIT")", R"("credit")"), "member `paymentType`: unknown word"},
      {"a receipt type other than S or R", refusal<EtimsPurchase>,
       replaced(kPurchase, R"("receiptType":"S")", R"("receiptType":"X")"), "member `receiptType`"},
      {"a tax type outside A to E", refusal<EtimsPurchase>,
       replaced(kPurchase, R"("taxType":"B")", R"("taxType":"b")"), "struct EtimsPurchaseLine"},
      {"a total with a fraction", refusal<EtimsPurchase>,
       replaced(kPurchase, R"("tax":16000)", R"("tax":160.5)"), "member `tax`"},
      {"a line without its total", refusal<EtimsPurchase>,
       replaced(kPurchase, R"(,"total":116000}])", "}]"), "missing member `total`"},
      {"no id", refusal<EtimsPurchase>, replaced(kPurchase, R"("id":"P000111222A-00-INV-77",)", ""),
       "missing member `id`"},
      {"an answered purchase without lines", refusal<EtimsPurchaseAcceptInput>,
       R"({"purchase":{"id":"a"},"accept":true})",
       "struct EtimsPurchaseAcceptInputPurchase: missing member `lines`"},
      {"an answer without accept", refusal<EtimsPurchaseAcceptInput>,
       R"({"purchase":{"id":"a","lines":[]}})", "missing member `accept`"},
      {"a confirmation of another status", refusal<EtimsPurchaseAcceptResult>,
       R"({"id":"a","status":"approved"})", "unknown word `approved`"},
      {"a confirmation without status", refusal<EtimsPurchaseAcceptResult>, R"(["a"])",
       "expected an array of 2 values"},
      {"a page without items", refusal<EtimsPurchasesPage>, R"({"since":"20240531140209"})",
       "missing member `items`"},
  });
}

}  // namespace
}  // namespace tavoro::etims
