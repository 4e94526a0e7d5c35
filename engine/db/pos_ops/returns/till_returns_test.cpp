/*
 * Drives till returns by their method names, from the preview to settling a refused fiscal return,
 * and checks the answers, the stored rows and the stock. Helpers build a good request that a test
 * changes member by member; ok gives the answer, while refusal gives the error text, or "answered"
 * when the call went through. A fiscal return succeeds only after a fixed order of steps: the
 * eTIMS module on, the sale made, its document signed. Tests about approval add staff, and from
 * then on a refund wants a manager's proof.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "db/pos_ops/testing/till_sale_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;

// Adds return requests and fiscal sales to the till sale fixture. The helpers that look up a
// document by kind expect a single sale, or a single credit note, in the outbox, since rows_text
// would join the ids of several.
class TillReturnsTest : public test_support::TillSaleTest {
 public:
  // The reason is padded with blanks on purpose, so a stored "Torn bag" shows that it was trimmed.
  Json return_input(std::string_view id, std::string_view sale_id, Json lines,
                    Json members = Json::object()) {
    Json input = {{"id", id},
                  {"sessionId", session},
                  {"saleId", sale_id},
                  {"date", "2024-03-01"},
                  {"reason", "  Torn bag  "},
                  {"lines", std::move(lines)},
                  {"refundAccountId", account("1000")}};
    // Members given by the test replace the defaults of the same name or add new ones, which lets
    // a case spoil one field of a request that is otherwise good.
    for (auto& [key, value] : members.items()) input[key] = value;
    return input;
  }

  // invoice_line counts from zero, so back(0, 1) is one unit of the first line on the receipt.
  static Json back(std::uint32_t invoice_line, double quantity) {
    return {{"invoiceLine", invoice_line}, {"quantity", quantity}};
  }

  // Without lines the preview prices nothing and still tells how much of each line can come back.
  Json preview(std::string_view sale_id, Json lines = Json::array()) {
    return ok("posReturnPreview", {Json{{"saleId", sale_id}, {"lines", std::move(lines)}}});
  }

  std::string preview_refusal(std::string_view sale_id, Json lines) {
    return refusal("posReturnPreview", {Json{{"saleId", sale_id}, {"lines", std::move(lines)}}});
  }

  // A fiscal sale of one VAT-inclusive line of 3 flour at 1,160, not yet signed.
  Json fiscal_sale(std::string_view id) {
    // The cash of 3,480 pays 3 at 1,160 exactly. The empty etims object asks for the sale to be
    // sent to KRA.
    return ok(
        "posCheckout",
        {sale_input(id,
                    Json::array({line(
                        "Maize flour", 3, 1'160,
                        {{"itemId", flour}, {"taxRateBps", 1'600}, {"taxClass", "standard"}})}),
                    Json::array({cash(3'480)}), {{"etims", Json::object()}})});
  }

  // KRA's signature recorded on the sale's document, as the eTIMS runner does.
  std::string sign_sale() {
    const std::string doc = rows_text("SELECT id AS a FROM etims_outbox WHERE kind='sale'");
    return refusal("etimsCompleteDoc",
                   {doc, Json{{"signed",
                               {{"invoiceNumber", "CU-1"},
                                {"etimsUrl", "https://etims.example/verify/CU-1"},
                                {"receiptNumber", "41"},
                                {"receiptSignature", "SIG-41"},
                                {"signedAt", "2024-03-01T10:00:00Z"}}}}});
  }

  // The same sale, signed by KRA.
  Json signed_fiscal_sale(std::string_view id) {
    // The module has to be on before the sale is made, or there would be no sale document for
    // sign_sale to find.
    set_module("etims", true);
    const Json sale = fiscal_sale(id);
    EXPECT_EQ(sign_sale(), "answered");
    return sale;
  }

  // A drafted credit note whose elements hold a name and nothing else. Quantities, tax and totals
  // found in the queued payload must therefore come from the return. The number of elements is a
  // parameter so that a test can send too few.
  static Json credit(std::string_view ref, std::size_t lines) {
    Json payload = {{"lines", Json::array()}};
    for (std::size_t k = 0; k < lines; ++k) payload["lines"].push_back({{"name", "Maize flour"}});
    return {{"ref", ref}, {"payload", payload}};
  }

  std::string credit_doc() {
    return rows_text("SELECT id AS a FROM etims_outbox WHERE kind='credit_note'");
  }
};

// Three lines cover the ways a part is priced: a plain item, a fractional quantity with VAT
// inside, and a discount. The cash is their exact sum: 3,000 for flour, 1,500 for tea and 300 less
// 10 for soda, 4,790 in all.
TEST_F(TillReturnsTest, PreviewShowsWhatIsLeftAndPricesPartsByDifference) {
  const Json sale = ok(
      "posCheckout",
      {sale_input(
          "s-1",
          Json::array({line("Maize flour", 3, 1'000, {{"itemId", flour}}),
                       line("Tea", 1.5, 1'000, {{"taxRateBps", 1'600}, {"taxClass", "standard"}}),
                       line("Soda", 3, 100,
                            {{"taxRateBps", 1'600}, {"taxClass", "standard"}, {"discount", 10}})}),
          Json::array({cash(4'790)}))});
  ASSERT_TRUE(sale.is_object());
  const Json empty = preview("s-1");
  EXPECT_EQ(empty["lines"], Json::array());
  // One figure for each receipt line, in receipt order, and all of it while nothing has come back.
  EXPECT_EQ(empty["returnable"], (Json::array({3.0, 1.5, 3.0})));
  EXPECT_EQ(empty["total"], 0);
  EXPECT_EQ(empty["etims"], false);

  struct Case {
    std::string_view name;
    Json lines;
    std::string outcome;
  };
  // The quantities sit right at the limits. 0.0004 rounds to zero thousandths and is refused as
  // zero; 3.001 is one thousandth over the 3 sold. Parts of one line within a request count
  // together: of 1.5 tea the first part takes 1, which leaves 0.5 for the second.
  const std::vector<Case> cases = {
      {"nothing", Json::array(), "answered"},
      {"the line after the last", Json::array({back(3, 1)}),
       "INVALID_INPUT: That line is not on the receipt"},
      {"a quantity of zero", Json::array({back(0, 0)}),
       "INVALID_INPUT: Return a quantity above zero"},
      {"a quantity below a thousandth", Json::array({back(0, 0.0004)}),
       "INVALID_INPUT: Return a quantity above zero"},
      {"a negative quantity", Json::array({back(0, -1)}),
       "INVALID_INPUT: Enter a quantity from zero to 1,000,000,000"},
      {"more than was sold", Json::array({back(0, 3.001)}),
       "INVALID_INPUT: Only 3 of Maize flour can still be returned"},
      {"the same line twice", Json::array({back(1, 1), back(1, 1)}),
       "INVALID_INPUT: Only 0.5 of Tea can still be returned"},
      {"a fractional line", Json::array({{{"invoiceLine", 0.5}, {"quantity", 1}}}),
       "INVALID_INPUT: Check the fields, kind and valid dates. Amounts must be whole minor units "
       "greater than zero where required."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The empty request has no refusal to compare; the preview above has already shown its answer.
    if (c.lines.empty()) continue;
    EXPECT_EQ(preview_refusal("s-1", c.lines), c.outcome);
  }
  Json too_many = Json::array();
  // Each entry is fine by itself, and together they ask for 1.001 of the 3 sold, so it is the
  // length of the list that is refused and not the quantity.
  for (int k = 0; k < 1'001; ++k) too_many.push_back(back(0, 0.001));
  EXPECT_EQ(preview_refusal("s-1", too_many), "INVALID_INPUT: Choose what is coming back");

  // The tea's 1,500 with VAT inside (206.90) comes back in three parts that
  // add up to the line exactly.
  const Json parts = preview("s-1", Json::array({back(1, 0.5), back(1, 0.5), back(1, 0.5)}));
  // VAT inside the tea at 0.5, 1 and 1.5 is 69, 138 and 207, and each part is the step from one to
  // the next. The sums must meet the whole line with no unit lost or gained.
  std::int64_t net = 0;
  std::int64_t vat = 0;
  for (const Json& part : parts["lines"]) {
    net += part["net"].get<std::int64_t>();
    vat += part["vat"].get<std::int64_t>();
    EXPECT_EQ(part["taxType"], "B");
  }
  EXPECT_EQ(net + vat, 1'500);
  EXPECT_EQ(vat, 207);
  // The soda's discount of 10 follows the thousandths returned, halves up.
  const Json soda = preview("s-1", Json::array({back(2, 1)}));
  // One soda of three carries a third of the discount of 10, which is 3.33 and rounds to 3, so 100
  // less 3 gives 97.
  EXPECT_EQ(soda["lines"][0]["total"], 97) << soda.dump();
  // A quantity is rounded to thousandths before it is priced and shown, so 1.9994 comes back as
  // 1.999.
  EXPECT_EQ(preview("s-1", Json::array({back(0, 1.9994)}))["lines"][0]["quantity"], 1.999);
  EXPECT_EQ(refusal("posReturnPreview", {Json{{"saleId", "nope"}, {"lines", Json::array()}}}),
            "INVALID_INPUT: Till sale not found");
}

// With a cashier at the till the refund needs a manager, and once approved it shows in the stock,
// the audit log, the sale and the session report alike.
TEST_F(TillReturnsTest, AnOrdinaryReturnOfPartOfASaleNeedsTheManagersPin) {
  add_staff();
  ASSERT_EQ(switch_in("c1", test_support::kCashierPin), "answered");
  ASSERT_TRUE(sell("s-1", 3).is_object());
  // The sale of three has already left the stock, so the return below can be seen to put one back.
  EXPECT_EQ(on_hand(flour), 17);
  const Json one = Json::array({back(0, 1)});
  // A snapshot of what the books hold. Comparing it after the two refusals shows that a missing or
  // wrong PIN leaves nothing half done.
  const std::string before = written();
  EXPECT_EQ(refusal("posReturn", {return_input("r-1", "s-1", one)}),
            "MANAGER_PIN_REQUIRED: A manager's PIN is needed for this.");
  // A correct PIN is not enough, it has to be a manager's. The cashier's own PIN gets the same
  // answer as no PIN at all.
  EXPECT_EQ(refusal("posReturn",
                    {return_input(
                        "r-1", "s-1", one,
                        {{"manager", {{"staffId", "c1"}, {"pin", test_support::kCashierPin}}}})}),
            "MANAGER_PIN_REQUIRED: A manager's PIN is needed for this.");
  EXPECT_EQ(written(), before);

  const Json returned =
      ok("posReturn", {return_input("r-1", "s-1", one, {{"manager", manager_proof()}})});
  EXPECT_EQ(returned["amount"], 1'000);
  EXPECT_EQ(returned["reason"], "Torn bag");
  // The return is recorded under the cashier at the till, not the manager who approved it; the
  // manager is in the override entry.
  EXPECT_EQ(returned["cashier"], "Otieno");
  EXPECT_TRUE(returned["creditNoteId"].is_string());
  EXPECT_TRUE(returned["etimsRef"].is_null());
  EXPECT_EQ(on_hand(flour), 18) << "the credit note restocks the goods";
  EXPECT_EQ(audit_count("pos.return"), 1);
  EXPECT_EQ(audit_count("pos.override"), 1);
  // The repeat asks for two and brings no manager, yet it gets the first answer, because the id is
  // looked up ahead of the quantity and PIN checks.
  EXPECT_EQ(ok("posReturn", {return_input("r-1", "s-1", Json::array({back(0, 2)}))}), returned)
      << "a repeated return id answers the first return";
  EXPECT_EQ(count("SELECT COUNT(*) FROM pos_returns"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM credit_notes"), 1);

  EXPECT_EQ(preview("s-1")["returnable"], (Json::array({2.0})));
  // Two of the three are left, so 2.001 is over by one thousandth. The manager's proof is sent
  // along, yet it is the quantity that is refused.
  EXPECT_EQ(refusal("posReturn", {return_input("r-2", "s-1", Json::array({back(0, 2.001)}),
                                               {{"manager", manager_proof()}})}),
            "INVALID_INPUT: Only 2 of Maize flour can still be returned");
  EXPECT_EQ(ok("posGetSale", {"s-1"})["returned"], 1'000);
  const Json report = ok("posSessionReport", {session});
  EXPECT_EQ(report["returned"], 1'000);
  EXPECT_EQ(report["cashRefunds"], 1'000);
  EXPECT_EQ(report["failedFiscalReturns"], 0);
  // The credit of a till sale is only made through a till return.
  EXPECT_EQ(
      refusal("createCreditNote", {Json{{"invoiceId", returned["invoiceId"]},
                                        {"date", "2024-03-01"},
                                        {"reason", "Other"},
                                        {"lines", Json::array({{{"invoiceLine", 0},
                                                                {"description", "Maize flour"},
                                                                {"quantity", 1},
                                                                {"unitPrice", 1'000},
                                                                {"taxRateBps", 0}}})}}}),
      "INVALID_INPUT: Undo a till sale with a return at the till, where a manager's PIN "
      "approves it");
}

// No staff are added here, so the refusals are about the request itself and not about a PIN.
TEST_F(TillReturnsTest, ReturnChecksBeforeAnythingIsWritten) {
  ASSERT_TRUE(sell("s-1", 2).is_object());
  const Json one = Json::array({back(0, 1)});
  struct Case {
    std::string_view name;
    Json members;
    std::string outcome;
  };
  // Each case changes one member of a good request, so the message can come from that member
  // alone. The long texts are one byte over their limits of 4,096 and 256.
  const std::vector<Case> cases = {
      {"a blank reason", {{"reason", "   "}}, "INVALID_INPUT: Say why the goods came back"},
      {"a reason over 4,096 bytes",
       {{"reason", std::string(4'097, 'r')}},
       "INVALID_INPUT: This text is too long. Shorten it and try again."},
      {"dated before the sale",
       {{"date", "2024-02-29"}},
       "INVALID_INPUT: A return cannot be dated before the sale"},
      {"refunded to an income account",
       {{"refundAccountId", account("4000")}},
       "INVALID_INPUT: Choose a cash, bank or M-PESA account"},
      {"refunded to receivables",
       {{"refundAccountId", account("1100")}},
       "INVALID_INPUT: Choose a cash, bank or M-PESA account"},
      {"an unknown sale", {{"saleId", "nope"}}, "INVALID_INPUT: Till sale not found"},
      {"an unknown session", {{"sessionId", "nope"}}, "INVALID_INPUT: Till session not found"},
      {"a refund reference over 256 bytes",
       {{"refundReference", std::string(257, 'x')}},
       "INVALID_INPUT: This text is too long. Shorten it and try again."},
  };
  // The cases share the return id "r-x". That works only because a refused return leaves no row; a
  // stored one would be answered as a repeat.
  const std::string before = written();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(refusal("posReturn", {return_input("r-x", "s-1", one, c.members)}), c.outcome);
  }
  EXPECT_EQ(written(), before);
  // With PINs off no manager is asked for, and eTIMS details of an ordinary
  // sale are ignored.
  EXPECT_EQ(refusal("posReturn",
                    {return_input("r-1", "s-1", one,
                                  {{"manager", manager_proof()}, {"etims", credit("CN-1", 1)}})}),
            "answered");
  // The clock stands on 1 March while the return is dated 2 March, so a return may be dated ahead
  // of the clock. The list below is ordered by when returns were stored, not by this date.
  host->now = "2024-03-01T10:00:00.000Z";
  EXPECT_EQ(refusal("posReturn", {return_input("r-2", "s-1", one, {{"date", "2024-03-02"}})}),
            "answered");
  const Json listed = ok("posReturns", {"s-1"});
  ASSERT_EQ(listed.size(), 2U);
  EXPECT_EQ(listed[0]["id"], "r-1");
  EXPECT_EQ(listed[1]["id"], "r-2");
  EXPECT_EQ(listed[1]["lines"][0]["quantity"], 1.0);
  // Listing the returns of an unknown sale gives an empty list, where returning goods against one
  // is refused.
  EXPECT_EQ(ok("posReturns", {"nope"}), Json::array());
}

// The sale is made and signed step by step instead of with signed_fiscal_sale, because the first
// refusal needs it unsigned. The refused tries use the same return id and credit note number as
// the one that succeeds, so they must leave neither of them taken.
TEST_F(TillReturnsTest, AFiscalReturnQueuesACreditNoteAndRefundsAgainstTheReceivable) {
  set_module("etims", true);
  const Json sale = ok(
      "posCheckout",
      {sale_input(
          "f-1",
          Json::array({line("Maize flour", 3, 1'160,
                            {{"itemId", flour}, {"taxRateBps", 1'600}, {"taxClass", "standard"}})}),
          Json::array({cash(3'480)}), {{"etims", Json::object()}})});
  const Json one = Json::array({back(0, 1)});
  EXPECT_TRUE(preview("f-1")["etims"].get<bool>());
  // The request is complete, and only the missing signature stands in its way.
  EXPECT_EQ(refusal("posReturn", {return_input("r-1", "f-1", one, {{"etims", credit("CN-1", 1)}})}),
            "INVALID_INPUT: The sale is still waiting for KRA's signature. Try the return again in "
            "a moment");
  const std::string doc = rows_text("SELECT id AS a FROM etims_outbox WHERE kind='sale'");
  ASSERT_EQ(
      refusal("etimsCompleteDoc", {doc, Json{{"signed",
                                              {{"invoiceNumber", "CU-1"},
                                               {"etimsUrl", "https://etims.example/verify/CU-1"},
                                               {"signedAt", "2024-03-01T10:00:00Z"}}}}}),
      "answered");
  EXPECT_EQ(refusal("posReturn", {return_input("r-1", "f-1", one)}),
            "INVALID_INPUT: This sale is on eTIMS: the return goes to KRA as a credit note");
  // No element for one returned line. KRA's details are paired with the returned lines by
  // position, so a different count cannot be used.
  EXPECT_EQ(refusal("posReturn", {return_input("r-1", "f-1", one, {{"etims", credit("CN-1", 0)}})}),
            "INVALID_INPUT: Send KRA's details for each returned line");
  EXPECT_EQ(refusal("posReturn", {return_input("r-1", "f-1", one,
                                               {{"etims", {{"ref", "CN-1"}, {"payload", "x"}}}})}),
            "INVALID_INPUT: Send the eTIMS credit note details");

  const Json returned =
      ok("posReturn",
         {return_input("r-1", "f-1", one,
                       {{"etims", credit("CN-1", 1)}, {"refundReference", "  drawer  "}})});
  // The refund is posted although the books have no credit note yet; the return is tied to the
  // queued document by its number.
  EXPECT_TRUE(returned["creditNoteId"].is_null());
  EXPECT_EQ(returned["etimsRef"], "CN-1");
  EXPECT_EQ(returned["etimsState"], "pending_etims");
  EXPECT_EQ(returned["amount"], 1'160);
  EXPECT_EQ(count("SELECT COUNT(*) FROM credit_notes"), 0)
      << "the books' credit note waits for KRA";
  // The draft held no more than a name, so what is read here was filled in by the return: the
  // sale's number, the trimmed reason, the band for 16% and the line total.
  EXPECT_EQ(rows_text("SELECT json_extract(payload_json,'$.originalTraderInvoiceNumber')||' '||"
                      "json_extract(payload_json,'$.reason')||' '||"
                      "json_extract(payload_json,'$.lines[0].taxType')||' '||"
                      "json_extract(payload_json,'$.lines[0].lineTotal') AS a FROM etims_outbox "
                      "WHERE kind='credit_note'"),
            sale["invoiceId"].get<std::string>() + " Torn bag B 1160");
  // Receivables go up by 1,160 and the drawer account goes down by as much. The reference "
  // drawer  " ends up trimmed as the memo of the money line.
  EXPECT_EQ(rows_text("SELECT a.code||' '||l.amount||' '||COALESCE(l.memo,'-') AS a FROM "
                      "entry_lines l JOIN accounts a ON a.id=l.account_id WHERE l.entry_id=? "
                      "ORDER BY l.line_no",
                      {returned["refundEntryId"].get<std::string>()}),
            "1100 1160 Till refund; 1000 -1160 drawer");
  EXPECT_EQ(preview("f-1")["returnable"], (Json::array({2.0})))
      << "a waiting fiscal return counts from its own lines";
}

// KRA refusing a fiscal credit note leaves a refund with nothing to answer
// it: the return shows as waiting until the credit note is sent again or the
// refund is reversed.
TEST_F(TillReturnsTest, ARefusedFiscalCreditNoteIsShownAndSettled) {
  signed_fiscal_sale("f-1");
  const Json one = Json::array({back(0, 1)});
  const Json returned =
      ok("posReturn", {return_input("r-1", "f-1", one, {{"etims", credit("CN-1", 1)}})});
  // The credit note is still waiting for KRA, so there is nothing to settle yet and even a
  // reversal is refused.
  EXPECT_EQ(refusal("posSettleReturn", {Json{{"returnId", "r-1"}, {"action", "reverse"}}}),
            "INVALID_INPUT: Only a return whose credit note KRA refused can be sent again or "
            "undone");
  // ASSERT_EQ returns from the lambda alone, so a failure here is reported but the test goes on.
  const auto refuse_at_kra = [&] {
    ASSERT_EQ(
        refusal("etimsUpdateDoc", {credit_doc(), Json{{"state", "FAILED"}, {"error", "Rejected"}}}),
        "answered");
  };
  // Joins three views of the same fact into one text: the sale's count and amount, the session's
  // count, and the state on the return. One comparison then shows whether they agree.
  const auto waiting = [&] {
    return ok("posGetSale", {"f-1"})["failedFiscalReturns"].dump() + " " +
           ok("posSessionReport", {session})["failedFiscalReturns"].dump() + " " +
           ok("posReturns", {"f-1"})[0]["etimsState"].get<std::string>();
  };
  refuse_at_kra();
  EXPECT_EQ(waiting(), R"({"count":1,"amount":1160} 1 FAILED)");

  // Sending the credit note again takes the return off the waiting counts at once, while the
  // refund stays paid.
  ASSERT_EQ(refusal("posSettleReturn", {Json{{"returnId", "r-1"}, {"action", "retry"}}}),
            "answered");
  EXPECT_EQ(waiting(), R"({"count":0,"amount":0} 0 pending_etims)");

  // Refused a second time, because only a refused credit note opens the way to the reversal tested
  // next.
  refuse_at_kra();
  const std::string cash_before =
      rows_text("SELECT SUM(amount) AS a FROM entry_lines WHERE account_id=?", {account("1000")});
  // The reversal has a date of its own, a day after the return.
  const Json settled =
      ok("posSettleReturn",
         {Json{{"returnId", "r-1"}, {"action", "reverse"}, {"date", "2024-03-02"}}});
  EXPECT_TRUE(settled["refundReversalEntryId"].is_string());
  // KRA's answer is still FAILED, but with the refund reversed there is no longer anything to wait
  // for, so both counts are back to zero.
  EXPECT_EQ(waiting(), R"({"count":0,"amount":0} 0 FAILED)");
  EXPECT_EQ(std::stoll(rows_text("SELECT SUM(amount) AS a FROM entry_lines WHERE account_id=?",
                                 {account("1000")})) -
                std::stoll(cash_before),
            1'160)
      << "the refund is back in the drawer account";
  EXPECT_EQ(ok("posGetSale", {"f-1"})["returned"], 0);
  EXPECT_EQ(preview("f-1")["returnable"], (Json::array({3.0}))) << "nothing came back after all";
  EXPECT_EQ(audit_count("pos.refund_reversed"), 1);
  // A reversed return cannot be settled again. Sending its credit note now would credit goods
  // whose refund was taken back.
  EXPECT_EQ(refusal("posSettleReturn", {Json{{"returnId", "r-1"}, {"action", "retry"}}}),
            "INVALID_INPUT: Only a return whose credit note KRA refused can be sent again or "
            "undone");
  EXPECT_EQ(refusal("posSettleReturn", {Json{{"returnId", "nope"}, {"action", "retry"}}}),
            "INVALID_INPUT: Till return not found");
  EXPECT_EQ(returned["id"], settled["id"]);
}

// The sale is made and signed before staff exist, so those steps need no PIN and the test is left
// with the approval of the settlement alone.
TEST_F(TillReturnsTest, SettlingARefusedReturnNeedsTheManagerWhilePinsAreOn) {
  signed_fiscal_sale("f-1");
  add_staff();
  ASSERT_EQ(switch_in("c1", test_support::kCashierPin), "answered");
  ok("posReturn", {return_input("r-1", "f-1", Json::array({back(0, 1)}),
                                {{"etims", credit("CN-1", 1)}, {"manager", manager_proof()}})});
  // The manager holds the till while the document is set to FAILED, and the cashier takes over
  // again. The refusal that follows is then about settling the return and not about changing the
  // document.
  ASSERT_EQ(switch_in("m1", test_support::kManagerPin), "answered");
  ASSERT_EQ(refusal("etimsUpdateDoc", {credit_doc(), Json{{"state", "FAILED"}}}), "answered");
  ASSERT_EQ(switch_in("c1", test_support::kCashierPin), "answered");
  EXPECT_EQ(refusal("posSettleReturn", {Json{{"returnId", "r-1"}, {"action", "reverse"}}}),
            "MANAGER_PIN_REQUIRED: A manager's PIN is needed for this.");
  EXPECT_EQ(
      refusal("posSettleReturn",
              {Json{{"returnId", "r-1"}, {"action", "reverse"}, {"manager", manager_proof()}}}),
      "answered");
}

// The eTIMS runner records KRA's answers as itself, not as whoever holds the
// till: a sale KRA numbered under a cashier's PIN is signed in the books and can
// be returned. A correction of what goes to KRA still waits for a manager.
TEST_F(TillReturnsTest, TheRunnerRecordsKrasAnswersWhoeverHoldsTheTill) {
  set_module("etims", true);
  add_staff();
  ASSERT_EQ(switch_in("c1", test_support::kCashierPin), "answered");
  fiscal_sale("f-1");
  const std::string sale_doc = rows_text("SELECT id AS a FROM etims_outbox WHERE kind='sale'");
  const std::string manager = "MANAGER_PIN_REQUIRED: A manager's PIN is needed for this.";
  const std::string locked = "TILL_LOCKED: Enter your PIN to use the till.";
  // One change to an outbox document and the answer expected in two situations: a cashier at the
  // till, and the till locked with nobody at it.
  struct PatchCase {
    Json patch;
    std::string_view cashier;
    std::string_view nobody;
  };
  // The first three patches report how a send is going and pass for anyone. The others put a
  // document back in the queue or change its number or payload, which is for a manager. The last
  // pairs PENDING, fine by itself, with a payload: one guarded member is enough to hold back the
  // whole patch.
  const PatchCase cases[] = {
      {{{"state", "PENDING"},
        {"attempts", 0},
        {"nextAttemptAt", "2024-03-01T10:00:20Z"},
        {"errorCode", nullptr},
        {"error", nullptr},
        {"offlineUrl", nullptr}},
       "answered",
       "answered"},
      {{{"attempts", 1}, {"errorCode", "network"}, {"error", "Offline"}}, "answered", "answered"},
      {{{"state", "SUBMITTED"}}, "answered", "answered"},
      {{{"state", "pending_etims"}}, manager, locked},
      {{{"ref", "f-1-r2"}}, manager, locked},
      {{{"payload", Json::object()}}, manager, locked},
      {{{"state", "PENDING"}, {"payload", Json::object()}}, manager, locked},
  };
  for (const PatchCase& c : cases) {
    EXPECT_EQ(refusal("etimsUpdateDoc", {sale_doc, c.patch}), c.cashier) << c.patch.dump();
  }
  // Signing follows the loop and still works, so the patches that were let through have not
  // spoiled the document, and a cashier at the till does not stop KRA's signature.
  ASSERT_EQ(sign_sale(), "answered");
  const Json returned =
      ok("posReturn", {return_input("r-1", "f-1", Json::array({back(0, 1)}),
                                    {{"etims", credit("CN-1", 1)}, {"manager", manager_proof()}})});
  EXPECT_EQ(returned["etimsState"], "pending_etims");
  // The same kind of answer for the credit note, with the code and text of a refusal, also goes in
  // while the cashier holds the till.
  EXPECT_EQ(refusal("etimsUpdateDoc",
                    {credit_doc(),
                     Json{{"state", "FAILED"}, {"errorCode", "rejected"}, {"error", "Rejected"}}}),
            "answered")
      << "KRA's refusal of the credit note is recorded too";

  // With the till locked the guarded patches are refused as TILL_LOCKED, not for want of a
  // manager's PIN, since there is nobody at the till for a manager to approve.
  ASSERT_EQ(refusal("posLockTill", {"Front"}), "answered");
  for (const PatchCase& c : cases) {
    EXPECT_EQ(refusal("etimsUpdateDoc", {credit_doc(), c.patch}), c.nobody)
        << "nobody at the till: " << c.patch.dump();
  }
}

// A sale a manager sent back to KRA under its old number is answered
// "duplicate", and the runner renumbers it to the invoice's next number while a
// cashier holds the till. Any other number or payload stays a manager's.
TEST_F(TillReturnsTest, TheRunnerRenumbersASaleKraCallsADuplicateWhoeverHoldsTheTill) {
  set_module("etims", true);
  add_staff();
  ASSERT_EQ(switch_in("c1", test_support::kCashierPin), "answered");
  fiscal_sale("f-1");
  const std::string doc = rows_text("SELECT id AS a FROM etims_outbox WHERE kind='sale'");
  // The document's first number. The numbers that follow it are this text with -r2, -r3 and so on
  // added.
  const std::string invoice = rows_text("SELECT ref AS a FROM etims_outbox WHERE id=?", {doc});
  const Json payload =
      Json::parse(rows_text("SELECT payload_json AS a FROM etims_outbox WHERE id=?", {doc}));
  ASSERT_EQ(switch_in("m1", test_support::kManagerPin), "answered");
  // The manager's step that opens the way: back in the queue and marked "resubmitted". The
  // renumbering below is allowed to a cashier on the strength of it.
  ASSERT_EQ(refusal("etimsUpdateDoc",
                    {doc, Json{{"state", "pending_etims"}, {"errorCode", "resubmitted"}}}),
            "answered");
  ASSERT_EQ(switch_in("c1", test_support::kCashierPin), "answered");
  // Builds the patch the runner would send: the document's own payload with nothing but
  // traderInvoiceNumber changed to match ref. Members given by a case replace parts of it to make
  // it something else.
  const auto renumbered = [&](const std::string& ref, Json members = Json::object()) {
    Json sent = payload;
    sent["traderInvoiceNumber"] = ref;
    Json patch = {
        {"ref", ref}, {"payload", sent}, {"nextAttemptAt", nullptr}, {"errorCode", "resubmitted"}};
    for (auto& [key, value] : members.items()) patch[key] = value;
    return refusal("etimsUpdateDoc", {doc, patch});
  };
  const std::string manager = "MANAGER_PIN_REQUIRED: A manager's PIN is needed for this.";
  // Each patch up to the next success strays in one way from the runner's: the wrong number, a
  // different payload, a state as well, or no payload. The document is unchanged by them, so -r2
  // is still the next number when it is finally sent.
  EXPECT_EQ(renumbered(invoice + "-r3"), manager) << "a number skipped";
  EXPECT_EQ(renumbered(invoice + "-x"), manager) << "a number of a person's own";
  EXPECT_EQ(renumbered(invoice + "-r2", {{"payload", {{"traderInvoiceNumber", invoice + "-r2"}}}}),
            manager)
      << "another payload";
  EXPECT_EQ(renumbered(invoice + "-r2", {{"state", "pending_etims"}}), manager)
      << "put back in the queue as well";
  EXPECT_EQ(refusal("etimsUpdateDoc", {doc, Json{{"ref", invoice + "-r2"}}}), manager)
      << "the number without its payload";

  ASSERT_EQ(renumbered(invoice + "-r2"), "answered");
  // The number is held in two places, the document's ref and its payload, and both have to move
  // together.
  EXPECT_EQ(rows_text("SELECT ref || ' ' || json_extract(payload_json,'$.traderInvoiceNumber') "
                      "AS a FROM etims_outbox WHERE id=?",
                      {doc}),
            invoice + "-r2 " + invoice + "-r2");
  // The next number is counted from the one the document has now, so -r3, refused before as a
  // number skipped, is right after -r2.
  EXPECT_EQ(renumbered(invoice + "-r3"), "answered") << "KRA holds the second number too";
  // Once a send has failed on the way the document is no longer the one a
  // manager sent back: KRA may hold it under this number.
  ASSERT_EQ(refusal("etimsUpdateDoc", {doc, Json{{"errorCode", "network"}}}), "answered");
  // -r4 is the next number in turn and its payload matches, so the recorded network failure is
  // what makes it a manager's decision again.
  EXPECT_EQ(renumbered(invoice + "-r4", {{"errorCode", "network"}}), manager);
}

}  // namespace
}  // namespace tavoro::db
