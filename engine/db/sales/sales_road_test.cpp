// One road through the sales writers that come after the first invoice, every
// step through the engine entry: a quote turned into a draft, the draft edited
// and issued, paid, the payment's statement line linked, the payment undone
// and the invoice voided, which frees the quote; a monthly schedule run twice;
// the statement activity after each step; exports counted to the day's cap;
// and then the chain and the trial balance.
#include <gtest/gtest.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "db/sales/testing/sales_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;

class SalesShareRoadTest : public test_support::SalesTest {
 public:
  std::string account(std::string_view code) {
    return rows_text("SELECT id AS a FROM accounts WHERE code=?", {std::string(code)});
  }

  // The entry's lines in order as "<code> <amount>", joined by "; ".
  std::string posted(const Json& entry_id) {
    return rows_text(
        "SELECT a.code || ' ' || l.amount AS a FROM entry_lines l "
        "JOIN accounts a ON a.id=l.account_id WHERE l.entry_id=? ORDER BY l.line_no",
        {entry_id.get<std::string>()});
  }

  // The statement activity's invoices and payments as
  // "<number> <status> <total> | <invoice number> <date> <amount>, ...".
  std::string activity() {
    const Json whole = ok("statementActivity", {});
    std::string text;
    for (const Json& invoice : whole["invoices"]) {
      text += invoice["number"].get<std::string>() + " " + invoice["status"].get<std::string>() +
              " " + invoice["total"].dump() + ", ";
    }
    text += "|";
    for (const Json& payment : whole["payments"]) {
      text += " " + payment["invoiceNumber"].get<std::string>() + " " +
              payment["date"].get<std::string>() + " " + payment["amount"].dump() + ",";
    }
    return text;
  }

  std::string line_status(const std::string& line_id) {
    return rows_text("SELECT status AS a FROM statement_lines WHERE id=?", {line_id});
  }
};

TEST_F(SalesShareRoadTest, FromQuoteToVoidAndAScheduleRunTwiceThroughTheEntry) {
  // QUO-0001: two sacks at 1,000 + 16% VAT = 2,320, sent, good to the end of
  // February.
  const Json quote = ok("createQuote", {{{"customerName", "Wanjiru Stores"},
                                         {"issueDate", "2024-02-01"},
                                         {"expiryDate", "2024-02-29"},
                                         {"status", "sent"},
                                         {"lines", {line(1'000, 1'600, 2)}}}});
  EXPECT_EQ(quote["number"], "QUO-0001");
  EXPECT_EQ(quote["total"], 2'320);
  const std::string quote_id = quote["id"];

  // Converted on 2024-02-05 with 30 days to pay: due 2024-03-06 (a leap year).
  const Json draft = ok("convertQuote", {quote_id, {{"today", "2024-02-05"}, {"dueDays", 30}}});
  EXPECT_EQ(draft["number"], "INV-0001");
  EXPECT_EQ(draft["status"], "draft");
  EXPECT_EQ(draft["issueDate"], "2024-02-05");
  EXPECT_EQ(draft["dueDate"], "2024-03-06");
  EXPECT_EQ(draft["total"], 2'320);
  EXPECT_EQ(draft["entryId"], nullptr);
  const std::string invoice_id = draft["id"];
  EXPECT_EQ(ok("getQuote", {quote_id})["status"], "accepted");
  EXPECT_EQ(ok("getQuote", {quote_id})["invoiceNumber"], "INV-0001");
  // A draft is not on the statement.
  EXPECT_EQ(activity(), "|");

  // The customer takes three sacks: 3,000 + 480 = 3,480, the number kept.
  const Json edited = ok("updateDraftInvoice", {invoice_id,
                                                {{"contactId", draft["contactId"]},
                                                 {"issueDate", "2024-02-05"},
                                                 {"dueDate", "2024-03-06"},
                                                 {"lines", {line(1'000, 1'600, 3)}}}});
  EXPECT_EQ(edited["number"], "INV-0001");
  EXPECT_EQ(edited["status"], "draft");
  EXPECT_EQ(edited["subtotal"], 3'000);
  EXPECT_EQ(edited["tax"], 480);
  EXPECT_EQ(edited["total"], 3'480);

  const Json issued = ok("issueInvoice", {invoice_id});
  EXPECT_EQ(issued["status"], "issued");
  EXPECT_EQ(issued["outstanding"], 3'480);
  EXPECT_EQ(posted(issued["entryId"]), "1100 3480; 4000 -3000; 2100 -480");
  EXPECT_EQ(refusal("issueInvoice", {invoice_id}),
            "INVALID_INPUT: This invoice is already issued or cancelled");
  EXPECT_EQ(activity(), "INV-0001 issued 3480, |");

  // The bank's statement brings the money on 2024-02-10; the payment is
  // recorded by hand and the line linked to its entry.
  const Json imported =
      ok("importStatement", {{{"moneyAccountId", account("1020")},
                              {"lines", Json::array({{{"date", "2024-02-10"},
                                                      {"description", "EFT INV-0001 WANJIRU"},
                                                      {"amount", 3'480},
                                                      {"source", "kcb.csv"}}})}}});
  ASSERT_EQ(imported["added"], 1);
  const std::string line_id = rows_text("SELECT id AS a FROM statement_lines");
  EXPECT_EQ(line_status(line_id), "new");
  const Json paid = ok("recordInvoicePayment",
                       {invoice_id, {{"date", "2024-02-10"}, {"moneyAccountId", account("1020")}}});
  EXPECT_EQ(paid["status"], "paid");
  EXPECT_EQ(paid["amountPaid"], 3'480);
  const std::string payment_id =
      rows_text("SELECT id AS a FROM invoice_payments WHERE invoice_id=?", {invoice_id});
  const Json payment_entry =
      rows_text("SELECT entry_id AS a FROM invoice_payments WHERE id=?", {payment_id});
  EXPECT_EQ(posted(payment_entry), "1020 3480; 1100 -3480");
  ok("linkStatementLine", {{{"lineId", line_id}, {"entryId", payment_entry}}});
  EXPECT_EQ(line_status(line_id), "posted");
  EXPECT_EQ(activity(), "INV-0001 paid 3480, | INV-0001 2024-02-10 3480,");

  // A standing payment holds the invoice.
  EXPECT_EQ(refusal("voidInvoice", {invoice_id, "Customer cancelled", nullptr}),
            "INVALID_INPUT: This invoice has payments. Undo the payments before voiding it");

  // The transfer was recalled: undone on 2024-02-12, the line is free again.
  const Json undone = ok("undoInvoicePayment", {payment_id, "2024-02-12"});
  EXPECT_EQ(undone["status"], "issued");
  EXPECT_EQ(undone["amountPaid"], 0);
  EXPECT_EQ(undone["outstanding"], 3'480);
  const Json undo_entry =
      rows_text("SELECT reversal_entry_id AS a FROM invoice_payments WHERE id=?", {payment_id});
  EXPECT_EQ(posted(undo_entry), "1020 -3480; 1100 3480");
  EXPECT_EQ(line_status(line_id), "new");
  EXPECT_EQ(count("SELECT COUNT(*) FROM match_items i JOIN match_groups g ON g.id=i.group_id "
                  "WHERE g.status='confirmed'"),
            0);
  EXPECT_EQ(activity(), "INV-0001 issued 3480, |");
  EXPECT_EQ(refusal("undoInvoicePayment", {payment_id, "2024-02-12"}),
            "INVALID_INPUT: This payment has already been undone");

  // Voided on 2024-02-15: the sale is reversed on that date and the quote is
  // free to convert again.
  const Json voided = ok("voidInvoice", {invoice_id, "Customer cancelled", "2024-02-15"});
  EXPECT_EQ(voided["status"], "void");
  EXPECT_EQ(voided["outstanding"], 0);
  const Json void_entry = rows_text("SELECT id AS a FROM entries WHERE reverses_id=?",
                                    {issued["entryId"].get<std::string>()});
  EXPECT_EQ(rows_text("SELECT date AS a FROM entries WHERE id=?", {void_entry.get<std::string>()}),
            "2024-02-15");
  EXPECT_EQ(posted(void_entry), "1100 -3480; 4000 3000; 2100 480");
  EXPECT_EQ(activity(), "|");
  const Json freed = ok("getQuote", {quote_id});
  EXPECT_EQ(freed["status"], "accepted");
  EXPECT_EQ(freed["invoiceId"], nullptr);
  const Json again = ok("convertQuote", {quote_id, {{"today", "2024-02-16"}}});
  EXPECT_EQ(again["number"], "INV-0002");
  EXPECT_EQ(again["status"], "draft");
  EXPECT_EQ(again["dueDate"], "2024-03-01");
  EXPECT_EQ(ok("getQuote", {quote_id})["invoiceNumber"], "INV-0002");

  // Shelf rent of 5,000 + 800 on the last day of each month, issued as made.
  const Json schedule = ok("saveRecurring", {{{"name", "Shelf rent"},
                                              {"customerName", "Wanjiru Stores"},
                                              {"lines", {line(5'000)}},
                                              {"frequency", "monthly"},
                                              {"startDate", "2024-01-31"},
                                              {"dueDays", 7},
                                              {"autoIssue", true}}});
  EXPECT_EQ(schedule["contactId"], draft["contactId"]);
  EXPECT_EQ(schedule["nextDate"], "2024-01-31");
  const Json first_run = ok("runRecurring", {"2024-02-29"});
  std::string made;
  for (const Json& item : first_run["created"]) {
    made += item["number"].get<std::string>() + " " + item["date"].get<std::string>() + " " +
            item["total"].dump() + (item["issued"] == true ? " issued; " : " draft; ");
  }
  EXPECT_EQ(made, "INV-0003 2024-01-31 5800 issued; INV-0004 2024-02-29 5800 issued; ");
  EXPECT_EQ(first_run["failed"], Json::array());
  const Json second_run = ok("runRecurring", {"2024-02-29"});
  EXPECT_EQ(second_run["created"], Json::array());
  EXPECT_EQ(count("SELECT COUNT(*) FROM invoices WHERE recurring_id IS NOT NULL"), 2);
  EXPECT_EQ(rows_text("SELECT number||' '||due_date||' '||status AS a FROM invoices "
                      "WHERE recurring_id IS NOT NULL ORDER BY recurring_date"),
            "INV-0003 2024-02-07 issued; INV-0004 2024-03-07 issued");
  const std::string rent_entry =
      rows_text("SELECT entry_id AS a FROM invoices WHERE number=?", {std::string("INV-0003")});
  EXPECT_EQ(posted(rent_entry), "1100 5800; 4000 -5000; 2100 -800");

  // January's rent is paid in cash on 2024-03-01.
  const std::string january = rows_text("SELECT id AS a FROM invoices WHERE number='INV-0003'");
  EXPECT_EQ(ok("recordInvoicePayment",
               {january, {{"date", "2024-03-01"}, {"moneyAccountId", account("1000")}}})["status"],
            "paid");
  EXPECT_EQ(activity(), "INV-0003 paid 5800, INV-0004 issued 5800, | INV-0003 2024-03-01 5800,");

  // Three exports a day, then the allowance answers no.
  ok("setMeta", {"export.dailyCap", "3"});
  const Json export_request = {
      {"kind", "list.invoices"}, {"format", "csv"}, {"from", "2024-01-01"}, {"to", "2024-03-31"}};
  std::string counted;
  for (int i = 0; i < 3; ++i) {
    const Json answer = ok("recordExport", {export_request});
    counted += answer["used"].dump() + "/" + answer["limit"].dump() + " ";
  }
  EXPECT_EQ(counted, "1/3 2/3 3/3 ");
  EXPECT_EQ(refusal("recordExport", {export_request}),
            "EXPORT_LIMIT: You've reached today's 3 exports. More are available tomorrow.");
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_log WHERE action='export.file'"), 3);
  // The allowance turns at the book's midnight, 21:00 UTC in Nairobi.
  host->now = "2024-03-01T20:59:00.000Z";
  EXPECT_EQ(refusal("recordExport", {export_request}).substr(0, 13), "EXPORT_LIMIT:");
  host->now = "2024-03-01T21:00:00.000Z";
  EXPECT_EQ(ok("recordExport", {export_request})["used"], 1);

  EXPECT_EQ(ok("verifyChain", {}).dump(), R"({"ok":true})");

  // INV-0001 and its payment are each reversed, so they add nothing; the two
  // drafts post nothing. What stands is the rent:
  //   1000 Cash         5,800 (January's rent paid)        = 5,800 Dr
  //   1100 Receivables  5,800 + 5,800 − 5,800              = 5,800 Dr
  //   2100 VAT output   800 + 800                          = 1,600 Cr
  //   4000 Sales        5,000 + 5,000                      = 10,000 Cr
  //   1020 Bank         3,480 in, 3,480 out: nil
  const Json trial = ok("trialBalance", {{{"to", "2024-03-31"}}})["total"];
  std::string figures;
  for (const Json& row : trial["rows"]) {
    figures += row["code"].get<std::string>() + " " + row["debit"].dump() + " " +
               row["credit"].dump() + "; ";
  }
  EXPECT_EQ(figures, "1000 5800 0; 1100 5800 0; 2100 0 1600; 4000 0 10000; ");
  EXPECT_EQ(trial["totalDebit"], 11'600);
  EXPECT_EQ(trial["balanced"], true);
}

}  // namespace
}  // namespace tavoro::db
