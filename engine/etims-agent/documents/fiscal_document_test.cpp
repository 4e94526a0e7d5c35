/*
 * Tests the checks and the pricing of fiscal documents through tables of small changes to valid
 * input. Builder functions give a document, a credit note or a line that passes; each case changes
 * a fresh copy and states the sentence or the amounts it expects. Two helpers turn a result into
 * text, with "passed" for success, so that good and bad cases fit one table. The tests go from
 * single fields to whole documents, credit notes and JSON input, then to line amounts and band
 * totals. They share no mutable state.
 */
#include "etims-agent/documents/fiscal_document.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "core/json.hpp"
#include "etims-agent/testing/agent_fixture.hpp"

namespace tavoro::etims::fiscal_document_test {
namespace {

// Checks the code on the way, so each failure compared through this helper must also be
// INVALID_INPUT. Returns a copy, since the message view can point into the error.
std::string message_of(const EtimsAgentError& error) {
  EXPECT_EQ(etims_agent_error_code(error), "INVALID_INPUT");
  return std::string(etims_agent_error_message(error));
}

// "passed" is no sentence of the checks, so a success where a failure was expected shows up as a
// plain text mismatch.
template <class T>
std::string failure(const AgentResult<T>& result) {
  if (result) return "passed";
  return message_of(result.error());
}

Line goods_line() {
  return testing::band_b_line("Sugar 1kg", 2, 500);
}

// Has two lines so that a case can break the second and prove that the message counts from 1 and
// names the right line.
DocumentInput valid_document() {
  DocumentInput document;
  document.trader_invoice_number = "INV-1";
  document.date = "2025-03-01";
  document.payment_type = "CASH";
  document.lines = {goods_line(), goods_line()};
  document.customer_pin = "P051234567X";
  return document;
}

TEST(FiscalDocumentTest, ReferencesAreShortPlainTexts) {
  const struct {
    std::string ref;
    bool valid;
  } cases[] = {
      {"INV-42.a_b", true}, {std::string(50, 'a'), true},  {"INV,42", false}, {"INV 42", false},
      {"", false},          {std::string(51, 'a'), false}, {"INV-é", false},
  };
  // The limits are tested on both sides: 50 letters pass and 51 do not. "INV-é" is short enough
  // but has bytes outside ASCII.
  for (const auto& c : cases) {
    const auto checked = check_reference(c.ref);
    EXPECT_EQ(checked.has_value(), c.valid) << c.ref;
    if (!checked) {
      EXPECT_EQ(message_of(checked.error()),
                "A reference is 1 to 50 letters, digits, dashes, dots or underscores.");
    }
  }
}

TEST(FiscalDocumentTest, DatesReadTheirFirstTenBytes) {
  const struct {
    std::string text;
    std::optional<std::string> kra;
  } cases[] = {
      {"2025-03-01", "20250301"},
      {"2025-03-01T08:30:00+03:00", "20250301"},
      {"2024-02-29", "20240229"},
      {"2025-03-01\xc3\xa9", "20250301"},  // a character starts at the cut
      {"2025-03-01\xa9", std::nullopt},    // the cut splits a character
      {"2025-3-1", std::nullopt},
      {"2025-3-01xx", std::nullopt},
      {"2025-02-29", std::nullopt},
      {"2025-13-01", std::nullopt},
      {"2025/03/01", std::nullopt},
      {"", std::nullopt},
  };
  // "2025-3-1" is too short at 8 bytes. "2025-3-01xx" has 11, so it passes the length test and
  // fails on the dash expected at index 7, where it has a "0".
  for (const auto& c : cases) EXPECT_EQ(parse_document_date(c.text), c.kra) << c.text;
}

TEST(FiscalDocumentTest, KraPinsAreNormalisedThenChecked) {
  // Blanks go from the middle as well as from the ends.
  EXPECT_EQ(normalize_kra_pin(" p05123 4567x\t"), "P051234567X");
  const struct {
    std::string pin;
    bool valid;
  } cases[] = {
      {"P051234567X", true},   {"A000000000Z", true},  {"p051234567X", false},
      {" P051234567X", false}, {"P05123456X", false},  {"P0512345678", false},
      {"B051234567X", false},  {"P05123456AX", false}, {"P051234567XX", false},
  };
  // These texts go in without normalising, so lower case and a leading blank must fail. The other
  // refusals are a wrong first letter, a letter among the nine digits, a digit at the end and
  // lengths of 10 and 12.
  for (const auto& c : cases) EXPECT_EQ(is_kra_pin(c.pin), c.valid) << c.pin;
}

TEST(FiscalDocumentTest, TheFirstFailingCheckIsReported) {
  // Each case also breaks every later check, so only the order picks its message.
  using Change = std::function<void(DocumentInput&)>;
  // Breaks the checks from step `from` onwards: 1 is the date, 2 the payment type, 3 a line's
  // name; the PIN is broken in each call. With `from` 2 the date stays valid, so the payment type
  // is the first to fail.
  const auto break_later = [](DocumentInput& d, int from) {
    if (from <= 1) d.date = "01/03/2025";
    if (from <= 2) d.payment_type = "Cash";
    if (from <= 3) d.lines.back().name = " ";
    d.customer_pin = "P123";
  };
  // Several cases break two neighbouring checks at once, such as a zero quantity with a negative
  // price. Swapping those two checks would then change the message and fail the case.
  const struct {
    Change change;
    std::string message;
  } cases[] = {
      {[&](DocumentInput& d) { d.trader_invoice_number = "INV 1", break_later(d, 1); },
       "A reference is 1 to 50 letters, digits, dashes, dots or underscores."},
      {[&](DocumentInput& d) { break_later(d, 1); }, "The document needs a date."},
      {[&](DocumentInput& d) { break_later(d, 2); }, "The payment type is not valid."},
      {[&](DocumentInput& d) { d.payment_type = "CASH "; }, "The payment type is not valid."},
      {[&](DocumentInput& d) { d.lines.clear(), d.customer_pin = "P1"; },
       "A document needs 1 to 500 lines."},
      {[&](DocumentInput& d) { d.lines.assign(501, goods_line()); },
       "A document needs 1 to 500 lines."},
      {[&](DocumentInput& d) { d.lines[0].name = "  ", d.lines[1].tax_type = "Z"; },
       "Line 1 needs an item name."},
      {[&](DocumentInput& d) { d.lines[1].name = std::string(201, 'x'); },
       "Line 2 needs an item name."},
      {[&](DocumentInput& d) { d.lines[1].item_class_code = "5"; },
       "Line 2 needs a KRA item class code."},
      {[&](DocumentInput& d) { d.lines[1].item_class_code = "50201101001"; },
       "Line 2 needs a KRA item class code."},
      {[&](DocumentInput& d) { d.lines[1].item_class_code = "50A1"; },
       "Line 2 needs a KRA item class code."},
      {[&](DocumentInput& d) { d.lines[1].packaging_unit = "nt", d.lines[1].quantity = 0; },
       "Line 2 needs KRA packaging and quantity units."},
      {[&](DocumentInput& d) { d.lines[1].quantity_unit = "ABCDEF"; },
       "Line 2 needs KRA packaging and quantity units."},
      {[&](DocumentInput& d) { d.lines[1].tax_type = "b", d.lines[1].quantity = 0; },
       "Each line needs a KRA tax type (A to E)."},
      {[&](DocumentInput& d) { d.lines[1].tax_type = " B"; },
       "Each line needs a KRA tax type (A to E)."},
      {[&](DocumentInput& d) { d.lines[1].quantity = 0, d.lines[1].unit_price = -1; },
       "Line 2 needs a quantity above zero."},
      {[&](DocumentInput& d) { d.lines[1].quantity = std::nan(""); },
       "Line 2 needs a quantity above zero."},
      {[&](DocumentInput& d) { d.lines[1].quantity = 1'000'000'001; },
       "Line 2 needs a quantity above zero."},
      {[&](DocumentInput& d) { d.lines[1].unit_price = -1, d.lines[1].discount = -1; },
       "Line 2 needs a price."},
      {[&](DocumentInput& d) { d.lines[1].unit_price = 1'000'000'000'001; },
       "Line 2 needs a price."},
      {[&](DocumentInput& d) { d.lines[1].discount = -1, d.customer_pin = "x"; },
       "Line 2 has a negative discount."},
      {[&](DocumentInput& d) { d.customer_pin = "P05123456X"; },
       "The customer's KRA PIN is not valid (for example P051234567X)."},
      // What passes.
      {[&](DocumentInput& d) { d.customer_pin = " p051234567x "; }, "passed"},
      {[&](DocumentInput& d) { d.customer_pin.reset(); }, "passed"},
      {[&](DocumentInput& d) { d.lines[1].unit_price = 0, d.lines[1].quantity = 1e9; }, "passed"},
      {[&](DocumentInput& d) { d.lines.assign(500, goods_line()); }, "passed"},
      {[&](DocumentInput& d) { d.lines[0].name = std::string(100, '\xc3') + "\xa9"; }, "passed"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // A fresh document for each case keeps one change from leaking into the next.
    DocumentInput document = valid_document();
    cases[i].change(document);
    const auto checked = check_document_input(document);
    EXPECT_EQ(checked ? "passed" : message_of(checked.error()), cases[i].message) << "case " << i;
  }
}

// The payment type is left unset to exercise the default, and the reason has blanks around it to
// exercise the trimming.
CreditNoteInput valid_credit_note() {
  CreditNoteInput credit;
  credit.trader_invoice_number = "CN-1";
  credit.original_trader_invoice_number = "INV-1";
  credit.date = "2025-03-02";
  credit.reason = "  Damaged box \n";
  credit.lines = std::vector<Line>{goods_line()};
  return credit;
}

TEST(FiscalDocumentTest, CreditNotesAreCheckedBeforeTheDocument) {
  using Change = std::function<void(CreditNoteInput&)>;
  // The cases tell lines that are absent from lines that are empty: reset gives the credit note's
  // own sentence, clear gives the line count sentence of every document. "inv-1" passes because
  // the own number is compared with the original by exact case.
  const struct {
    Change change;
    std::string message;
  } cases[] = {
      {[](CreditNoteInput& c) { c.lines.reset(), c.reason = "", c.date = "x"; },
       "List what the credit note takes off: KRA needs each line."},
      {[](CreditNoteInput& c) { c.reason = " \t ", c.trader_invoice_number = "INV-1"; },
       "The credit note needs a reason."},
      {[](CreditNoteInput& c) { c.reason = std::string(201, 'r'); },
       "The credit note needs a reason."},
      {[](CreditNoteInput& c) { c.trader_invoice_number = "INV-1", c.date = "x"; },
       "The credit note needs its own reference."},
      {[](CreditNoteInput& c) { c.lines->clear(); }, "A document needs 1 to 500 lines."},
      {[](CreditNoteInput& c) { c.payment_type = "cash"; }, "The payment type is not valid."},
      {[](CreditNoteInput& c) { c.trader_invoice_number = "inv-1"; }, "passed"},
      {[](CreditNoteInput& c) { c.reason = std::string(200, 'r'); }, "passed"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    CreditNoteInput credit = valid_credit_note();
    cases[i].change(credit);
    // The first case breaks the lines, the reason and the date together and must report the lines.
    EXPECT_EQ(failure(check_credit_note_input(credit)), cases[i].message) << "case " << i;
  }

  const auto document = check_credit_note_input(valid_credit_note());
  // A fatal assertion ends the test here, so the dereferences below run only on a document that
  // exists.
  ASSERT_TRUE(document);
  EXPECT_EQ(document->payment_type, "CASH");
  EXPECT_EQ(document->reason, "Damaged box");
  EXPECT_EQ(document->original_trader_invoice_number, "INV-1");
}

TEST(FiscalDocumentTest, AnIssueInputIsReadByItsKind) {
  const std::string line =
      R"({"name":"Tea","itemClassCode":"50201","packagingUnit":"NT","quantityUnit":"U",)"
      R"("taxType":"B","quantity":1,"unitPrice":100})";
  // The issue's reference is "REF-1" while the inputs say "INV-1" or "CN-1". The mismatch is not
  // an error at this level, as the sale below is read successfully.
  const auto issue = [](DocKind kind, const std::string& input) {
    return Issue{"REF-1", kind, std::nullopt, core::RawJson(core::Json::parse(input))};
  };
  const std::string sale = R"({"traderInvoiceNumber":"INV-1","date":"2025-03-01",)"
                           R"("paymentType":"MOBILE_MONEY","customer":{"name":"Wanjiku"},)"
                           R"("lines":[)" +
                           line + "]}";
  const auto read = read_issue_document(issue(DocKind::Sale, sale));
  ASSERT_TRUE(read) << failure(read);
  EXPECT_EQ(read->customer_name, "Wanjiku");
  // The customer has a name only: the PIN must stay empty and still pass, since it is checked only
  // when given.
  EXPECT_FALSE(read->customer_pin);
  EXPECT_FALSE(read->reason);

  const std::string incomplete = "The eTIMS details are incomplete. Check them and try again.";
  // Each text is well-formed JSON of the wrong shape: not an object, a missing field, a line with
  // only a name, or a price of 1.5 where whole cents are needed. All give the same sentence,
  // without naming the field.
  const std::string unread[] = {
      "[]",
      "null",
      R"({"date":"2025-03-01","paymentType":"CASH","lines":[]})",
      R"({"traderInvoiceNumber":"INV-1","date":"2025-03-01","paymentType":"CASH",)"
      R"("lines":[{"name":"Tea"}]})",
      R"({"traderInvoiceNumber":"INV-1","date":"2025-03-01","paymentType":"CASH",)"
      R"("lines":[{"name":"Tea","itemClassCode":"50201","packagingUnit":"NT",)"
      R"("quantityUnit":"U","taxType":"B","quantity":1,"unitPrice":1.5}]})",
  };
  for (const std::string& input : unread) {
    EXPECT_EQ(failure(read_issue_document(issue(DocKind::Sale, input))), incomplete) << input;
  }
  // A sale's input is not a credit note's: its reason is required.
  EXPECT_EQ(failure(read_issue_document(issue(DocKind::CreditNote, sale))), incomplete);
  // Without lines this still reads as a credit note, because they are optional in the record; the
  // refusal then comes from the check, with its more helpful sentence.
  const std::string credit = R"({"traderInvoiceNumber":"CN-1","originalTraderInvoiceNumber":)"
                             R"("INV-1","date":"2025-03-02","reason":"Goodwill"})";
  EXPECT_EQ(failure(read_issue_document(issue(DocKind::CreditNote, credit))),
            "List what the credit note takes off: KRA needs each line.");
}

// Gives both exact amounts, which then decide the result: the expected gross follows `total`, not
// the quantity and price inherited from goods_line.
Line exact_line(std::string tax_type, std::int64_t total, std::int64_t tax) {
  Line line = goods_line();
  line.tax_type = std::move(tax_type);
  line.line_total = total;
  line.line_tax = tax;
  return line;
}

// Leaves the exact total and VAT unset, so the amounts have to be worked out from quantity, price
// and discount.
Line priced_line(std::string tax_type, double quantity, std::int64_t unit_price,
                 std::optional<std::int64_t> discount = std::nullopt) {
  Line line = goods_line();
  line.tax_type = std::move(tax_type);
  line.quantity = quantity;
  line.unit_price = unit_price;
  line.discount = discount;
  return line;
}

TEST(FiscalDocumentTest, LinesArePricedExactlyOrFromTheirPrice) {
  // Equals kMaxExactLineTotalCents but is written out, so a change of that limit is noticed here.
  // The limit itself is accepted and one cent more is refused.
  constexpr std::int64_t kMaxExact = 9'007'199'254'740'991;
  Line discounted_exact = exact_line("B", 11600, 1600);
  discounted_exact.discount = 500;  // already off the total: only carried
  Line over_discounted = exact_line("B", 11600, 1600);
  // Total and discount add up to kMaxExact + 1, so the gross is one cent past the limit although
  // each amount alone is within it.
  over_discounted.discount = kMaxExact - 11599;
  Line negative_discount = exact_line("B", 11600, 1600);
  negative_discount.discount = -1;
  // One exact amount without the other is refused, even a VAT of 0: what counts is that it is
  // present, not its value.
  Line total_only = goods_line();
  total_only.line_total = 1000;
  Line tax_only = goods_line();
  tax_only.line_tax = 0;
  // For band B the VAT inside 11600 is 11600 × 16 / 116 = 1600; 1599 and 1601 pass, being one cent
  // off, and 1598 does not. Amounts from a price are rounded: 3 × 333 = 999 holds 137.79, so 138,
  // and 0.5 × 101 = 50.5 becomes 51. A discount of 5000 on 1000 is cut to 1000, which leaves a net
  // of zero.
  const struct {
    Line line;
    std::optional<LineAmounts> amounts;  // {gross, discount, net, tax, taxable}
    std::string message;
  } cases[] = {
      {exact_line("B", 11600, 1600), LineAmounts{11600, 0, 11600, 1600, 10000}, ""},
      {exact_line("B", 11600, 1599), LineAmounts{11600, 0, 11600, 1599, 10001}, ""},
      {exact_line("B", 11600, 1601), LineAmounts{11600, 0, 11600, 1601, 9999}, ""},
      {exact_line("B", 11600, 1598), {}, "The line VAT does not match its KRA tax band."},
      {exact_line("E", 10800, 800), LineAmounts{10800, 0, 10800, 800, 10000}, ""},
      {exact_line("E", 10800, 1600), {}, "The line VAT does not match its KRA tax band."},
      {exact_line("A", 1000, 0), LineAmounts{1000, 0, 1000, 0, 1000}, ""},
      {exact_line("A", 1000, 1), {}, "Check the exact line total and VAT."},
      {exact_line("D", 0, 0), LineAmounts{0, 0, 0, 0, 0}, ""},
      {exact_line("B", -1, 0), {}, "Check the exact line total and VAT."},
      {exact_line("B", 100, 101), {}, "Check the exact line total and VAT."},
      {exact_line("B", 100, -1), {}, "Check the exact line total and VAT."},
      {exact_line("B", kMaxExact + 1, 0), {}, "Check the exact line total and VAT."},
      // (2 × (2^53 − 1) × 16 + 116) / 232, which overflows 64 bits on the way.
      {exact_line("B", kMaxExact, 1'242'372'310'998'757),
       LineAmounts{kMaxExact, 0, kMaxExact, 1'242'372'310'998'757,
                   kMaxExact - 1'242'372'310'998'757},
       ""},
      {discounted_exact, LineAmounts{12100, 500, 11600, 1600, 10000}, ""},
      {over_discounted, {}, "Check the exact line total and VAT."},
      {negative_discount, {}, "Check the exact line total and VAT."},
      {exact_line("F", 100, 0), {}, "Each line needs a KRA tax type (A to E)."},
      {total_only, {}, "Send both the exact line total and VAT."},
      {tax_only, {}, "Send both the exact line total and VAT."},
      {priced_line("B", 3, 333, 0), LineAmounts{999, 0, 999, 138, 861}, ""},
      {priced_line("A", 0.5, 101), LineAmounts{51, 0, 51, 0, 51}, ""},
      {priced_line("B", 1, 1000, 5000), LineAmounts{1000, 1000, 0, 0, 0}, ""},
      {priced_line("E", 2, 5400, 0), LineAmounts{10800, 0, 10800, 800, 10000}, ""},
      {priced_line("B", 1, 1160, 0), LineAmounts{1160, 0, 1160, 160, 1000}, ""},
      {priced_line("B", 1'000'000'000, 1'000'000'000'000), {}, "An item amount is too large."},
      {priced_line("B", 1'000'000, 1'000'000'000'000), {}, "An item amount is too large."},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto priced = check_line_total_and_vat(cases[i].line);
    if (cases[i].amounts) {
      // Has to be fatal: the next line dereferences the result.
      ASSERT_TRUE(priced) << "case " << i << ": " << failure(priced);
      EXPECT_EQ(*priced, *cases[i].amounts) << "case " << i;
    } else {
      EXPECT_EQ(failure(priced), cases[i].message) << "case " << i;
    }
  }
}

TEST(FiscalDocumentTest, BandTotalsSumEachBandAndRefuseOverflow) {
  // An empty list is valid for the totals, though a document without lines is refused by the
  // checks.
  const auto none = document_band_totals({});
  ASSERT_TRUE(none);
  EXPECT_EQ(*none, DocumentTotals{});

  // Mixes exact and priced lines, with band B twice so that its amounts must add up: taxable 10000
  // + 1000 and VAT 1600 + 160. Bands C and D have no line and must stay zero.
  const std::vector<Line> lines = {exact_line("B", 11600, 1600), priced_line("A", 1, 250),
                                   priced_line("E", 2, 5400, 0), priced_line("B", 1, 1160)};
  const auto totals = document_band_totals(lines);
  ASSERT_TRUE(totals) << failure(totals);
  DocumentTotals expected;
  expected.bands[0] = {250, 0};
  expected.bands[1] = {11000, 1760};
  expected.bands[4] = {10000, 800};
  expected.taxable = 21250;
  expected.tax = 2560;
  // Equals taxable plus VAT, 21250 + 2560, and also the sum of the nets, 11600 + 250 + 10800 +
  // 1160.
  expected.amount = 23810;
  EXPECT_EQ(*totals, expected);

  // Ten lines just under the priced limit add up past 2^63.
  const std::vector<Line> huge(10, priced_line("A", 999'999, 1'000'000'000'000));
  // Each line is 999'999'000'000'000'000 cents. Nine of them still fit in 64 bits, so it is the
  // tenth addition that must be refused.
  EXPECT_EQ(failure(document_band_totals(huge)), "The document total is too large.");
  // The sum is refused at both ends of the range, so adding negative amounts is covered too.
  EXPECT_EQ(failure(add_document_amount(std::numeric_limits<std::int64_t>::max(), 1)),
            "The document total is too large.");
  EXPECT_EQ(failure(add_document_amount(std::numeric_limits<std::int64_t>::min(), -1)),
            "The document total is too large.");
}

}  // namespace
}  // namespace tavoro::etims::fiscal_document_test
