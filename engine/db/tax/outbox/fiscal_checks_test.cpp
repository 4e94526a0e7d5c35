/*
 * Runs outbox commands through the OutboxTest fixture and compares either the stored payload or
 * the outcome text, which is "ok" or an error code with its message. Sale tests send wrong line
 * figures and expect the invoice's own back. Credit note tests first sign a sale for the invoice,
 * then queue notes against it, so the order of calls matters: each accepted note leaves less for
 * the next. The case tables on a shared invoice rely on refused notes using up nothing.
 */
#include "db/tax/outbox/fiscal_checks.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "db/tax/outbox/testing/outbox_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;
using test_support::OutboxTest;

// These texts are compared whole, code included, so rewording a message in the checks means
// changing it here too.
constexpr std::string_view kNoBand =
    "INVALID_INPUT: This invoice VAT rate has no matching eTIMS tax band";
constexpr std::string_view kTooMuch =
    "INVALID_INPUT: A credit note cannot take off more than is left on the invoice";
constexpr std::string_view kQuantityTooMuch =
    "INVALID_INPUT: A credited quantity is more than is left to credit on this invoice";

Json classed_line(std::int64_t unit_price, std::int64_t rate_bps, std::string_view tax_class) {
  Json line = OutboxTest::line(unit_price, rate_bps);
  line["taxClass"] = tax_class;
  return line;
}

// The default figures fit no invoice line in these tests, so one that survived the rewriting would
// show. The extra fields are merged last and may add to the defaults or replace them.
Json fiscal_line(Json extra = Json::object()) {
  Json line = {{"name", "Maize flour"}, {"quantity", 9}, {"taxType", "A"},
               {"lineTotal", 1},        {"lineTax", 7},  {"discount", 5}};
  line.update(extra);
  return line;
}

TEST_F(OutboxTest, SaleLinesAreWrittenFromTheInvoiceWhateverWasSent) {
  const std::string id = invoice(
      {line(1'000), classed_line(500, 0, "zero_rated"), classed_line(2'000, 800, "standard")});
  // The totals are those of the three lines: 1,000 + 500 + 2,000 is 3,500, and VAT of 160 + 0 +
  // 160 is 320.
  const Json doc =
      ok("etimsEnqueue",
         {sale_input(id, "S-1", 3'500, 320,
                     {{"lines", {fiscal_line({{"itemCode", "KE1"}}), fiscal_line(), fiscal_line()}},
                      {"paymentType", "CASH"}})});
  const Json& lines = doc["payload"]["lines"];
  // The whole element is compared, so this also shows that the name and item code are kept and
  // that no other field is added.
  EXPECT_EQ(lines[0], (Json{{"name", "Maize flour"},
                            {"quantity", 1.0},
                            {"taxType", "B"},
                            {"lineTotal", 1'160},
                            {"lineTax", 160},
                            {"discount", 0},
                            {"itemCode", "KE1"}}));
  EXPECT_EQ(lines[1]["taxType"], "C");
  EXPECT_EQ(lines[1]["lineTax"], 0);
  EXPECT_EQ(lines[1]["lineTotal"], 500);
  // The band follows the rate alone: a standard line at 800 is E.
  EXPECT_EQ(lines[2]["taxType"], "E");
  EXPECT_EQ(lines[2]["lineTax"], 160);
  EXPECT_EQ(doc["payload"]["paymentType"], "CASH");
  // A payload without lines must come back exactly as sent, with no lines made up for it.
  const std::string untouched = invoice();
  EXPECT_EQ(
      ok("etimsEnqueue", {sale_input(untouched, "S-2", 1'000, 160, {{"reason", "x"}})})["payload"],
      (Json{{"reason", "x"}}));
}

// KRA reads quantity × price − discount = total: five at 1,160 with VAT less
// 580 is 5,220, whether the price is given with VAT or without it.
TEST_F(OutboxTest, ADiscountedSaleLineCarriesItsDiscountWithVat) {
  // The discount is given on the same terms as the price: 580 off a price with VAT and 500 off one
  // without are the same reduction at 16%.
  const auto discounted = [](std::int64_t unit_price, bool includes_vat, std::int64_t discount) {
    Json line = OutboxTest::line(unit_price, 1'600, 5);
    line["priceIncludesVat"] = includes_vat;
    line["discount"] = discount;
    return line;
  };
  const std::string id = invoice(Json::array(
      {discounted(1'160, true, 580), discounted(1'000, false, 500), discounted(1'160, true, 0)}));
  // Net amounts of 4,500 + 4,500 + 5,000 make the 14,000, and VAT of 720 + 720 + 800 the 2,240.
  const Json doc =
      ok("etimsEnqueue", {sale_input(id, "S-1", 14'000, 2'240,
                                     {{"lines", {fiscal_line(), fiscal_line(), fiscal_line()}}})});
  std::vector<std::string> written;
  for (const Json& line : doc["payload"]["lines"]) {
    written.push_back(line["lineTotal"].dump() + " " + line["lineTax"].dump() + " " +
                      line["discount"].dump());
  }
  // Each text is line total, VAT and discount. The last line has a discount of zero and keeps its
  // full 5,800.
  EXPECT_EQ(written, (std::vector<std::string>{"5220 720 580", "5220 720 580", "5800 800 0"}));
}

TEST_F(OutboxTest, SaleLinesMustMatchTheInvoiceAndHaveABand) {
  struct Case {
    std::string name;
    Json lines;
    Json payload_lines;
    std::string outcome;
  };
  // The pair with the key "0" builds a JSON object, not an array, which is why it is refused as a
  // list. The last two cases differ by rate: 1,400 has no band, while 1,600 has one even on a
  // reduced line.
  const std::vector<Case> cases = {
      {"two lines for three",
       {line(1'000), line(1'000), line(1'000)},
       {fiscal_line(), fiscal_line()},
       "INVALID_INPUT: The fiscal lines must match the invoice"},
      {"a text for a line", {line(1'000)}, {"line"}, "INVALID_INPUT: Send the invoice lines"},
      {"lines not a list",
       {line(1'000)},
       {{"0", fiscal_line()}},
       "INVALID_INPUT: Send the invoice lines"},
      {"a rate of 1400", {line(1'000, 1'400)}, {fiscal_line()}, std::string(kNoBand)},
      {"a reduced line at 1600", {classed_line(1'000, 1'600, "reduced")}, {fiscal_line()}, "ok"},
  };
  for (const Case& c : cases) {
    const Json invoice_json = created(invoice_input(c.lines));
    // c is a reference into the vector, so the pointer difference is its index and gives each case
    // its own reference, S-0 to S-4. The totals are taken from the created invoice, so only the
    // lines can cause a refusal.
    const Json input =
        sale_input(invoice_json["id"].get<std::string>(), "S-" + std::to_string(&c - &cases[0]),
                   invoice_json["subtotal"], invoice_json["tax"], {{"lines", c.payload_lines}});
    EXPECT_EQ(outcome(enqueue(input)), c.outcome) << c.name;
  }
}

TEST_F(OutboxTest, CreditNotesTakeOffNoMoreThanIsLeftByFiscalNotesNotRejected) {
  const std::string id = invoice({line(10'000)});  // 11,600
  signed_sale(id, "S-1", 10'000, 1'600);
  // The queued 5,000 and the pending 3,000 both count, while the 1,000 marked FAILED below does
  // not. That leaves 3,600 of 11,600.
  queued(credit_input(id, "CN-1", "S-1", 5'000, 0));
  ASSERT_TRUE(update(queued(credit_input(id, "CN-2", "S-1", 3'000, 0)), {{"state", "PENDING"}}));
  const std::string failed = queued(credit_input(id, "CN-3", "S-1", 1'000, 0));
  ASSERT_TRUE(update(failed, {{"state", "FAILED"}}));
  EXPECT_EQ(outcome(enqueue(credit_input(id, "CN-4", "S-1", 3'601, 0))), kTooMuch);
  // 3,000 and 600 of tax use up the 3,600 exactly. The reference CN-4 is free again because the
  // refused try was not kept.
  const std::string last = queued(credit_input(id, "CN-4", "S-1", 3'000, 600));
  EXPECT_FALSE(last.empty());
  // Reviving the rejected note now would take off more than is left.
  EXPECT_EQ(outcome(update(failed, {{"state", "pending_etims"}})), kTooMuch);
  // A note changed is checked without its own amount.
  EXPECT_EQ(outcome(update(last, {{"payload", {{"reason", "Damaged"}}}})), "ok");
}

TEST_F(OutboxTest, TheLimitOfTheIssueExample) {
  const std::string id = invoice({line(10'000)});  // 11,600
  signed_sale(id, "S-1", 10'000, 1'600);
  // The pending 5,000 counts and the failed 3,000 does not, so 6,600 is left: 6,601 is refused and
  // 6,600 accepted.
  ASSERT_TRUE(update(queued(credit_input(id, "CN-1", "S-1", 5'000, 0)), {{"state", "PENDING"}}));
  ASSERT_TRUE(update(queued(credit_input(id, "CN-2", "S-1", 3'000, 0)), {{"state", "FAILED"}}));
  EXPECT_EQ(outcome(enqueue(credit_input(id, "CN-3", "S-1", 6'000, 601))), kTooMuch);
  EXPECT_EQ(outcome(enqueue(credit_input(id, "CN-3", "S-1", 6'000, 600))), "ok");
}

TEST_F(OutboxTest, ACreditNoteDateFallsAfterTheInvoiceAndTheLock) {
  const std::string id = invoice();  // issued 2024-02-01
  signed_sale(id, "S-1");
  ASSERT_TRUE(call("setLockDate", R"(["2024-02-10"])"));
  struct Case {
    Json date;
    std::string outcome;
  };
  // The lock covers its own day, so the first open date is 2024-02-11. 2024-01-31 is locked as
  // well, but the invoice date is compared first and gives the message. 2024-02-30 has the right
  // form but is no calendar day, and the number 20240211 is no text.
  const std::vector<Case> cases = {
      {"2024-01-31", "INVALID_INPUT: A credit note cannot be dated before the invoice"},
      {"2024-02-10",
       "PERIOD_LOCKED: Books are locked up to 2024-02-10; this transaction cannot be changed"},
      {"2024-02-30", "INVALID_INPUT: Enter the credit note date as YYYY-MM-DD"},
      {20240211, "INVALID_INPUT: Enter the credit note date as YYYY-MM-DD"},
      {nullptr, "ok"},
      {"2024-02-11", "ok"},
  };
  int n = 0;
  for (const Case& c : cases) {
    // Each note is for 10 only, so the money limit does not decide any case.
    const auto doc =
        enqueue(credit_input(id, "CN-" + std::to_string(++n), "S-1", 10, 0, {{"date", c.date}}));
    EXPECT_EQ(outcome(doc), c.outcome) << c.date.dump();
  }
}

TEST_F(OutboxTest, CreditedItemsAreComparedInThousandthsWithWhatWasCredited) {
  // The first two lines carry item-1 with 2 and 1, so 3 are on the invoice; the third line has no
  // item. CN-1 credits 2 and leaves 1 for the cases below.
  const std::string id = invoice({line(100, 1'600, 2), line(100, 1'600, 1), line(50)});
  give_items(id, {"item-1", "item-1"});
  signed_sale(id, "S-1", 350, 56);
  const auto item_line = [](Json quantity, std::string_view item = "item-1") {
    return Json{{"itemId", item}, {"quantity", std::move(quantity)}};
  };
  queued(credit_input(id, "CN-1", "S-1", 10, 0, {{"lines", {item_line(2)}}}));
  struct Case {
    Json lines;
    std::string outcome;
  };
  // 1.001 is over by one thousandth, and the two lines of 0.6 are over only once added together.
  // In the third case the quantity of 50 has no item and the text is no object, so both are passed
  // over.
  const std::vector<Case> cases = {
      {{item_line(1.001)}, std::string(kQuantityTooMuch)},
      {{item_line(0.6), item_line(0.6)}, std::string(kQuantityTooMuch)},
      {{item_line(0), {{"quantity", 50}}, "not a line"}, "ok"},
      {{item_line(1, "item-9")}, "INVALID_INPUT: A credited item is not on this invoice"},
      {{item_line(1, "")}, "INVALID_INPUT: A credited item is not on this invoice"},
      {{{{"itemId", 7}, {"quantity", 1}}}, "INVALID_INPUT: A credited item is not on this invoice"},
      {{item_line("1")}, "INVALID_INPUT: Each credited line needs a quantity"},
      {{item_line(-1)}, "INVALID_INPUT: Enter a quantity from zero to 1,000,000,000"},
      {{{"itemId", "item-1"}}, "INVALID_INPUT: Each credited line needs a quantity"},
  };
  int n = 0;
  for (const Case& c : cases) {
    EXPECT_EQ(outcome(enqueue(credit_input(id, "CN-x" + std::to_string(++n), "S-1", 10, 0,
                                           {{"lines", c.lines}}))),
              c.outcome)
        << c.lines.dump();
  }
  // 1.0004 rounds to 1.000, exactly the one that is left.
  EXPECT_EQ(
      outcome(enqueue(credit_input(id, "CN-y", "S-1", 10, 0, {{"lines", {item_line(1.0004)}}}))),
      "ok");
  EXPECT_EQ(outcome(enqueue(credit_input(id, "CN-z", "S-1", 10, 0, {{"lines", "all"}}))),
            "INVALID_INPUT: Each credited line needs a quantity");
}

TEST_F(OutboxTest, CreditedQuantityCountsWhatIsBookedOrStillInPlay) {
  const std::string id = invoice({line(100, 1'600, 5)});
  give_items(id, {"item-1"});
  signed_sale(id, "S-1", 500, 80);
  const Json two = {{"lines", {{{"itemId", "item-1"}, {"quantity", 2}}}}};
  // Five are on the invoice. CN-1 holds 2 while queued, CN-2 gives its 2 back when it fails, and
  // CN-3 takes 1 and is completed.
  const std::string pending = queued(credit_input(id, "CN-1", "S-1", 200, 32, two));
  const std::string failed = queued(credit_input(id, "CN-2", "S-1", 100, 16, two));
  ASSERT_TRUE(update(failed, {{"state", "FAILED"}}));
  const std::string booked = queued(credit_input(
      id, "CN-3", "S-1", 100, 16, {{"lines", {{{"itemId", "item-1"}, {"quantity", 1}}}}}));
  ASSERT_TRUE(complete(booked, "CU-CN-3"));
  // A failed query gives -1, which matches no expected quantity, so the empty result is never
  // read.
  const auto credited = [&](bool booked_only, std::optional<std::string_view> leave_out) {
    const auto quantity = etims_credited_quantity(books(), id, "item-1", booked_only, leave_out);
    EXPECT_TRUE(quantity);
    return quantity ? *quantity : -1;
  };
  // Both live notes make 2 + 1 = 3, leaving out the queued one gives 1, and booked_only counts
  // just the completed one.
  EXPECT_EQ(credited(false, std::nullopt), 3);
  EXPECT_EQ(credited(false, pending), 1);
  EXPECT_EQ(credited(true, std::nullopt), 1);
}

}  // namespace
}  // namespace tavoro::db
