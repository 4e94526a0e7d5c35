/*
 * Checks the issue envelope, its sale and credit note bodies, cloud references and payment types.
 * The envelope is read first and its untouched `input` is then read as a body, the two steps an
 * issue goes through. The constant texts are the base for round trips and, with one piece
 * replaced, for the refusals. Reading proves only the shape of a record: a credit note without
 * lines is accepted here.
 */
#include "etims-agent/records/issue_records.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "etims-agent/testing/record_texts.hpp"

namespace tavoro::etims {
namespace {

using testing::expect_refusals;
using testing::expect_round_trip;
using testing::refusal;
using testing::replaced;

// Every optional member is present, so the round trip covers the full field order. The amounts
// agree: 2.5 × 11650 = 29125, and the 16 percent tax contained in that is 29125 × 16 / 116, about
// 4017.
constexpr std::string_view kLine =
    R"({"name":"Maize flour 2kg","itemClassCode":"5020230100","packagingUnit":"NT",)"
    R"("quantityUnit":"U","taxType":"B","quantity":2.5,"unitPrice":11650,"lineTotal":29125,)"
    R"("lineTax":4017,"discount":0,"itemCode":"KE2NTU0000001","kind":"goods"})";

// The line carries only its required members, which shows that totals, discount, item code and
// kind may be absent.
constexpr std::string_view kSale =
    R"({"traderInvoiceNumber":"INV-1","date":"2024-05-31","paymentType":"MOBILE_MONEY",)"
    R"("customer":{"pin":"P051234567X","name":"Wanjiku"},"lines":[{"name":"Tea","itemClassCode":"50",)"
    R"("packagingUnit":"NT","quantityUnit":"U","taxType":"A","quantity":2,"unitPrice":5000}]})";

// Lines, payment type and customer are left out; all three are optional in a credit note.
constexpr std::string_view kCreditNote =
    R"({"traderInvoiceNumber":"CN-1","originalTraderInvoiceNumber":"INV-1","date":"2024-06-01",)"
    R"("reason":"Damaged"})";

TEST(IssueRecords, TheEnvelopeKeepsItsInputAsGiven) {
  // `originalRef` is written out as null because the writer always puts that key in; without it
  // the round trip would not match.
  const std::string issue =
      std::string(R"({"ref":"INV-1","kind":"sale","originalRef":null,"input":)") +
      std::string(kSale) + "}";
  const Issue read = expect_round_trip<Issue>(issue);
  // Read straight from the kept JSON value, before any body type is applied.
  EXPECT_EQ(read.input.value().at("paymentType"), "MOBILE_MONEY");
  auto body = read_record<SaleInput>(read.input.value());
  ASSERT_TRUE(body) << body.error().what;
  // The text has the integer 2, and a double member accepts it.
  EXPECT_EQ(body->lines.at(0).quantity, 2.0);
  EXPECT_EQ(body->customer->pin, "P051234567X");

  // originalRef absent reads as null; an input of null is a value, kept.
  auto absent = read_record_text<Issue>(R"({"ref":"CN-1","kind":"credit_note","input":null})");
  ASSERT_TRUE(absent) << absent.error().what;
  EXPECT_EQ(absent->original_ref, std::nullopt);
  EXPECT_TRUE(absent->input.value().is_null());
  // The absent `originalRef` comes back as an explicit null, so this input would not pass a
  // byte-for-byte round trip.
  EXPECT_EQ(write_record_text(*absent),
            R"({"ref":"CN-1","kind":"credit_note","originalRef":null,"input":null})");
  // The array form takes its values in spec order: ref, kind, originalRef, input. The inner [1,2]
  // is the input itself, hence a size of 2.
  EXPECT_EQ(read_record_text<Issue>(R"(["X","sale",null,[1,2]])")->input.value().size(), 2u);
}

TEST(IssueRecords, BodiesAndLinesReadAndWriteBackByteForByte) {
  const Line line = expect_round_trip<Line>(kLine);
  EXPECT_EQ(line.line_tax, 4017);
  const CreditNoteInput note = expect_round_trip<CreditNoteInput>(kCreditNote);
  EXPECT_EQ(note.lines, std::nullopt);  // read, and refused later by the issuing step
  EXPECT_EQ(note.payment_type, std::nullopt);
  // A credit note's lines given as null read as not given.
  auto null_lines = read_record_text<CreditNoteInput>(
      replaced(kCreditNote, R"("reason":"Damaged")", R"("reason":"Damaged","lines":null)"));
  ASSERT_TRUE(null_lines) << null_lines.error().what;
  EXPECT_EQ(null_lines->lines, std::nullopt);
  // With both members none, and none left out, only the braces remain.
  EXPECT_EQ(write_record_text(Customer{}), "{}");
}

TEST(IssueRecords, ReadFailuresOfTheIssueRecords) {
  // The cases cover shape as well as type: an array of three is refused because the position of
  // `input` would be empty. A price of 116.5 fails as unitPrice is an integer, while a quantity
  // may have a fraction but must not be text. For a bad line inside a sale, the message gives the
  // list, the item's index from 0, the record and the member.
  expect_refusals({
      {"an issue without input", refusal<Issue>, R"({"ref":"X","kind":"sale"})",
       "struct Issue: missing member `input`"},
      {"an issue of another kind", refusal<Issue>, R"({"ref":"X","kind":"refund","input":1})",
       "unknown word `refund`"},
      {"an issue array of three", refusal<Issue>, R"(["X","sale",null])",
       "expected an array of 4 values"},
      {"a sale without payment type", refusal<SaleInput>,
       replaced(kSale, R"("paymentType":"MOBILE_MONEY",)", ""), "missing member `paymentType`"},
      {"a sale without lines", refusal<SaleInput>,
       replaced(
           kSale,
           R"(,"lines":[{"name":"Tea","itemClassCode":"50","packagingUnit":"NT","quantityUnit":"U","taxType":"A","quantity":2,"unitPrice":5000}])",
           ""),
       "missing member `lines`"},
      {"a price with a fraction", refusal<Line>, replaced(kLine, "11650", "116.5"),
       "member `unitPrice`"},
      {"a quantity as text", refusal<Line>, replaced(kLine, "2.5", R"("2.5")"),
       "member `quantity`: expected a number"},
      {"a line in a list that is not a line", refusal<SaleInput>,
       replaced(kSale, R"("unitPrice":5000)", R"("unitPrice":null)"),
       "member `lines`: item 0: struct Line: member `unitPrice`: invalid null"},
      {"a customer's name as a number", refusal<SaleInput>,
       replaced(kSale, R"("name":"Wanjiku")", R"("name":7)"), "struct Customer"},
      {"a credit note without its reason", refusal<CreditNoteInput>,
       replaced(kCreditNote, R"(,"reason":"Damaged")", ""), "missing member `reason`"},
  });
}

TEST(IssueRecords, CloudReferencesAreFortyLowerCaseHexDigits) {
  const std::string digits(40, 'a');
  EXPECT_TRUE(is_cloud_ref("cloud_" + digits));
  // Uses each of the sixteen digits; 16 + 16 + 8 characters make the 40.
  EXPECT_TRUE(is_cloud_ref("cloud_0123456789abcdef0123456789abcdef01234567"));
  EXPECT_FALSE(is_cloud_ref("cloud_" + std::string(40, 'A')));
  // Lengths of 39 and 41 lie just either side of the limit. The next case has the right length, so
  // only its last character, "g", can cause the refusal.
  EXPECT_FALSE(is_cloud_ref("cloud_" + std::string(39, 'a')));
  EXPECT_FALSE(is_cloud_ref("cloud_" + std::string(41, 'a')));
  EXPECT_FALSE(is_cloud_ref("cloud_" + std::string(39, 'a') + "g"));
  EXPECT_FALSE(is_cloud_ref("CLOUD_" + digits));
}

TEST(IssueRecords, PaymentTypesAreExactTextsWithTheirKraCodes) {
  struct Case {
    const char* text;
    const char* code;
  };
  const Case cases[] = {{"CASH", "01"}, {"CREDIT", "02"},       {"BANK", "04"},
                        {"CARD", "05"}, {"MOBILE_MONEY", "06"}, {"OTHER", "07"}};
  for (const Case& c : cases) {
    // Two readers are checked against each other: this one gives the code or an error, while
    // `read_payment_type` gives the enum value that is turned back into the same text.
    auto code = parse_payment_type(c.text);
    ASSERT_TRUE(code) << c.text;
    EXPECT_EQ(*code, c.code);
    EXPECT_EQ(payment_type_text(*read_payment_type(c.text)), c.text);
  }
  // Case, a leading space and a space in place of the underscore all count. "03" shows that a
  // code-like number is not taken as a text.
  for (const char* wrong : {"cash", "Cash", " CASH", "MOBILE MONEY", "03", ""}) {
    auto refused = parse_payment_type(wrong);
    ASSERT_FALSE(refused) << wrong;
    // The payload is the same for each wrong text and does not repeat the text itself.
    EXPECT_EQ(agent_error_payload(refused.error()),
              (ErrorPayload{"INVALID_INPUT", "The payment type is not valid."}));
  }
}

}  // namespace
}  // namespace tavoro::etims
