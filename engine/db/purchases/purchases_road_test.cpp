// One road from a supplier to the books' readers, every step through the
// engine entry: terms, a drafted bill with its withholding elections, a
// purchase order received and billed above its price, a void and a
// replacement, evidence, the lines out and back in as CSV, a rewards payout
// imported twice, and then the chain and the readers that meet bills.
#include <gtest/gtest.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "db/purchases/testing/purchase_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;

class PurchasesRoadTest : public test_support::PurchaseTest {
 public:
  void SetUp() override {
    PurchaseTest::SetUp();
    set_module("purchases", true);
    set_module("purchase_orders", true);
    set_module("withholding", true);
  }

  // A standard-rated line at 16% on the account of that code.
  Json bought(std::string_view code, std::string_view what, double quantity,
              std::int64_t unit_price) {
    return {{"accountId", account(code)}, {"description", what},    {"quantity", quantity},
            {"unitPrice", unit_price},    {"taxClass", "standard"}, {"taxRateBps", 1'600}};
  }

  // The entry's lines in order as "<code> <amount>", joined by "; ".
  std::string posted(const Json& entry_id) {
    return rows_text(
        "SELECT a.code || ' ' || l.amount AS a FROM entry_lines l "
        "JOIN accounts a ON a.id=l.account_id WHERE l.entry_id=? ORDER BY l.line_no",
        {entry_id.get<std::string>()});
  }
};

TEST_F(PurchasesRoadTest, FromSupplierToTheBooksReadersThroughTheEntry) {
  const Json supplier =
      ok("upsertContact", {{{"kind", "supplier"}, {"name", "Mombasa Stationers"}}});
  const std::string supplier_id = supplier["id"];
  ok("setSupplierTerms", {Json(supplier_id), 30});

  // BILL-0001: shop rent 10,000 + 1,600 VAT, due 30 days after 2024-02-01.
  const Json rent_input = {{"contactId", supplier_id},
                           {"issueDate", "2024-02-01"},
                           {"supplierNumber", "MS-501"},
                           {"lines", Json::array({bought("6100", "Shop rent", 1, 10'000)})}};
  const Json rent_draft = ok("createBill", {rent_input});
  EXPECT_EQ(rent_draft["number"], "BILL-0001");
  EXPECT_EQ(rent_draft["status"], "draft");
  EXPECT_EQ(rent_draft["total"], 11'600);
  EXPECT_EQ(rent_draft["input"]["dueDate"], "2024-03-02");

  ok("saveWithholdingSettings",
     {{{"vatAgent", true}, {"incomeCodes", {"professional_resident", "commission_resident"}}}});
  const Json elections =
      core::parse_json(R"([{"code":"vat","lineIndex":null,"amountOverride":null,"note":null},
                      {"code":"professional_resident","lineIndex":0,"amountOverride":null,
                       "note":"Agent's fee in the rent"}])");
  ok("setBillWithholding", {{{"billId", rent_draft["id"]}, {"elections", elections}}});
  const Json rent = ok("issueBill", {rent_draft["id"]});
  EXPECT_EQ(rent["status"], "open");
  EXPECT_EQ(posted(rent["entryId"]), "6100 10000; 1300 1600; 2000 -11600");

  // An order of 10 at 500 on office supplies, received in full on 2024-02-05:
  // the receipt debits 6200 and credits 2095 with 5,000.
  const Json order_draft =
      ok("createPurchaseOrder",
         {{{"contactId", supplier_id},
           {"date", "2024-02-01"},
           {"lines", Json::array({bought("6200", "Printer paper", 10, 500)})}}});
  ok("approvePurchaseOrder", {order_draft["id"]});
  const Json order = ok("sendPurchaseOrder", {order_draft["id"]});
  EXPECT_EQ(order["status"], "sent");
  const Json receipt =
      ok("receivePurchaseOrder",
         {{{"poId", order["id"]},
           {"date", "2024-02-05"},
           {"lines", Json::array({{{"poLineId", order["lines"][0]["id"]}, {"quantity", 10}}})}}});
  EXPECT_EQ(posted(receipt["entryId"]), "6200 5000; 2095 -5000");
  EXPECT_EQ(ok("getPurchaseOrder", {order["id"]})["status"], "received");

  // Billed from the order, then edited to the supplier's 520 a ream.
  const Json from_order =
      ok("billFromPurchaseOrder",
         {{{"poId", order["id"]}, {"receiptId", receipt["id"]}, {"issueDate", "2024-02-06"}}});
  EXPECT_EQ(from_order["status"], "draft");
  Json dearer = from_order["input"];
  dearer["lines"][0]["unitPrice"] = 520;
  ok("updateDraftBill", {from_order["id"], dearer});
  const auto refused = run("issueBill", {from_order["id"], nullptr});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, "PURCHASE_CONFIRMATION_REQUIRED");
  EXPECT_EQ(ok("getBill", {from_order["id"]})["status"], "draft");
  const Json paper =
      ok("issueBill", {from_order["id"], {{"overrideNote", "Paper went up by 20 a ream"}}});
  EXPECT_EQ(paper["total"], 6'032);
  // 2095 cleared at the receipt's cost, the 200 above it on the line's account,
  // VAT on 5,200 is 832.
  EXPECT_EQ(posted(paper["entryId"]), "2095 5000; 6200 200; 1300 832; 2000 -6032");
  EXPECT_EQ(ok("getPurchaseOrder", {order["id"]})["status"], "billed");

  // A bill entered twice is voided: its entry is reversed.
  const Json twice =
      ok("createBill", {{{"contactId", supplier_id},
                         {"issueDate", "2024-02-07"},
                         {"lines", Json::array({bought("6200", "Toner", 1, 2'000)})}}});
  ok("issueBill", {twice["id"]});
  const Json voided = ok("voidBill", {twice["id"], "2024-02-08", "Entered twice"});
  EXPECT_EQ(voided["status"], "void");
  EXPECT_EQ(posted(voided["reversalEntryId"]), "6200 -2000; 1300 -320; 2000 2320");

  // The rent was 9,000: the replacement voids BILL-0001 and keeps its elections.
  Json cheaper = rent_input;
  cheaper["lines"][0]["unitPrice"] = 9'000;
  const Json replaced =
      ok("replaceBill",
         {rent["id"], {{"input", cheaper}, {"date", "2024-02-10"}, {"reason", "Rent is 9,000"}}});
  EXPECT_EQ(replaced["status"], "open");
  EXPECT_EQ(replaced["replacesId"], rent["id"]);
  EXPECT_EQ(replaced["total"], 10'440);
  EXPECT_EQ(ok("getBill", {rent["id"]})["status"], "void");
  EXPECT_EQ(ok("billWithholding", {replaced["id"]})["elections"], elections);

  // Issue keeps each bill's entry's evidence (the supplier's number as its
  // invoice reference); the replacement's row is then written whole.
  ok("setPurchaseEvidence", {{{"entryId", replaced["entryId"]},
                              {"supplierName", "Mombasa Stationers"},
                              {"supplierTaxId", "P051234567Q"},
                              {"invoiceRef", "KRA-0042"},
                              {"invoiceDate", "2024-02-01"},
                              {"supplierPhone", "+254700000001"},
                              {"chaseRequestedAt", nullptr},
                              {"informalSeller", false},
                              {"biiRaisedOn", nullptr},
                              {"biiApprovedOn", nullptr},
                              {"biiRejectedOn", nullptr}}});
  std::string evidence;
  for (const Json& row : ok("listPurchaseEvidence", {})) {
    evidence += row["billId"].get<std::string>() + " " + row["invoiceRef"].dump() + " " +
                row["supplierTaxId"].dump() + "; ";
  }
  const auto id_of = [](const Json& bill) { return bill["id"].get<std::string>(); };
  EXPECT_EQ(evidence, id_of(rent) + R"( "MS-501" null; )" + id_of(paper) + " null null; " +
                          id_of(twice) + " null null; " + id_of(replaced) +
                          R"( "KRA-0042" "P051234567Q"; )");

  // Every bill's lines out as CSV and back in: new drafts with the same lines.
  const Json bills_before = ok("listBills", {});
  const std::string text = ok("exportPurchaseLines", {false});
  const Json imported = ok("importPurchaseLines", {text, false});
  std::multiset<std::int64_t> totals_out;
  for (const Json& bill : bills_before) totals_out.insert(bill["total"].get<std::int64_t>());
  EXPECT_EQ(totals_out, (std::multiset<std::int64_t>{2'320, 6'032, 10'440, 11'600}));
  std::multiset<std::int64_t> totals_in;
  for (const Json& id : imported["billIds"]) {
    const Json again = ok("getBill", {id});
    EXPECT_EQ(again["status"], "draft");
    totals_in.insert(again["total"].get<std::int64_t>());
  }
  EXPECT_EQ(totals_in, totals_out);
  EXPECT_EQ(count("SELECT COUNT(*) FROM contacts"), 1);

  // A rewards payout twice: one draft bill of two lines with its election.
  const Json batch = {{"bills", Json::array({{{"externalReference", "RW-1"},
                                              {"supplierReference", "P-1"},
                                              {"date", "2024-03-31"},
                                              {"currency", "KES"},
                                              {"gross", 10'000},
                                              {"withholding", 500},
                                              {"net", 9'500},
                                              {"acquisition", 7'000},
                                              {"serviceCost", 3'000},
                                              {"memo", "March payout"}}})},
                      {"payees", Json::array({{{"supplierReference", "P-1"},
                                               {"contactId", supplier_id},
                                               {"withholdingCode", "commission_resident"}}})},
                      {"acquisitionAccountId", account("6100")},
                      {"serviceAccountId", account("6200")}};
  const Json first_payout = ok("importRewardsBills", {batch});
  ASSERT_EQ(first_payout.size(), 1U);
  EXPECT_EQ(first_payout[0]["created"], true);
  const Json second_payout = ok("importRewardsBills", {batch});
  ASSERT_EQ(second_payout.size(), 1U);
  EXPECT_EQ(second_payout[0]["created"], false);
  EXPECT_EQ(second_payout[0]["billId"], first_payout[0]["billId"]);
  EXPECT_EQ(ok("getBill", {first_payout[0]["billId"]})["total"], 10'000);

  EXPECT_EQ(ok("verifyChain", {}).dump(), R"({"ok":true})");

  // Search finds the supplier's number on the old bill, its replacement and
  // the two drafts the CSV made of them, each with the bill reader's status;
  // the order shows as billed, though its stored status stays sent.
  const Json found = ok("searchAll", {"MS-501"});
  std::string hits;
  for (const Json& hit : found["bills"]) {
    hits += hit["number"].get<std::string>() + " " + hit["status"].get<std::string>() + " " +
            std::to_string(hit["total"].get<std::int64_t>()) + "; ";
    EXPECT_EQ(hit["status"], ok("getBill", {hit["id"]})["status"]);
  }
  EXPECT_EQ(hits,
            "BILL-0008 draft 10440; BILL-0005 draft 11600; BILL-0004 open 10440; "
            "BILL-0001 void 11600; ");
  const Json orders = ok("searchAll", {order["number"]})["purchaseOrders"];
  ASSERT_EQ(orders.size(), 1U) << orders.dump();
  EXPECT_EQ(orders[0]["status"], "billed");

  // Only issued bills and the receipt are in the journal; BILL-0001 and the
  // bill entered twice are reversed, so they add nothing:
  //   1300 VAT input   832 (paper) + 1,440 (replacement)      = 2,272 Dr
  //   2000 Payables    6,032 + 10,440                         = 16,472 Cr
  //   2095             5,000 Cr by the receipt, 5,000 Dr by the bill: nil
  //   6100 Rent        9,000 (replacement)                    = 9,000 Dr
  //   6200 Supplies    5,000 (receipt) + 200 above its cost   = 5,200 Dr
  const Json trial = ok("trialBalance", {{{"to", "2024-03-31"}}})["total"];
  std::string figures;
  for (const Json& row : trial["rows"]) {
    figures += row["code"].get<std::string>() + " " + row["debit"].dump() + " " +
               row["credit"].dump() + "; ";
  }
  EXPECT_EQ(figures, "1300 2272 0; 2000 0 16472; 6100 9000 0; 6200 5200 0; ");
  EXPECT_EQ(trial["totalDebit"], 16'472);
  EXPECT_EQ(trial["balanced"], true);
}

}  // namespace
}  // namespace tavoro::db
