/*
 * Exercises submission, file production and the layout list through the dispatched methods, then
 * checks replies, table rows and audit counts. The fixture prepares two suppliers with one open
 * bill each and different payment methods, so a single run feeds two layouts. Tests draft a run
 * first and submit it before asking for files, except where they expect the refusal.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "db/base/store.hpp"
#include "db/purchases/testing/run_fixture.hpp"

namespace tavoro::db {
namespace {

class SubmitRunTest : public test_support::RunTest {
 public:
  void SetUp() override {
    RunTest::SetUp();
    supplier_a = contact("Acme Supplies");
    supplier_b = contact("Bee Farm");
    // Amounts are in cents: 150'000 is 1,500.00 and 250'050 is 2,500.50. Their difference lets a
    // file's total show which supplier it pays.
    bill_a = open_bill(supplier_a, 150'000);
    bill_b = open_bill(supplier_b, 250'050);
    bank_details(supplier_a);
    // A paybill puts this supplier in the mpesa file, while the first one's bank details put it in
    // the kcb file.
    save_details({{"contactId", supplier_b},
                  {"method", "mpesa_paybill"},
                  {"paybill", "247247"},
                  {"accountReference", "ACC-9"},
                  {"accountName", "Bee Farm"}});
  }

  core::Json two_supplier_input() {
    return run_input({allocation(bill_a, 150'000), allocation(bill_b, 250'050)});
  }

  std::string drafted_run(const core::Json& input) {
    return answered("createPaymentRun", {input})["id"].get<std::string>();
  }

  std::int64_t audit_count(std::string_view action) {
    const auto count =
        query_scalar(db(), "SELECT count(*) FROM audit_log WHERE action=?", {std::string(action)});
    EXPECT_TRUE(count && std::holds_alternative<std::int64_t>(*count));
    // A failed query gives -1, which no count can equal, so the caller's comparison fails too.
    return count && std::holds_alternative<std::int64_t>(*count) ? std::get<std::int64_t>(*count)
                                                                 : -1;
  }

  std::string supplier_a;
  std::string supplier_b;
  core::Json bill_a;
  core::Json bill_b;
};

TEST_F(SubmitRunTest, SubmissionFreezesThePreviewAndApprovesAtOnceWithoutAPolicy) {
  const core::Json input = two_supplier_input();
  const std::string run_id = drafted_run(input);
  // Taken before submission, to compare with what the submission works out for itself and freezes.
  const core::Json preview = answered("previewPaymentRun", {input});

  const core::Json submitted = answered("submitPaymentRun", {core::Json(run_id)});
  EXPECT_EQ(submitted["status"], "approved");
  EXPECT_EQ(submitted["preview"], preview);
  EXPECT_EQ(audit_count("payment_run.submitted"), 1);

  // The snapshot is the approved instruction set: later details do not reach it,
  // and a second submission is harmless.
  bank_details(supplier_b);
  const core::Json again = answered("submitPaymentRun", {core::Json(run_id)});
  // The whole reply is compared, so a change to the stored preview or status would show, not just
  // a refusal.
  EXPECT_EQ(again, submitted);
  EXPECT_EQ(answered("getPaymentRun", {core::Json(run_id)})["preview"], preview);
  EXPECT_EQ(audit_count("payment_run.submitted"), 1);
  EXPECT_EQ(refusal("updatePaymentRun", {core::Json(run_id), input}),
            "Only draft payment runs can be edited");
}

TEST_F(SubmitRunTest, ARefusedPreviewLeavesTheRunADraftWithoutSnapshot) {
  const std::string run_id = drafted_run(two_supplier_input());
  // Pays the second bill in full after drafting. Its balance is now zero, so the 250'050
  // allocation, valid when drafted, fails when submission plans the run again.
  stand_bill_payment(bill_b, 250'050, "pay-b");
  EXPECT_EQ(refusal("submitPaymentRun", {core::Json(run_id)}),
            "Allocate a positive amount up to the bill balance");
  // The "-" is a null snapshot: the refusal came before anything was stored.
  EXPECT_EQ(
      rows_text("SELECT status AS a,snapshot_json AS b FROM payment_runs WHERE id=?", {run_id}),
      "draft -");
  EXPECT_EQ(audit_count("payment_run.submitted"), 0);
}

TEST_F(SubmitRunTest, FilesComeOnlyFromAnApprovedRunAndAreKeptAsFirstProduced) {
  const std::string run_id = drafted_run(two_supplier_input());
  const core::Json kcb = {core::Json(run_id), "kcb"};
  EXPECT_EQ(refusal("producePaymentRunFile", kcb),
            "Approve the payment run before producing files");
  answered("submitPaymentRun", {core::Json(run_id)});

  const core::Json file = answered("producePaymentRunFile", kcb);
  EXPECT_EQ(file["layout"]["id"], "kcb");
  // The run pays two suppliers, but this layout takes just the one with bank details, hence one
  // payment of 150'000.
  EXPECT_EQ(file["count"], 1);
  EXPECT_EQ(file["total"], 150'000);
  // Matches the amount cell together with the reference cell after it, quotes included, so the
  // number can't be found elsewhere in the file by chance.
  EXPECT_NE(file["csv"].get<std::string>().find("\"1500.00\",\"" +
                                                bill_a["number"].get<std::string>() + "\""),
            std::string::npos);
  EXPECT_EQ(
      rows_text("SELECT id AS a,layout_id AS b FROM payment_run_files WHERE run_id=?", {run_id}),
      "paymentrunfile:" + run_id + ":kcb kcb");

  // Produced again after the supplier's details changed: the stored file, no
  // second write, whatever the run's state.
  save_details({{"contactId", supplier_a}, {"method", "cheque"}});
  EXPECT_EQ(answered("producePaymentRunFile", kcb), file);
  // Still one event, which shows the repeated request returned the stored file without entering
  // the write body.
  EXPECT_EQ(audit_count("payment_run.file"), 1);

  // The run is already at file_produced here, so this also covers making a second layout after the
  // first.
  const core::Json mpesa = answered("producePaymentRunFile", {core::Json(run_id), "mpesa"});
  EXPECT_EQ(mpesa["count"], 1);
  EXPECT_EQ(refusal("producePaymentRunFile", {core::Json(run_id), "barclays"}),
            "Choose a bulk file layout");

  const core::Json run = answered("getPaymentRun", {core::Json(run_id)});
  EXPECT_EQ(run["status"], "file_produced");
  // The runs waiting to be confirmed paid, as the home asks for them.
  const core::Json waiting = {{"status", {"approved", "file_produced"}}};
  EXPECT_EQ(answered("listPaymentRuns", {waiting}), core::Json::array({run}));
  EXPECT_EQ(answered("listPaymentRuns", {core::Json{{"status", {"draft"}}}}), core::Json::array());
  // Two files from four successful or refused requests since approval: the repeat and the unknown
  // layout added none.
  ASSERT_EQ(run["files"].size(), 2U);
  EXPECT_EQ(run["files"][0], file);
  EXPECT_EQ(run["files"][1], mpesa);
  EXPECT_EQ(audit_count("payment_run.file"), 2);
  // Ordered by rowid to follow the order of production; each total belongs to its own layout and
  // not to the whole run.
  EXPECT_EQ(rows_text("SELECT json_extract(detail,'$.layout') AS a,json_extract(detail,'$.total') "
                      "AS b FROM audit_log WHERE action='payment_run.file' ORDER BY rowid"),
            "kcb 150000; mpesa 250050");
}

// The supplier's statement shows what the payment settles: each bill's number and
// the supplier's own invoice number, as the bank's reference field holds them.
TEST_F(SubmitRunTest, TheBankFileReferencesEachPaymentByItsBillsAndTheSuppliersNumbers) {
  // A second bill for the same supplier, this one with the supplier's own number. Its line is
  // exempt, so no VAT is added and the bill comes to exactly 50'000.
  core::Json input = bill_input(supplier_a, core::Json::array({exempt_line(50'000)}));
  input["issueDate"] = "2025-01-20";
  input["dueDate"] = "2025-03-31";
  input["supplierNumber"] = "INV-778";
  const core::Json invoiced = answered("issueBill", {core::Json(drafted(input))});
  const std::string run_id =
      drafted_run(run_input({allocation(bill_a, 150'000), allocation(invoiced, 50'000)}));
  answered("submitPaymentRun", {core::Json(run_id)});

  const std::string csv =
      answered("producePaymentRunFile", {core::Json(run_id), "kcb"})["csv"].get<std::string>();
  // Steps over the heading row to the start of the first payment row.
  const std::size_t row = csv.find("\r\n") + 2;
  ASSERT_EQ(csv.find("\r\n", row) + 2, csv.size()) << csv;  // one supplier, one payment
  std::vector<std::string> cells;
  // Starts inside the first cell's opening quote. Each cell runs to the next quote, and adding 3
  // skips the closing quote, the comma and the next opening quote. After the last cell the same 3
  // pass the quote and line end, which stops the loop. This relies on all cells being quoted and
  // holding no quotes themselves.
  for (std::size_t at = row + 1; at < csv.size() - 2;) {
    const std::size_t end = csv.find('"', at);
    cells.push_back(csv.substr(at, end - at));
    at = end + 3;
  }
  ASSERT_EQ(cells.size(), 7U) << csv;
  // Both allocations are paid as one sum: 150'000 + 50'000 = 200'000 cents.
  EXPECT_EQ(cells[4], "2000.00");
  // Bills are separated by a space, and a supplier's number follows its bill after a slash; the
  // first bill shows none.
  EXPECT_EQ(cells[5], bill_a["number"].get<std::string>() + " " +
                          invoiced["number"].get<std::string>() + "/INV-778");
}

TEST_F(SubmitRunTest, TheNineLayoutsInTableOrder) {
  const core::Json layouts = answered("paymentRunBankLayouts", {});
  std::string ids;
  for (const core::Json& layout : layouts) {
    // A "+" marks a verified layout, so the string below pins both the order and the flag: generic
    // alone carries it.
    ids += layout["id"].get<std::string>() + (layout["verified"].get<bool>() ? "+ " : " ");
  }
  EXPECT_EQ(ids, "equity kcb ncba coop stanbic absa pesalink generic+ mpesa ");
}

}  // namespace
}  // namespace tavoro::db
