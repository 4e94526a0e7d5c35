/*
 * Runs till checkouts against a book and checks the whole result: totals, tax, change, invoice
 * payments, stock, audit entries and the stored sale. Most tests build a cart and tenders with the
 * fixture's helpers, send them through posCheckout, then compare the reply with rows read back by
 * SQL. Refusals are compared as "CODE: message", and "answered" stands for a call that went
 * through. Where a refusal must leave no trace, written() is taken before and after and the two
 * must match. Amounts are whole minor units, so 100'050 is 1,000.50. The last test leaves the
 * fixture aside and races two connections on one real file.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <thread>

#include "db/base/books_file.hpp"
#include "db/base/testing/books_fixture.hpp"
#include "db/entry/entry.hpp"
#include "db/pos_ops/testing/till_sale_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;

// Adds a reader for invoice payments to the shared fixture, so a test can compare how a sale was
// settled as one line of text.
class TillCheckoutTest : public test_support::TillSaleTest {
 public:
  // The invoice's payments in the order made, as "<account code> <amount>".
  std::string payments(const Json& sale) {
    // Sorting by rowid gives the order of insertion, which is what shows M-PESA being paid ahead
    // of cash. Several rows come back joined by "; ", as in "1010 1500; 1000 1960".
    return rows_text(
        "SELECT a.code || ' ' || p.amount AS a FROM invoice_payments p JOIN accounts a ON "
        "a.id=p.money_account_id WHERE p.invoice_id=? ORDER BY p.rowid",
        {sale["invoiceId"].get<std::string>()});
  }
};

// One sale covers the main kinds of line together: taxed stock, untaxed stock, stock held in
// batches, a discounted line and a line with no item behind it.
TEST_F(TillCheckoutTest, FiveLinesFromStockPaidBySplitTenders) {
  const std::string sugar = item("Sugar 1kg");
  buy(sugar, 10);
  const std::string soap = item("Soap");
  buy(soap, 10);
  const Json lines = Json::array({
      line("Maize flour", 2, 1'160, {{"itemId", flour}, {"taxRateBps", 1'600}}),
      line("Sugar 1kg", 1, 250, {{"itemId", sugar}}),
      line("Milk", 7, 60, {{"itemId", milk}, {"unit", "packet"}}),
      line("Soap", 3, 100, {{"itemId", soap}, {"discount", 30}}),
      line("Delivery", 1, 200),
  });
  // 2,320 + 250 + 420 + 270 + 200 = 3,460, change from cash only.
  const Json sale =
      ok("posCheckout",
         {sale_input("sale-1", lines, Json::array({cash(2'000), mpesa(1'500, " qab12cd34e ")}))});
  // Indexing a const Json that is not an object throws, so the test stops here if the checkout
  // gave no sale.
  ASSERT_TRUE(sale.is_object());
  EXPECT_EQ(sale["total"], 3'460);
  // Only the flour line carries a rate, and its price already includes the tax: 2,320 × 1,600 /
  // 11,600 = 320.
  EXPECT_EQ(sale["tax"], 320);
  EXPECT_EQ(sale["discount"], 30);
  // Tenders come to 2,000 + 1,500 = 3,500 against a total of 3,460, which leaves 40 to hand back.
  EXPECT_EQ(sale["changeDue"], 40);
  EXPECT_EQ(sale["till"], "Front");
  EXPECT_EQ(sale["customerName"], "Walk-in customer");
  EXPECT_EQ(sale["cashier"], "Owner");
  // The code went in as " qab12cd34e ", so this checks both the trimming and the upper-casing.
  EXPECT_EQ(sale["tenders"][1]["reference"], "QAB12CD34E");
  EXPECT_EQ(sale["tenders"][0]["amount"], 2'000) << "tenders are kept as handed over";
  EXPECT_EQ(sale["returned"], 0);
  // No fiscal details were sent with this sale, so both fields must be present as null.
  EXPECT_TRUE(sale["etimsState"].is_null());
  EXPECT_TRUE(sale["etimsRef"].is_null());
  // M-PESA is booked first for its full 1,500 although cash was tendered first. Cash then covers
  // the remaining 1,960, not the 2,000 handed over.
  EXPECT_EQ(payments(sale), "1010 1500; 1000 1960");
  EXPECT_EQ(rows_text("SELECT status||' '||notes AS a FROM invoices WHERE id=?",
                      {sale["invoiceId"].get<std::string>()}),
            "paid Till: Front");
  // The stored cash figure is net of change: 2,000 - 40 = 1,960.
  EXPECT_EQ(rows_text("SELECT cash_in||' '||change_due AS a FROM pos_sales"), "1960 40");
  // Both entries come from the milk line: 7 packets are more than the first batch holds, so a
  // second one is drawn on.
  EXPECT_EQ(sale["batches"].size(), 2U) << sale["batches"].dump();
  EXPECT_EQ(on_hand(flour), 18);
  EXPECT_EQ(on_hand(soap), 7);
  EXPECT_EQ(audit_count("pos.sale"), 1);
  // Reading the sale back must give exactly the checkout's reply, so a new field has to appear in
  // both.
  EXPECT_EQ(ok("posGetSale", {"sale-1"}), sale);
}

TEST_F(TillCheckoutTest, TendersPayTheSaleInFullWithChangeFromCashOnly) {
  // One row of the table. The tenders are built by a function, not stored as values, because
  // account ids are looked up on the running fixture.
  struct Case {
    std::string_view name;
    std::int64_t price;
    std::function<Json(TillCheckoutTest&)> tenders;
    std::string outcome;  // "<change> <cash_in> | <payments>" or the refusal
  };
  // One byte over the accepted length; the 64-byte reference that passes is checked in the card
  // reference test. The lambda below captures this string by reference, so it must outlive the
  // loop.
  const std::string long_card(65, 'C');
  const std::vector<Case> cases = {
      {"cash with change", 950, [](auto& t) { return Json::array({t.cash(1'000)}); },
       "50 950 | 1000 950"},
      {"cash first, M-PESA paid first", 1'000,
       [](auto& t) {
         // M-PESA covers 600 of the 1,000, so cash needs to cover only 400 and 100 of the 500 goes
         // back.
         return Json::array({t.cash(500), t.mpesa(600)});
       },
       "100 400 | 1010 600; 1000 400"},
      {"card and cash", 1'000,
       [](auto& t) {
         // The card pays everything, so all 200 of cash is returned. Cash kept is 0 and no payment
         // row is made for it.
         return Json::array({t.card(1'000), t.cash(200)});
       },
       "200 0 | 1020 1000"},
      {"M-PESA above the sale", 1'000, [](auto& t) { return Json::array({t.mpesa(1'200)}); },
       "INVALID_INPUT: M-PESA and card payments cannot be more than the sale. Give change only "
       "from cash"},
      {"short by 100.50", 100'050, [](auto& t) { return Json::array({t.cash(90'000)}); },
       "INVALID_INPUT: 100.50 more is needed to complete this sale"},
      {"short by 1,234,567.89", 123'456'789,
       [](auto& t) { return Json::array({t.cash(0 + 0 + 1)}); },
       "INVALID_INPUT: 1,234,567.88 more is needed to complete this sale"},
      {"no tender", 1'000, [](auto&) { return Json::array(); },
       "INVALID_INPUT: Take payment with 1 to 10 tenders"},
      {"eleven tenders", 1'000,
       [](auto& t) {
         // Eleven tenders of 100 make 1,100, enough for the sale, so the refusal can only come
         // from their number.
         Json all = Json::array();
         for (int k = 0; k < 11; ++k) all.push_back(t.cash(100));
         return all;
       },
       "INVALID_INPUT: Take payment with 1 to 10 tenders"},
      {"a tender of zero", 1'000,
       [](auto& t) {
         // The second tender pays in full by itself, which shows that a zero tender is refused,
         // not skipped.
         return Json::array({t.cash(0), t.cash(1'000)});
       },
       "INVALID_INPUT: Each payment needs an amount above zero"},
      {"cash into the M-PESA account", 1'000,
       [](auto& t) {
         // The kind stays cash and only the account changes, so the check has to compare the
         // account with the till's own drawer.
         Json tender = t.cash(1'000);
         tender["moneyAccountId"] = t.account("1010");
         return Json::array({tender});
       },
       "INVALID_INPUT: Cash goes into this till's cash drawer"},
      {"M-PESA into an income account", 1'000,
       [](auto& t) {
         Json tender = t.mpesa(1'000);
         tender["moneyAccountId"] = t.account("4000");
         return Json::array({tender});
       },
       "INVALID_INPUT: Choose a cash, bank or M-PESA account"},
      {"M-PESA into the bank", 1'000,
       [](auto& t) {
         // The kind of tender does not fix the account: M-PESA money may go to the bank account,
         // and the payment is then booked under 1020.
         Json tender = t.mpesa(1'000);
         tender["moneyAccountId"] = t.account("1020");
         return Json::array({tender});
       },
       "0 0 | 1020 1000"},
      {"a 9-character M-PESA code", 1'000,
       [](auto& t) { return Json::array({t.mpesa(1'000, "QAB12CD34")}); },
       "INVALID_INPUT: Enter the 10-character M-PESA code from the message"},
      {"an 11-character M-PESA code", 1'000,
       [](auto& t) { return Json::array({t.mpesa(1'000, "QAB12CD34EF")}); },
       "INVALID_INPUT: Enter the 10-character M-PESA code from the message"},
      {"an M-PESA code with a hyphen", 1'000,
       [](auto& t) { return Json::array({t.mpesa(1'000, "QAB12-CD34")}); },
       "INVALID_INPUT: Enter the 10-character M-PESA code from the message"},
      {"no M-PESA code", 1'000, [](auto& t) { return Json::array({t.mpesa(1'000, nullptr)}); },
       "INVALID_INPUT: Enter the 10-character M-PESA code from the message"},
      {"a card reference of 65 bytes", 1'000,
       [&](auto& t) { return Json::array({t.card(1'000, long_card)}); },
       "INVALID_INPUT: This text is too long. Shorten it and try again."},
  };
  // Each case needs its own sale id, because a repeated id would answer with the earlier sale and
  // not run the new tenders.
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Taken anew for each case, since the accepted cases before it do write to the book.
    const std::string before = written();
    const std::string id = "case-" + std::to_string(++n);
    const auto reply =
        run("posCheckout",
            {sale_input(id, Json::array({line("Charcoal", 1, c.price)}), c.tenders(*this))});
    if (!reply) {
      EXPECT_EQ(reply.error().code + ": " + reply.error().message, c.outcome);
      EXPECT_EQ(written(), before) << "a refused checkout writes nothing";
      continue;
    }
    // Joins the stored change and cash with the payment rows in the layout of the outcome column,
    // for example "50 950 | 1000 950".
    EXPECT_EQ(rows_text("SELECT change_due||' '||cash_in AS a FROM pos_sales WHERE id=?", {id}) +
                  " | " + payments(*reply),
              c.outcome);
  }
}

TEST_F(TillCheckoutTest, CardReferencesAreTrimmedAndABlankOneIsLeftOut) {
  // 64 bytes is the longest card reference accepted, and it is kept whole.
  const Json kept = ok("posCheckout", {sale_input("c-1", Json::array({line("Charcoal", 1, 500)}),
                                                  Json::array({card(500, std::string(64, 'R'))}))});
  EXPECT_EQ(kept["tenders"][0]["reference"], std::string(64, 'R'));
  const Json blank = ok("posCheckout", {sale_input("c-2", Json::array({line("Charcoal", 1, 500)}),
                                                   Json::array({card(500, "   ")}))});
  // Three spaces trim to nothing, and the key is then dropped, not stored as an empty string.
  EXPECT_FALSE(blank["tenders"][0].contains("reference")) << blank["tenders"].dump();
  // Compares the stored text itself, so the order of the keys counts as well as the missing
  // reference.
  EXPECT_EQ(rows_text("SELECT tenders_json AS a FROM pos_sales WHERE id='c-2'"),
            R"([{"kind":"card","moneyAccountId":")" + account("1020") + R"(","amount":500}])");
}

TEST_F(TillCheckoutTest, CartRulesAndPricesAreTheInvoiceRules) {
  // The id "x" can be used for each refusal in turn because none of them records a sale.
  EXPECT_EQ(refusal("posCheckout", {sale_input("x", Json::array(), Json::array({cash(1)}))}),
            "INVALID_INPUT: Add something to sell");
  // The cart and the cash are good here; the extra "till" member alone gets the input refused,
  // even though it names the session's own till.
  EXPECT_EQ(refusal("posCheckout", {sale_input("x", Json::array({line("A", 1, 1'000)}),
                                               Json::array({cash(1'000)}), {{"till", "Front"}})}),
            "INVALID_INPUT: Check the fields, kind and valid dates. Amounts must be whole minor "
            "units greater than zero where required.");
  Json other = sale_input("x", Json::array({line("A", 1, 1'000)}), Json::array({cash(1'000)}));
  other["sessionId"] = "nope";
  EXPECT_EQ(refusal("posCheckout", {other}), "INVALID_INPUT: Till session not found");

  // Till prices include VAT unless a line says otherwise.
  const Json inclusive =
      ok("posCheckout",
         {sale_input("vat-1", Json::array({line("Tea", 1, 1'160, {{"taxRateBps", 1'600}})}),
                     Json::array({cash(1'160)}))});
  EXPECT_EQ(inclusive["total"], 1'160);
  const Json exclusive =
      ok("posCheckout",
         {sale_input("vat-2",
                     Json::array({line("Tea", 1, 1'000,
                                       {{"taxRateBps", 1'600}, {"priceIncludesVat", false}})}),
                     Json::array({cash(1'160)}))});
  // With VAT added on top, 1,000 + 16% = 1,160, the same total as the inclusive line above, of
  // which 160 is tax.
  EXPECT_EQ(exclusive["total"], 1'160);
  EXPECT_EQ(exclusive["tax"], 160);
  EXPECT_EQ(rows_text("SELECT COUNT(DISTINCT contact_id) AS a FROM invoices"), "1")
      << "walk-in sales gather on one contact";
}

TEST_F(TillCheckoutTest, DiscountsWithinTheLimitOrWithAManagersProof) {
  // Sells one line of 1,000 with the given discount and always tenders 1,000. Any discount just
  // becomes change, so the outcome never depends on a shortage of money.
  const auto discounted = [&](std::string_view id, std::int64_t discount,
                              Json members = Json::object()) {
    return refusal("posCheckout",
                   {sale_input(id, Json::array({line("Tea", 1, 1'000, {{"discount", discount}})}),
                               Json::array({cash(1'000)}), std::move(members))});
  };
  // The owner on the desktop may give the whole line.
  EXPECT_EQ(discounted("o-1", 600), "answered");
  // One unit above the line amount of 1,000. A negative discount gets the same message.
  EXPECT_EQ(discounted("o-2", 1'001),
            "INVALID_INPUT: A discount cannot be more than the line amount");
  EXPECT_EQ(discounted("o-3", -1), "INVALID_INPUT: A discount cannot be more than the line amount");

  // A member holding sales.edit gives up to 10% with PINs off.
  ctx->session_actor = test_support::member_actor({"sales.edit", "sales.view"});
  // 100 of 1,000 is exactly 10% and passes, while 101 is just over and does not.
  EXPECT_EQ(discounted("m-1", 100), "answered");
  EXPECT_EQ(discounted("m-2", 101),
            "INVALID_INPUT: Your role allows a discount of up to 10% on a line");
  // The member must be cleared before staff are added, so that the steps below are judged by PIN
  // and not by this role.
  ctx->session_actor.reset();

  add_staff();
  // Once staff exist, a sale without any discount also needs someone switched in.
  EXPECT_EQ(discounted("p-0", 0), "TILL_LOCKED: Enter your PIN to use the till.");
  ASSERT_EQ(switch_in("c1", test_support::kCashierPin), "answered");
  const std::string before = written();
  // 200 of 1,000 is 20%, beyond what the cashier may give alone.
  EXPECT_EQ(discounted("p-1", 200), "MANAGER_PIN_REQUIRED: A manager's PIN is needed for this.");
  EXPECT_EQ(discounted("p-1", 0, {{"manager", manager_proof("000000")}}),
            "PIN_WRONG: That PIN is wrong.")
      << "a wrong proof fails even without a discount";
  EXPECT_EQ(written(), before);
  // The id "p-1" is still free because both refusals above wrote nothing. The right proof now lets
  // the same discount through and leaves one override entry.
  EXPECT_EQ(discounted("p-1", 200, {{"manager", manager_proof()}}), "answered");
  EXPECT_EQ(audit_count("pos.override"), 1);
  // 50 is 5%, so the proof is accepted but not needed, and the override count stays at 1.
  EXPECT_EQ(discounted("p-2", 50, {{"manager", manager_proof()}}), "answered");
  EXPECT_EQ(audit_count("pos.override"), 1) << "within the cashier's own limit";
  // The sale stays in the cashier's name in both the sale row and the audit entry, although a
  // manager approved the discount.
  EXPECT_EQ(rows_text("SELECT cashier AS a FROM pos_sales WHERE id='p-1'"), "Otieno");
  EXPECT_EQ(rows_text("SELECT json_extract(detail,'$.cashier.name') AS a FROM audit_log WHERE "
                      "action='pos.sale' AND json_extract(detail,'$.saleId')='p-1'"),
            "Otieno");
}

TEST_F(TillCheckoutTest, OversoldLinesNeedConfirmationAndBatchesAreNamed) {
  // With this setting off, overselling is still possible, but only once the request confirms it.
  ok("setBusinessProfile", {Json{{"allowNegativeStock", false}}});
  const Json lines = Json::array({line("Maize flour", 25, 100, {{"itemId", flour}})});
  const std::string before = written();
  EXPECT_EQ(refusal("posCheckout", {sale_input("over", lines, Json::array({cash(2'500)}))}),
            "STOCK_CONFIRMATION_REQUIRED: This sale oversells stock. Confirm to continue.");
  EXPECT_EQ(written(), before);
  EXPECT_EQ(refusal("posCheckout", {sale_input("over", lines, Json::array({cash(2'500)}),
                                               {{"confirmOversell", true}})}),
            "answered");
  // The flour starts at 20, so selling 25 leaves -5: stock is allowed below zero, not cut off at
  // it.
  EXPECT_EQ(on_hand(flour), -5);

  // Milk leaves the batch that expires first, then the next.
  const Json sale =
      ok("posCheckout", {sale_input("milk", Json::array({line("Milk", 7, 60, {{"itemId", milk}})}),
                                    Json::array({cash(420)}))});
  ASSERT_EQ(sale["batches"].size(), 2U);
  EXPECT_EQ(sale["batches"][0]["batchNo"], "EARLY");
  // EARLY is emptied of its 5 and LATE gives the other 2 of the 7.
  EXPECT_EQ(sale["batches"][0]["quantity"], 5.0);
  EXPECT_EQ(sale["batches"][1]["batchNo"], "LATE");
  EXPECT_EQ(sale["batches"][1]["quantity"], 2.0);
}

TEST_F(TillCheckoutTest, ARepeatedSaleIdAnswersTheRecordedSaleAndWritesNothing) {
  const Json first = sell("same", 2);
  const std::string after_first = written();
  // The repeat carries another cart and another payment on purpose. The id alone decides, and the
  // new contents are ignored.
  const Json again =
      ok("posCheckout",
         {sale_input("same", Json::array({line("Other", 1, 5)}), Json::array({cash(5)}))});
  EXPECT_EQ(again, first);
  EXPECT_EQ(written(), after_first);
  // The close must succeed, or the next two checks would say nothing about a closed session.
  ASSERT_EQ(refusal("posCloseSession",
                    {Json{{"sessionId", session}, {"countedCash", 7'000}, {"date", "2024-03-01"}}}),
            "answered");
  // A known id is answered before the session's state is checked, so a till that retries late
  // still gets its sale. The new id below reaches that check and is refused.
  EXPECT_EQ(ok("posCheckout", {sale_input("same", Json::array({line("Other", 1, 5)}),
                                          Json::array({cash(5)}))})["invoiceId"],
            first["invoiceId"])
      << "even after the session closed";
  EXPECT_EQ(refusal("posCheckout", {sale_input("new", Json::array({line("Other", 1, 5)}),
                                               Json::array({cash(5)}))}),
            "INVALID_INPUT: This till session is closed. Open a new one");
  EXPECT_EQ(refusal("posGetSale", {"nope"}), "INVALID_INPUT: Till sale not found");
}

TEST_F(TillCheckoutTest, FiscalDetailsAreQueuedWithTheSale) {
  const Json lines = Json::array({line("Tea", 1, 1'160, {{"taxRateBps", 1'600}})});
  set_module("etims", false);
  EXPECT_EQ(refusal("posCheckout", {sale_input("f-0", lines, Json::array({cash(1'160)}),
                                               {{"etims", Json::object()}})}),
            "MODULE_OFF: Switch on eTIMS in Settings to make changes");
  // The module is still off here, so the member's value matters and not its presence: null passes
  // where an empty object was refused.
  EXPECT_EQ(refusal("posCheckout",
                    {sale_input("f-0", lines, Json::array({cash(1'160)}), {{"etims", nullptr}})}),
            "answered")
      << "null is no fiscal document";
  set_module("etims", true);
  const std::string before = written();
  // An array is not the object of details expected. The refusal writes nothing, which leaves "f-1"
  // free for the sale below.
  EXPECT_EQ(refusal("posCheckout", {sale_input("f-1", lines, Json::array({cash(1'160)}),
                                               {{"etims", Json::array()}})}),
            "INVALID_INPUT: Send the eTIMS sale details");
  EXPECT_EQ(written(), before);
  // The date sent is deliberately wrong, to show below that the queued document carries 2024-03-01
  // in its place.
  const Json sale = ok("posCheckout", {sale_input("f-1", lines, Json::array({cash(1'160)}),
                                                  {{"etims", {{"date", "1999-01-01"}}}})});
  EXPECT_EQ(sale["etimsState"], "pending_etims");
  EXPECT_EQ(sale["etimsRef"], sale["invoiceId"]);
  // The query has no filter, so a single line of text also proves that the earlier sale with null
  // details queued nothing.
  EXPECT_EQ(rows_text("SELECT json_extract(payload_json,'$.date')||' '||"
                      "json_extract(payload_json,'$.traderInvoiceNumber') AS a FROM etims_outbox"),
            "2024-03-01 " + sale["invoiceId"].get<std::string>());
}

// One book file, two connections: a sale id sent on both at once makes one sale.
TEST(TillCheckoutFileTest, OneSaleIdOnTwoConnectionsMakesOneSale) {
  // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
  // pointer to a literal.
  char pattern[] = "/tmp/tavoro-till-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::filesystem::path dir = pattern;
  const std::string path = (dir / "books.sqlite3").string();
  auto host = std::make_shared<test_support::FixedHost>();
  // Both connections are opened on the same path with the same host, so they share the file as
  // well as the source of time and ids.
  auto open = [&] {
    return open_books_file(path, test_support::fixed_clock(host), test_support::counting_ids(host));
  };
  {
    auto first = open();
    ASSERT_TRUE(first) << first.error().message;
    ASSERT_TRUE(
        dispatch(*first, "setupCompany", test_support::json_args(test_support::kTillSaleSetup)));
    const auto till_cash =
        query_scalar(first->connection, "SELECT id FROM accounts WHERE code='1000'", {});
    // Checks both that the query worked and that it gave text, since std::get on another type
    // would throw.
    ASSERT_TRUE(till_cash && std::holds_alternative<std::string>(*till_cash));
    const std::string cash_id = std::get<std::string>(*till_cash);
    const std::vector<Json> open_args = {Json{{"till", "Front"},
                                              {"moneyAccountId", cash_id},
                                              {"openingFloat", 0},
                                              {"date", "2024-03-01"}}};
    const auto opened = dispatch(*first, "posOpenSession", open_args);
    ASSERT_TRUE(opened) << opened.error().message;
    // The session was opened on the first connection; the second can sell in it because both read
    // the same file.
    const Json input = {
        {"id", "shared"},
        {"sessionId", (*opened)["id"]},
        {"date", "2024-03-01"},
        {"lines",
         Json::array(
             {{{"description", "Tea"}, {"quantity", 1}, {"unitPrice", 500}, {"taxRateBps", 0}}})},
        {"tenders",
         Json::array({{{"kind", "cash"}, {"moneyAccountId", cash_id}, {"amount", 500}}})}};
    auto second = open();
    ASSERT_TRUE(second) << second.error().message;
    const std::vector<Json> args = {input};
    // Each thread writes only its own slot, and the slots are read only after both joins.
    core::Result<Json> answers[2];
    std::thread a([&] { answers[0] = dispatch(*first, "posCheckout", args); });
    std::thread b([&] { answers[1] = dispatch(*second, "posCheckout", args); });
    // Both joins come before any ASSERT, since a failed one returns from the test and destroying a
    // thread not yet joined ends the program.
    a.join();
    b.join();
    // Neither call may fail: whichever comes second must get the recorded sale, not a lock or
    // duplicate error. Either thread may win.
    ASSERT_TRUE(answers[0]) << answers[0].error().message;
    ASSERT_TRUE(answers[1]) << answers[1].error().message;
    EXPECT_EQ((*answers[0])["invoiceId"], (*answers[1])["invoiceId"]);
    // Matching replies are not enough, so the rows are counted to show that one sale and one
    // invoice were stored.
    EXPECT_EQ(test_support::query_int(first->connection, "SELECT COUNT(*) FROM pos_sales"), 1);
    EXPECT_EQ(test_support::query_int(first->connection, "SELECT COUNT(*) FROM invoices"), 1);
  }
  // Both books went out of scope with the block above, so their files are no longer held open when
  // the directory is removed.
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace tavoro::db
