// One road from bills to a payment run's bank files and back, every step
// through the engine entry: bills issued (one with tax withheld), a payment
// with its certificate replayed by its request key, supplier credit applied, a
// payment undone with its credit use, the payables reads, a purchase paid from
// the bank and recategorised, suppliers' payment details, and a payment run
// previewed, submitted, written out as bank files, confirmed with one failed
// line, partly undone and cancelled; then the chain and the trial balance.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "db/purchases/testing/payment_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;

class PaymentsRoadTest : public test_support::PaymentTest {
 public:
  void SetUp() override {
    PaymentTest::SetUp();
    set_module("payment_runs", true);
  }

  // The entry's lines in order as "<code> <amount>", joined by "; ".
  std::string posted(const Json& entry_id) {
    return rows_text(
        "SELECT a.code || ' ' || l.amount AS a FROM entry_lines l "
        "JOIN accounts a ON a.id=l.account_id WHERE l.entry_id=? ORDER BY l.line_no",
        {entry_id.get<std::string>()});
  }

  // A bill of one line issued through the entry with its due date and
  // elections; the issued bill.
  Json issue(std::string_view contact_id, Json line, std::string_view issue_date,
             std::string_view due_date, Json elections = Json::array()) {
    Json input = bill_input(contact_id, Json::array({std::move(line)}));
    input["issueDate"] = issue_date;
    input["dueDate"] = due_date;
    const std::string id = drafted(input);
    if (!elections.empty()) {
      answered("setBillWithholding", {{{"billId", id}, {"elections", std::move(elections)}}});
    }
    return answered("issueBill", {Json(id)});
  }

  // An exempt line of that amount on the account of that code.
  Json exempt_on(std::string_view code, std::int64_t amount) {
    Json out = line(amount, 0);
    out["accountId"] = account(code);
    return out;
  }

  std::string status_of(const Json& bill_id) {
    return bill(bill_id.get<std::string>())["status"].get<std::string>();
  }
};

TEST_F(PaymentsRoadTest, FromBillsToAPaymentRunAndBackThroughTheEntry) {
  const std::string acme = supplier("Acme Supplies");
  const std::string bee = supplier("Bee Farm");

  // Acme's professional fee of 100,000 (exempt) with 5% withheld, and its
  // office supplies of 10,000 + 1,600 VAT; Bee's two exempt bills.
  const Json fee = issue(acme, exempt_on("6100", 100'000), "2024-02-01", "2024-02-29",
                         Json::array({{{"code", "professional_resident"}}}));
  EXPECT_EQ(posted(fee["entryId"]), "6100 100000; 2000 -100000");
  Json supplies_line = line(10'000);
  supplies_line["accountId"] = account("6200");
  const Json supplies = issue(acme, supplies_line, "2024-02-05", "2024-03-06");
  EXPECT_EQ(supplies["total"], 11'600);
  EXPECT_EQ(posted(supplies["entryId"]), "6200 10000; 1300 1600; 2000 -11600");
  const Json bee_rent = issue(bee, exempt_on("6100", 20'000), "2024-02-03", "2024-03-04");
  const Json bee_supplies = issue(bee, exempt_on("6200", 5'000), "2024-02-08", "2024-03-08");
  for (const Json& bill : {fee, supplies, bee_rent, bee_supplies})
    EXPECT_EQ(bill["status"], "open");

  // 96,000 from the bank settles the fee in full: 5,000 withheld, 95,000 paid,
  // 1,000 left over as Acme's credit.
  Json pay_fee = {{"contactId", acme},
                  {"date", "2024-02-10"},
                  {"moneyAccountId", account("1020")},
                  {"amount", 96'000},
                  {"allocations", Json::array({allocation(fee["id"].get<std::string>(), 100'000)})},
                  {"reference", "CHQ-101"},
                  {"requestKey", "pay-fee"}};
  const Json fee_payment = paid(pay_fee);
  const std::string fee_payment_id = fee_payment["id"];
  EXPECT_EQ(fee_payment["amount"], 101'000);
  EXPECT_EQ(fee_payment["cashAmount"], 96'000);
  EXPECT_EQ(fee_payment["withholdingAmount"], 5'000);
  EXPECT_EQ(fee_payment["availableCredit"], 1'000);
  EXPECT_EQ(posted(fee_payment["entryId"]),
            "2200 -5000; 2000 100000; 1020 -95000; 2000 1000; 1020 -1000");
  EXPECT_EQ(rows_text("SELECT code AS a,kind AS b,taxable AS c,amount AS d,supplier_name AS e "
                      "FROM withholding_certificates"),
            "professional_resident income 100000 5000 Acme Supplies");
  EXPECT_EQ(status_of(fee["id"]), "paid");

  // The same request replayed is the same payment; changed, it is refused.
  EXPECT_EQ(paid(pay_fee), fee_payment);
  pay_fee["reference"] = "CHQ-102";
  EXPECT_EQ(refusal("recordBillPayment", {pay_fee}),
            "This request key belongs to a different payment");
  EXPECT_EQ(count("SELECT count(*) FROM supplier_payments"), 1);
  EXPECT_EQ(count("SELECT count(*) FROM withholding_certificates"), 1);

  // Acme's 1,000 of credit goes to the supplies bill.
  const Json acme_use =
      answered("applySupplierCredit",
               {credit_use(fee_payment_id, "2024-02-12",
                           Json::array({allocation(supplies["id"].get<std::string>(), 1'000)}))});
  EXPECT_EQ(posted(acme_use["entryId"]), "2000 1000; 2000 -1000");
  EXPECT_EQ(payment_read(fee_payment_id)["availableCredit"], 0);
  EXPECT_EQ(status_of(supplies["id"]), "partially_paid");

  // Bee is paid 25,000 in cash for its 20,000 bill, the 5,000 over spent on
  // its other bill; undoing the payment undoes the credit use first, both in
  // one write, and reopens both bills.
  const Json bee_payment =
      paid({{"contactId", bee},
            {"date", "2024-02-14"},
            {"moneyAccountId", account("1000")},
            {"amount", 25'000},
            {"allocations", Json::array({allocation(bee_rent["id"].get<std::string>(), 20'000)})}});
  EXPECT_EQ(posted(bee_payment["entryId"]), "2000 20000; 1000 -20000; 2000 5000; 1000 -5000");
  const Json bee_use = answered(
      "applySupplierCredit",
      {credit_use(bee_payment["id"].get<std::string>(), "2024-02-15",
                  Json::array({allocation(bee_supplies["id"].get<std::string>(), 5'000)}))});
  EXPECT_EQ(status_of(bee_supplies["id"]), "paid");
  const Json bee_undone = answered("undoBillPayment", {bee_payment["id"], "2024-02-16"});
  EXPECT_EQ(posted(bee_undone["reversalEntryId"]),
            "2000 -20000; 1000 20000; 2000 -5000; 1000 5000");
  const Json bee_use_undone = payment_read(bee_use["id"].get<std::string>());
  EXPECT_EQ(posted(bee_use_undone["reversalEntryId"]), "2000 -5000; 2000 5000");
  EXPECT_EQ(count("SELECT count(DISTINCT claim_id) FROM entries WHERE source='reversal'"), 1);
  EXPECT_EQ(status_of(bee_rent["id"]), "open");
  EXPECT_EQ(status_of(bee_supplies["id"]), "open");

  // The payables as at 2024-03-07: Acme owes 10,600 of the supplies, a day
  // overdue; Bee owes 20,000 three days overdue and 5,000 not yet due.
  const Json aged = answered("agedPayables", {{{"asAt", "2024-03-07"}}});
  std::string ageing;
  for (const Json& row : aged["suppliers"]) {
    ageing += row["supplierName"].get<std::string>();
    for (const char* key : {"current", "days1To30", "days31To60", "days61To90", "days90Plus",
                            "outstanding", "credit", "netPayable"}) {
      ageing += " " + row[key].dump();
    }
    ageing += "; ";
  }
  EXPECT_EQ(ageing,
            "Acme Supplies 0 10600 0 0 0 10600 0 10600; Bee Farm 5000 20000 0 0 0 25000 0 25000; ");
  EXPECT_EQ(aged["netPayable"], 35'600);
  std::string due;
  for (const Json& item : answered("billsDue", {{{"asAt", "2024-03-07"}}})) {
    due += item["bill"]["number"].get<std::string>() + " " + item["outstandingAsAt"].dump() + " " +
           item["daysOverdue"].dump() + "; ";
  }
  EXPECT_EQ(due, "BILL-0003 20000 3; BILL-0002 10600 1; ");
  // Bee's February: the credit use moves nothing on payables, the undo puts
  // the whole payment back.
  const Json statement = answered(
      "supplierStatement", {{{"contactId", bee}, {"from", "2024-02-01"}, {"to", "2024-02-29"}}});
  std::string story;
  for (const Json& row : statement["lines"]) {
    story += row["date"].get<std::string>() + " " + row["description"].get<std::string>() + " " +
             row["amount"].dump() + " " + row["balance"].dump() + "; ";
  }
  EXPECT_EQ(story,
            "2024-02-03 Bill BILL-0003 20000 20000; 2024-02-08 Bill BILL-0004 5000 25000; "
            "2024-02-14 Payment to Bee Farm -25000 0; 2024-02-15 Supplier credit applied 0 0; "
            "2024-02-16 Supplier payment undone 0 0; 2024-02-16 Supplier payment undone 25000 "
            "25000; ");
  EXPECT_EQ(statement["opening"], 0);
  EXPECT_EQ(statement["closing"], 25'000);
  EXPECT_EQ(statement["availableCredit"], 0);
  std::string owed;
  for (const Json& row : answered("supplierBalances", {})) {
    owed += row["name"].get<std::string>() + " " + row["owed"].dump() + "; ";
  }
  EXPECT_EQ(owed, "Acme Supplies 10600; Bee Farm 25000; ");

  // Printer toner of 2,320 with VAT paid from the bank is a paid bill of
  // Duka Ltd; the answer is the payment's entry. Moved to office supplies, the
  // bill is void and its paid replacement stands on 6200.
  const Json toner = answered("recordMoney", {{{"direction", "out"},
                                               {"amount", 2'320},
                                               {"moneyAccountId", account("1020")},
                                               {"categoryAccountId", account("6100")},
                                               {"date", "2024-02-20"},
                                               {"memo", "Printer toner"},
                                               {"vat", {{"class", "standard"}, {"rateBps", 1'600}}},
                                               {"evidence", {{"supplierName", "Duka Ltd"}}}}});
  EXPECT_EQ(posted(toner["id"]), "2000 2320; 1020 -2320");
  const Json toner_bill =
      bill(rows_text("SELECT id FROM bills WHERE source='money' AND replaces_id IS NULL"));
  EXPECT_EQ(toner_bill["status"], "paid");
  EXPECT_EQ(posted(toner_bill["entryId"]), "6100 2000; 1300 320; 2000 -2320");
  const Json moved =
      answered("recategorize", {{{"entryId", toner["id"]}, {"newAccountId", account("6200")}}});
  EXPECT_EQ(moved["id"], toner["id"]);
  EXPECT_EQ(status_of(toner_bill["id"]), "void");
  const Json toner_again = bill(
      rows_text("SELECT id FROM bills WHERE replaces_id=?", {toner_bill["id"].get<std::string>()}));
  EXPECT_EQ(toner_again["status"], "paid");
  EXPECT_EQ(posted(toner_again["entryId"]), "6200 2000; 1300 320; 2000 -2320");

  // Acme is paid by bank transfer, Bee by M-PESA paybill.
  answered("saveSupplierPaymentDetails", {{{"contactId", acme},
                                           {"method", "bank_transfer"},
                                           {"bank", "KCB"},
                                           {"branch", "Moi Avenue"},
                                           {"account", "1234567890"},
                                           {"accountName", "Acme Supplies Ltd"}}});
  answered("saveSupplierPaymentDetails", {{{"contactId", bee},
                                           {"method", "mpesa_paybill"},
                                           {"paybill", "247247"},
                                           {"accountReference", "ACC-9"},
                                           {"accountName", "Bee Farm"}}});
  const Json bee_details = answered("supplierPaymentDetails", {Json(bee)});
  EXPECT_EQ(bee_details["method"], "mpesa_paybill");
  EXPECT_EQ(bee_details["paybill"], "247247");
  EXPECT_EQ(bee_details["bank"], "");

  // A run paying on 2024-03-15 from the bank: the rest of the supplies bill
  // and both of Bee's.
  const Json run_input = {
      {"moneyAccountId", account("1020")},
      {"paymentDate", "2024-03-15"},
      {"lines", Json::array({allocation(supplies["id"].get<std::string>(), 10'600),
                             allocation(bee_rent["id"].get<std::string>(), 20'000),
                             allocation(bee_supplies["id"].get<std::string>(), 5'000)})}};
  const Json preview = answered("previewPaymentRun", {run_input});
  std::string plan;
  for (const Json& one : preview["suppliers"]) {
    plan += one["name"].get<std::string>() + " " + one["details"]["method"].get<std::string>() +
            " " + std::to_string(one["allocations"].size()) + " " + one["gross"].dump() + " " +
            one["cash"].dump() + " " + one["withheld"].dump() + "; ";
  }
  EXPECT_EQ(
      plan,
      "Acme Supplies bank_transfer 1 10600 10600 0; Bee Farm mpesa_paybill 2 25000 25000 0; ");
  EXPECT_EQ(preview["withholding"]["cash"], 35'600);
  EXPECT_EQ(preview["warnings"], Json::array());
  const Json draft = answered("createPaymentRun", {run_input});
  EXPECT_EQ(draft["status"], "draft");
  const Json run_id = draft["id"];
  const Json submitted = answered("submitPaymentRun", {run_id});
  EXPECT_EQ(submitted["status"], "approved");
  EXPECT_EQ(submitted["preview"], preview);

  // The three files, byte for byte; each reference names the bills the payment
  // settles (these have no supplier's invoice number).
  const std::string acme_reference = supplies["number"].get<std::string>();
  const std::string bee_reference =
      bee_rent["number"].get<std::string>() + " " + bee_supplies["number"].get<std::string>();
  const std::string crlf = "\r\n";
  const std::string acme_transfer =
      R"("KCB","Moi Avenue","1234567890","Acme Supplies Ltd","106.00",")" + acme_reference +
      R"(","2024-03-15")";
  const std::string bee_paybill = R"("mpesa_paybill","247247","","ACC-9","Bee Farm","250.00",")" +
                                  bee_reference + R"(","2024-03-15")";
  const Json kcb = answered("producePaymentRunFile", {run_id, "kcb"});
  EXPECT_EQ(kcb["csv"], R"("bank","branch","account","accountName","amount","reference","date")" +
                            crlf + acme_transfer + crlf);
  EXPECT_EQ(kcb["total"], 10'600);
  const Json mpesa = answered("producePaymentRunFile", {run_id, "mpesa"});
  EXPECT_EQ(
      mpesa["csv"],
      R"("method","paybill","till","accountReference","accountName","amount","reference","date")" +
          crlf + bee_paybill + crlf);
  EXPECT_EQ(mpesa["total"], 25'000);
  const std::string acme_generic = R"("2024-03-15","bank_transfer","Acme Supplies Ltd","KCB",)"
                                   R"("Moi Avenue","1234567890","","","","106.00",")" +
                                   acme_reference + "\"";
  const std::string bee_generic = R"("2024-03-15","mpesa_paybill","Bee Farm","","","","247247",)"
                                  R"("","ACC-9","250.00",")" +
                                  bee_reference + "\"";
  const Json generic = answered("producePaymentRunFile", {run_id, "generic"});
  EXPECT_EQ(generic["csv"],
            R"("date","method","accountName","bank","branch","account","paybill","till",)"
            R"("accountReference","amount","reference")" +
                crlf + (acme < bee ? acme_generic : bee_generic) + crlf +
                (acme < bee ? bee_generic : acme_generic) + crlf);
  EXPECT_EQ(generic["total"], 35'600);
  EXPECT_EQ(answered("getPaymentRun", {run_id})["status"], "file_produced");

  // Bee's paybill refused the 5,000 bill: Bee is paid 20,000, Acme 10,600.
  const Json confirmed = answered(
      "confirmPaymentRun",
      {{{"runId", run_id},
        {"failed", Json::array({{{"billId", bee_supplies["id"]}, {"note", "Paybill closed"}}})},
        {"confirmationReference", "FT24075XYZ"}}});
  const auto line_states = [](const Json& read) {
    std::string text;
    for (const Json& one : read["lines"]) {
      text += one["amount"].dump() + ":" + one["status"].get<std::string>() + ":" +
              (one["paymentId"].is_null() ? "-" : "p") + "; ";
    }
    return text;
  };
  EXPECT_EQ(confirmed["status"], "paid");
  EXPECT_EQ(confirmed["cashPaid"], 30'600);
  EXPECT_EQ(confirmed["paidSuppliers"], Json::array({{{"contactId", acme}, {"cash", 10'600}},
                                                     {{"contactId", bee}, {"cash", 20'000}}}));
  EXPECT_EQ(line_states(confirmed), "10600:paid:p; 20000:paid:p; 5000:failed:-; ");
  EXPECT_EQ(confirmed["lines"][2]["failureNote"], "Paybill closed");
  EXPECT_EQ(posted(payment_read(confirmed["lines"][1]["paymentId"].get<std::string>())["entryId"]),
            "2000 20000; 1020 -20000");
  EXPECT_EQ(status_of(supplies["id"]), "paid");
  EXPECT_EQ(status_of(bee_rent["id"]), "paid");
  EXPECT_EQ(status_of(bee_supplies["id"]), "open");

  // Acme's payment undone: the run is partly reversed and 20,000 paid.
  const Json acme_run_payment = confirmed["lines"][0]["paymentId"];
  const Json acme_run_undone = answered("undoBillPayment", {acme_run_payment, "2024-03-15"});
  EXPECT_EQ(posted(acme_run_undone["reversalEntryId"]), "2000 -10600; 1020 10600");
  const Json partly = answered("getPaymentRun", {run_id});
  EXPECT_EQ(partly["status"], "partially_reversed");
  EXPECT_EQ(partly["cashPaid"], 20'000);
  EXPECT_EQ(status_of(supplies["id"]), "partially_paid");

  // Cancelled: Bee's payment is undone too.
  const Json cancelled = answered("cancelPaymentRun", {run_id, "2024-03-16", "Paid twice"});
  EXPECT_EQ(cancelled["status"], "cancelled");
  EXPECT_EQ(cancelled["cashPaid"], 0);
  EXPECT_EQ(cancelled["note"], "Paid twice");
  EXPECT_EQ(line_states(cancelled), "10600:reversed:p; 20000:reversed:p; 5000:failed:-; ");
  EXPECT_EQ(cancelled["files"].size(), 3U);
  EXPECT_EQ(status_of(bee_rent["id"]), "open");

  EXPECT_EQ(answered("verifyChain", {}).dump(), R"({"ok":true})");

  // Undone payments, credit uses and void bills add nothing; what stands:
  //   1020 Bank     95,000 + 1,000 (fee payment) + 2,320 (toner) = 98,320 Cr
  //   1300 VAT      1,600 (supplies) + 320 (toner replacement)    = 1,920 Dr
  //   2000 Payables 100,000 + 11,600 + 20,000 + 5,000 + 2,320 bills
  //                 less 101,000 (fee payment) and 2,320 (toner)  = 35,600 Cr
  //                 (supplies 10,600, Bee's 20,000 and 5,000 still owed)
  //   2200 Withheld 5,000 on the fee                               = 5,000 Cr
  //   6100 Rent     100,000 (fee) + 20,000 (Bee)                   = 120,000 Dr
  //   6200 Supplies 10,000 + 5,000 (Bee) + 2,000 (toner)           = 17,000 Dr
  const Json trial = answered("trialBalance", {{{"to", "2024-03-31"}}})["total"];
  std::string figures;
  for (const Json& row : trial["rows"]) {
    figures += row["code"].get<std::string>() + " " + row["debit"].dump() + " " +
               row["credit"].dump() + "; ";
  }
  EXPECT_EQ(figures,
            "1020 0 98320; 1300 1920 0; 2000 0 35600; 2200 0 5000; 6100 120000 0; 6200 17000 0; ");
  EXPECT_EQ(trial["totalDebit"], 138'920);
  EXPECT_EQ(trial["balanced"], true);
}

}  // namespace
}  // namespace tavoro::db
