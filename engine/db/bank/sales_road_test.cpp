// One road from a customer to the books' reports, every step through the
// engine entry: invoices, an M-Pesa payment imported and settled with its fee,
// a credit note, customer credit used and refunded, and then the readers that
// must show those rows as the sales writers left them.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "db/sales/testing/sales_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;

class SalesRoadTest : public test_support::SalesTest {
 public:
  void SetUp() override {
    SalesTest::SetUp();
    ASSERT_TRUE(call("createAccount",
                     R"([{"code":"1010","name":"M-PESA","type":"asset","role":"mobileMoney"}])"));
  }

  std::string account(std::string_view code) {
    return rows_text("SELECT id AS a FROM accounts WHERE code=?", {std::string(code)});
  }

  static Json sold(std::string_view branch_id, std::int64_t price, std::int64_t rate_bps) {
    Json out = line(price, rate_bps);
    out["dims"] = {{"branch", branch_id}};
    return out;
  }
};

TEST_F(SalesRoadTest, FromCustomerToReportsThroughTheEntry) {
  const std::string a = branch("A");
  const std::string b = branch("B");
  const Json customer =
      ok("upsertContact",
         {{{"kind", "customer"}, {"name", "Wanjiru Stores"}, {"phone", "0712345678"}}});
  const std::string contact = customer["id"];
  const auto invoice = [&](std::string_view issued, std::string_view due, Json lines) {
    return ok("createInvoice", {{{"contactId", contact},
                                 {"issueDate", issued},
                                 {"dueDate", due},
                                 {"dims", {{"branch", a}}},
                                 {"lines", std::move(lines)}}});
  };

  // INV-0001: 10,000 + 1,600 VAT on A and 5,000 without VAT on B = 16,600.
  const Json first =
      invoice("2024-02-01", "2024-03-01", Json::array({sold(a, 10'000, 1'600), sold(b, 5'000, 0)}));
  ASSERT_EQ(first["number"], "INV-0001");
  ASSERT_EQ(first["total"], 16'600);

  // M-Pesa brings 16,500: 100 short, within 1% of 16,600, so the rest is a fee.
  const Json imported = ok(
      "importStatement", {{{"moneyAccountId", account("1010")},
                           {"lines", Json::array({{{"date", "2024-02-10"},
                                                   {"description", "MPESA INV-0001 WANJIRU STORES"},
                                                   {"amount", 16'500},
                                                   {"source", "mpesa.csv"}}})}}});
  ASSERT_EQ(imported["added"], 1);
  const std::string line_id = rows_text("SELECT id AS a FROM statement_lines");
  const Json offered = ok("suggestInvoiceMatches", {});
  ASSERT_EQ(offered.size(), 1U);
  EXPECT_EQ(offered[0]["lineId"], line_id);
  EXPECT_EQ(offered[0]["invoiceId"], first["id"]);
  EXPECT_EQ(offered[0]["outstanding"], 16'600);
  // Short by no more than 1%: a fee, not a part payment.
  EXPECT_EQ(offered[0]["reasons"], Json::array({"number", "name", "fee", "date"}));
  EXPECT_EQ(offered[0]["partial"], false);
  const Json settled =
      ok("matchStatementLine",
         {{{"lineId", line_id}, {"invoiceId", first["id"]}, {"settleShortfallAsFee", true}}});
  EXPECT_EQ(settled["status"], "paid");
  EXPECT_EQ(settled["amountPaid"], 16'600);
  // The money and the fee split over the branches in their shares of 16,600:
  // 16,500 × 11,600 / 16,600 = 11,530.1 and 100 × 11,600 / 16,600 = 69.9.
  EXPECT_EQ(rows_text("SELECT a.code AS a,l.amount AS b,"
                      "(SELECT code FROM dimensions WHERE id=l.branch_id) AS c "
                      "FROM entry_lines l JOIN accounts a ON a.id=l.account_id "
                      "WHERE l.entry_id=(SELECT entry_id FROM statement_lines WHERE id=?) "
                      "AND l.amount<>0 ORDER BY l.line_no",
                      {line_id}),
            "1010 11530 A; 6900 70 A; 1100 -11600 A; 1010 4970 B; 6900 30 B; 1100 -5000 B");
  EXPECT_EQ(rows_text("SELECT status AS a FROM statement_lines"), "posted");

  // INV-0002: 2,000 + 320 on A, paid in full from the bank, then half credited
  // (1,000 + 160): the customer holds 1,160 of credit.
  const Json second = invoice("2024-02-05", "2024-02-20", Json::array({sold(a, 2'000, 1'600)}));
  ok("recordInvoicePayment",
     {second["id"], {{"date", "2024-02-06"}, {"moneyAccountId", account("1020")}}});
  const Json note = ok("createCreditNote", {{{"invoiceId", second["id"]},
                                             {"date", "2024-02-12"},
                                             {"reason", "Returned"},
                                             {"lines", Json::array({{{"invoiceLine", 0},
                                                                     {"description", "Maize flour"},
                                                                     {"quantity", 0.5},
                                                                     {"unitPrice", 2'000},
                                                                     {"taxRateBps", 1'600}}})}}});
  EXPECT_EQ(note["number"], "CN-0001");
  EXPECT_EQ(note["total"], 1'160);

  // INV-0003: 1,000 + 160 on B; 400 of the credit pays part of it (760 left
  // owing), and 300 more goes back by M-Pesa: 1,160 − 400 − 300 = 460 of credit.
  const Json third = invoice("2024-02-15", "2024-03-15", Json::array({sold(b, 1'000, 1'600)}));
  const Json applied = ok("applyCustomerCredit",
                          {{{"invoiceId", third["id"]}, {"date", "2024-02-16"}, {"amount", 400}}});
  EXPECT_EQ(applied["outstanding"], 760);
  EXPECT_EQ(applied["status"], "partially_paid");
  ok("refundCustomerCredit", {{{"contactId", contact},
                               {"moneyAccountId", account("1010")},
                               {"date", "2024-02-20"},
                               {"amount", 300}}});

  // On 2024-03-20 only INV-0003 is open: 760, five days past due.
  const Json aged = ok("agedReceivables", {{{"asAt", "2024-03-20"}}});
  EXPECT_EQ(aged["customers"].dump(), R"([{"contactId":")" + contact +
                                          R"(","customerName":"Wanjiru Stores",)"
                                          R"("buckets":[0,760,0,0,0],"outstanding":760}])");
  const Json summary = ok("receivablesSummary", {{{"asAt", "2024-03-20"}, {"dueWithinDays", 7}}});
  EXPECT_EQ(summary["outstanding"], 760);
  EXPECT_EQ(summary["credit"], 460);
  EXPECT_EQ(summary["customers"], 1);
  EXPECT_EQ(summary["overdue"], 760);
  EXPECT_EQ(summary["overdueCount"], 1);
  EXPECT_EQ(summary["dueSoon"], 0);

  // Entries: three invoices, the settled line, the bank payment, the credit
  // note, credit used and the refund.
  EXPECT_EQ(ok("counts", {{{"today", "2024-03-20"}}}),
            core::parse_json(R"({"entries":8,"pendingStatementLines":0,"unpaidInvoices":1,
                            "overdueInvoices":1})"));

  // Income from sales documents: 15,000 + 2,000 − 1,000 + 1,000 = 17,000 net;
  // with VAT 1,600 + 320 − 160 + 160 it is 18,920.
  const auto income = [&](std::string_view basis) {
    return ok("metricSales", {{{"measure", "income"}, {"basis", basis}}})["total"]["value_minor"];
  };
  EXPECT_EQ(income("net"), 17'000);
  EXPECT_EQ(income("gross"), 18'920);

  const Json found = ok("searchAll", {"wanjiru"});
  EXPECT_EQ(found["contacts"].size(), 1U);
  EXPECT_EQ(found["contacts"][0]["id"], contact);
  EXPECT_EQ(found["invoices"].size(), 3U);
  const Json by_number = ok("searchAll", {"INV-0003"});
  ASSERT_EQ(by_number["invoices"].size(), 1U);
  EXPECT_EQ(by_number["invoices"][0]["id"], third["id"]);
  EXPECT_EQ(by_number["invoices"][0]["total"], 1'160);
}

}  // namespace
}  // namespace tavoro::db
