// Drafting payment runs through the entry: creating, editing and reading
// drafts, the stored snapshot read back, and the bills that fall due.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "db/base/store.hpp"
#include "db/purchases/testing/run_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;

// Calls go through the method names as a client would make them, while the direct SQL counts rows
// or puts a run into states that drafting alone does not reach.
class PaymentRunTest : public test_support::RunTest {
 protected:
  // The text lands right after FROM, so a caller can add a condition, as in "audit_log WHERE
  // action LIKE ...". A failed query or a result that is no integer gives -1, which no real count
  // equals.
  std::int64_t count(std::string_view table) {
    const auto n = query_scalar(db(), "SELECT count(*) FROM " + std::string(table));
    return n && std::holds_alternative<std::int64_t>(*n) ? std::get<std::int64_t>(*n) : -1;
  }

  std::string error_code(std::string_view name, std::vector<Json> args) {
    const auto reply = method(name, std::move(args));
    // Success gives the word "answered", so a call that should have been refused shows up plainly
    // in the failed comparison.
    return reply ? "answered" : reply.error().code;
  }

  // The ids of the due bills the filter lists, with their run ids ("-" for none).
  std::vector<std::string> due(Json filter) {
    std::vector<std::string> listed;
    for (const Json& bill : answered("paymentRunDueBills", {std::move(filter)})) {
      // Entries pair the bill's number with the run id, such as BILL-0001:- for a bill that no
      // open run holds.
      listed.push_back(bill["number"].get<std::string>() + ":" +
                       (bill["runId"].is_null() ? "-" : bill["runId"].get<std::string>()));
    }
    return listed;
  }
};

TEST_F(PaymentRunTest, ADraftReadsBackAsCreated) {
  EXPECT_EQ(answered("listPaymentRuns", {}), Json::array());
  const std::string acme = supplier("Acme");
  const Json first = open_bill(acme, 30'000);
  const Json second = open_bill(acme, 20'000);
  // The second bill is allocated 5'000 of its 20'000, so the line's amount can be told apart from
  // the bill's total.
  const Json input = run_input({allocation(first, 30'000), allocation(second, 5'000)});

  const Json run = answered("createPaymentRun", {input});
  EXPECT_EQ(run["status"], "draft");
  EXPECT_EQ(run["cashPaid"], 0);
  EXPECT_EQ(run["paidSuppliers"], Json::array());
  EXPECT_TRUE(run["preview"].is_null());
  EXPECT_EQ(run["files"], Json::array());
  EXPECT_TRUE(run["note"].is_null());
  // The input leaves out branch and note, and both read back as null. They are added in this order
  // because the dump comparison below is sensitive to key order.
  Json stored_input = input;
  stored_input["branchId"] = nullptr;
  stored_input["note"] = nullptr;
  EXPECT_EQ(run["input"], stored_input);
  EXPECT_EQ(run["input"].dump(), stored_input.dump());  // key order too
  ASSERT_EQ(run["lines"].size(), 2U);
  const Json& line = run["lines"][1];
  EXPECT_EQ(line["billId"], second["id"]);
  EXPECT_EQ(line["amount"], 5'000);
  EXPECT_EQ(line["status"], "pending");
  EXPECT_TRUE(line["paymentId"].is_null());
  EXPECT_TRUE(line["failureNote"].is_null());
  // The keys are collected in the order they are answered, so moving a field in the serialized run
  // fails here even when the values are right.
  std::vector<std::string> keys;
  for (const auto& [key, value] : run.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"cashPaid", "paidSuppliers", "id", "status", "input",
                                            "lines", "preview", "files", "note"}));

  EXPECT_EQ(answered("getPaymentRun", {run["id"]}), run);
  EXPECT_EQ(answered("listPaymentRuns", {}), Json::array({run}));
  // Asked for in some states, only the runs in one of them.
  EXPECT_EQ(answered("listPaymentRuns", {Json{{"status", {"draft", "paid"}}}}), Json::array({run}));
  EXPECT_EQ(answered("listPaymentRuns", {Json{{"status", {"approved"}}}}), Json::array());
  // An empty list of states asks for no state and gets no runs; it is not the same as leaving the
  // status out.
  EXPECT_EQ(answered("listPaymentRuns", {Json{{"status", Json::array()}}}), Json::array());
  // A word that is not a run status is refused, not treated as a state that happens to match
  // nothing.
  EXPECT_EQ(refusal("listPaymentRuns", {Json{{"status", {"waiting"}}}}), core::kCheckFields);
  EXPECT_EQ(rows_text("SELECT action AS a,json_extract(detail,'$.runId') AS b FROM audit_log "
                      "WHERE action LIKE 'payment_run.%'"),
            "payment_run.created " + run["id"].get<std::string>());
  EXPECT_EQ(refusal("getPaymentRun", {Json("no-such-run")}), "Payment run not found");
}

// Each case breaks one rule on an otherwise good input, and the counts at the end show that none
// of them left a run or a line behind.
TEST_F(PaymentRunTest, RefusedDraftsWriteNothing) {
  const std::string acme = supplier("Acme");
  const Json bill = open_bill(acme, 10'000);
  // 101 lines is one over the limit. The ids belong to no bill, so getting the count message shows
  // that the count is checked before the bills are looked up.
  Json too_many = Json::array();
  for (int i = 0; i < 101; ++i)
    too_many.push_back({{"billId", "bill-" + std::to_string(i)}, {"amount", 1}});
  Json unknown_key = run_input({allocation(bill, 1'000)});
  unknown_key["extra"] = 1;
  // Unknown keys are refused inside a line as well as at the top level of the input.
  Json line_key = run_input({allocation(bill, 1'000)});
  line_key["lines"][0]["note"] = "x";
  // The text has the form of a date, but February has no 30th, so the calendar is checked and not
  // just the pattern.
  Json bad_date = run_input({allocation(bill, 1'000)}, "2025-02-30");
  Json no_lines = run_input({allocation(bill, 1'000)});
  no_lines.erase("lines");

  struct Case {
    Json input;
    std::string_view message;
  };
  // The three limits on bills and amounts have messages of their own, while faults in the shape of
  // the input share one. 10'001 is one more than the bill's balance of 10'000.
  const Case cases[] = {
      {run_input(too_many), "Choose between 1 and 100 bills per run"},
      {run_input(Json::array()), "Choose between 1 and 100 bills per run"},
      {run_input({allocation(bill, 10'001)}), "Allocate a positive amount up to the bill balance"},
      {unknown_key, core::kCheckFields},
      {line_key, core::kCheckFields},
      {no_lines, core::kCheckFields},
      {bad_date, core::kCheckFields},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(refusal("createPaymentRun", {c.input}), c.message) << c.input.dump();
  }
  // A fractional amount is checked by its error code, as it is refused under a code of its own.
  EXPECT_EQ(
      error_code("createPaymentRun", {run_input({{{"billId", bill["id"]}, {"amount", 1.5}}})}),
      "INVALID_AMOUNT");
  EXPECT_EQ(count("payment_runs"), 0);
  EXPECT_EQ(count("payment_run_lines"), 0);
}

// Warnings never stop a draft: a supplier without details and with credit,
// a bill of another branch.
TEST_F(PaymentRunTest, WarningsDoNotStopADraft) {
  const Json bill = open_bill(supplier("Acme"), 10'000);
  Json input = run_input({allocation(bill, 10'000)});
  input["branchId"] = dimension("branch", "MSA");
  const Json preview = answered("previewPaymentRun", {input});
  // Asserted before the draft is made, so the test cannot pass merely because there was nothing to
  // warn about.
  EXPECT_EQ(preview["warnings"].size(), 2U) << preview["warnings"].dump();
  EXPECT_EQ(answered("createPaymentRun", {input})["status"], "draft");
}

// One run is taken through an edit, a refused edit, submission and a return to draft, with SQL
// standing in for the steps that change its state.
TEST_F(PaymentRunTest, OnlyADraftIsEdited) {
  const std::string acme = supplier("Acme");
  const Json first = open_bill(acme, 30'000);
  const Json second = open_bill(acme, 20'000);
  const Json run = answered("createPaymentRun", {run_input({allocation(first, 30'000)})});
  const Json id = run["id"];

  Json changed_input = run_input({allocation(second, 20'000), allocation(first, 1'000)});
  changed_input["note"] = "March suppliers";
  const Json changed = answered("updatePaymentRun", {id, changed_input});
  EXPECT_EQ(changed["input"]["note"], "March suppliers");
  ASSERT_EQ(changed["lines"].size(), 2U);
  EXPECT_EQ(changed["lines"][0]["billId"], second["id"]);
  EXPECT_NE(changed["lines"][1]["id"], run["lines"][0]["id"]);  // lines are written anew
  // Two rows and not three: the first draft's single line was deleted before the two new ones went
  // in.
  EXPECT_EQ(count("payment_run_lines"), 2);
  // An edit is no new run: one audit event, still.
  EXPECT_EQ(count("audit_log WHERE action LIKE 'payment_run.%'"), 1);

  // Refused edits leave the draft as it was.
  EXPECT_EQ(refusal("updatePaymentRun", {id, run_input({allocation(first, 30'001)})}),
            "Allocate a positive amount up to the bill balance");
  // The whole run is compared, line ids included, so a refused edit that had already replaced the
  // lines would show. The amount tried, 30'001, is one over the balance.
  EXPECT_EQ(answered("getPaymentRun", {id}), changed);

  // Submission is imitated with a real preview as the snapshot, because a stored snapshot that
  // does not read as one makes reading the run fail.
  const Json preview = answered("previewPaymentRun", {changed_input});
  ASSERT_TRUE(sql_execute(db(),
                          "UPDATE payment_runs SET status='pending_approval',snapshot_json=? "
                          "WHERE id=?",
                          {preview.dump(), id.get<std::string>()}));
  // This input would be accepted on a draft, so the refusal can only come from the run's state.
  EXPECT_EQ(refusal("updatePaymentRun", {id, run_input({allocation(first, 1)})}),
            "Only draft payment runs can be edited");
  // The check of the run comes before the check of the new input.
  EXPECT_EQ(refusal("updatePaymentRun", {id, run_input(Json::array())}),
            "Only draft payment runs can be edited");
  // A rejection returns the run to draft, editable again.
  ASSERT_TRUE(sql_execute(db(), "UPDATE payment_runs SET status='draft',snapshot_json=NULL"));
  EXPECT_EQ(answered("updatePaymentRun", {id, run_input({allocation(first, 1)})})["lines"].size(),
            1U);
  // An id that matches no run is refused as not found, not treated as a run in the wrong state.
  EXPECT_EQ(refusal("updatePaymentRun", {Json("no-such-run"), run_input({allocation(first, 1)})}),
            "Payment run not found");
}

// The snapshot submission stores is the preview as previewPaymentRun answers
// it, and reads back unchanged; a failed line reads with its note.
TEST_F(PaymentRunTest, TheSnapshotAndLineStatesReadBack) {
  apply_income_codes({"professional_resident"});
  const std::string acme = supplier("Acme");
  bank_details(acme);
  const Json first =
      open_bill(acme, 30'000, "2025-03-31", "2025-01-15", {{{"code", "professional_resident"}}});
  const Json second = open_bill(supplier("Bee Farm"), 20'000);
  const Json input = run_input({allocation(first, 30'000), allocation(second, 20'000)});
  // Taken before the run is created, from the same input, so it can serve both as the stored
  // snapshot and as the expected value.
  const Json preview = answered("previewPaymentRun", {input});
  const Json run = answered("createPaymentRun", {input});
  const std::string id = run["id"].get<std::string>();
  ASSERT_TRUE(sql_execute(db(), "UPDATE payment_runs SET snapshot_json=?,status='approved'",
                          {preview.dump()}));
  ASSERT_TRUE(sql_execute(db(),
                          "UPDATE payment_run_lines SET status='failed',failure_note='Bank "
                          "refused' WHERE bill_id=?",
                          {second["id"].get<std::string>()}));
  const Json read = answered("getPaymentRun", {Json(id)});
  EXPECT_EQ(read["status"], "approved");
  // Comparing the dumps checks key order and number formatting too, which matters because the
  // snapshot is parsed and serialized again on its way out.
  EXPECT_EQ(read["preview"].dump(), preview.dump());
  // The failure was written for one bill only. The other line must still be pending with a null
  // note, so line state is kept per line and does not spread over the run.
  EXPECT_EQ(read["lines"][0]["status"], "pending");
  EXPECT_TRUE(read["lines"][0]["failureNote"].is_null());
  EXPECT_EQ(read["lines"][1]["status"], "failed");
  EXPECT_EQ(read["lines"][1]["failureNote"], "Bank refused");

  // A snapshot that does not read as a preview is damage, not input.
  ASSERT_TRUE(sql_execute(db(),
                          "INSERT INTO payment_runs(requester_id,id,status,input_json,"
                          "snapshot_json,created_at) SELECT requester_id,'broken',status,"
                          "input_json,'{\"suppliers\":[]}',created_at FROM payment_runs"));
  // The copied row's snapshot is valid JSON but lacks what a preview needs. The error code tells
  // damaged storage apart from a bad request.
  EXPECT_EQ(error_code("getPaymentRun", {Json("broken")}), "STORAGE_ERROR");
  // One damaged run fails the whole list instead of being skipped without a word.
  EXPECT_EQ(error_code("listPaymentRuns", {}), "STORAGE_ERROR");
}

TEST_F(PaymentRunTest, WritesWaitForTheModule) {
  // The bill is opened while the module is still on, so the refusal below concerns the run and not
  // the setup.
  const Json bill = open_bill(supplier("Acme"), 10'000);
  set_module("payment_runs", false);
  EXPECT_EQ(error_code("createPaymentRun", {run_input({allocation(bill, 1'000)})}), "MODULE_OFF");
  EXPECT_EQ(count("payment_runs"), 0);
}

// Each bill sits on one side of a single limit, so a bill wrongly listed or missing points to the
// condition that let it through or dropped it.
TEST_F(PaymentRunTest, DueBillsAreOpenAndDueByTheDate) {
  const std::string acme = supplier("Acme");
  const std::string bee = supplier("Bee Farm");
  const Json on_edge = open_bill(acme, 10'000, "2025-03-31");  // BILL-0001
  open_bill(acme, 10'000, "2025-04-01");                       // BILL-0002, not due
  const Json under = open_bill(bee, 4'999, "2025-03-01");      // BILL-0003
  const Json at = open_bill(bee, 5'000, "2025-03-02");         // BILL-0004
  const Json paid = open_bill(bee, 7'000, "2025-03-03");       // BILL-0005
  // The payment covers the full 7'000, so BILL-0005 appears in none of the lists below although
  // its due date has passed.
  stand_bill_payment(paid, 7'000, "pay-1");
  Json draft = PurchaseTest::bill_input(acme, Json::array({exempt_line(1'000)}));
  // The date lies well before the one asked for, so only being a draft can keep this bill out.
  draft["dueDate"] = "2025-01-31";
  drafted(draft);  // BILL-0006, a draft

  const Json by = {{"dueBy", "2025-03-31"}};
  // The order expected is by due date, 1, 2 and 31 March, and not by bill number.
  const std::vector<std::string> all = {"BILL-0003:-", "BILL-0004:-", "BILL-0001:-"};
  EXPECT_EQ(due(by), all);
  Json zero = by;
  zero["minimumAmount"] = 0;
  EXPECT_EQ(due(zero), all);
  Json five = by;
  // BILL-0003 at 4'999 falls just short and BILL-0004 at exactly 5'000 stays, so the minimum is
  // inclusive.
  five["minimumAmount"] = 5'000;
  EXPECT_EQ(due(five), (std::vector<std::string>{"BILL-0004:-", "BILL-0001:-"}));
  Json negative = by;
  negative["minimumAmount"] = -1;
  EXPECT_EQ(refusal("paymentRunDueBills", {negative}), "The minimum amount cannot be negative");
  Json of_bee = by;
  of_bee["supplierId"] = bee;
  EXPECT_EQ(due(of_bee), (std::vector<std::string>{"BILL-0003:-", "BILL-0004:-"}));
  Json of_branch = by;
  // The branch is created after the bills, so none of them can carry it and the list must come
  // back empty.
  of_branch["branchId"] = dimension("branch", "MSA");
  EXPECT_EQ(due(of_branch), std::vector<std::string>{});
  Json unknown = by;
  unknown["page"] = 1;
  EXPECT_EQ(refusal("paymentRunDueBills", {unknown}), core::kCheckFields);
  // An empty object is refused because dueBy is required; it does not fall back to some default
  // date.
  EXPECT_EQ(refusal("paymentRunDueBills", {Json::object()}), core::kCheckFields);

  // The later of two open runs holding a bill is named, with its payment date.
  const std::string older =
      answered("createPaymentRun", {run_input({allocation(on_edge, 1'000)}, "2025-03-20")})["id"]
          .get<std::string>();
  // Both runs can hold the same bill, here 1'000 and 2'000 of its 10'000, since a draft neither
  // reserves the balance nor blocks another. Their creation order decides which is named, so the
  // older one must be created first.
  const std::string newer =
      answered("createPaymentRun", {run_input({allocation(on_edge, 2'000)}, "2025-03-25")})["id"]
          .get<std::string>();
  const Json listed = answered("paymentRunDueBills", {by});
  // Index 2 is BILL-0001, which has the latest due date of the three bills listed.
  EXPECT_EQ(listed[2]["runId"], newer);
  EXPECT_EQ(listed[2]["runPaymentDate"], "2025-03-25");
  // Keys: the bill's, then the run's two.
  EXPECT_EQ(std::prev(listed[2].end()).key(), "runPaymentDate");
  // The row is measured against the bill as read on its own, so this keeps holding when bills gain
  // fields.
  EXPECT_EQ(listed[2].size(), bill(on_edge["id"].get<std::string>()).size() + 2);

  // A run holds a bill only while it is open and its line pending.
  ASSERT_TRUE(
      sql_execute(db(), "UPDATE payment_run_lines SET status='failed' WHERE run_id=?", {newer}));
  // The newer run stays open, but its line is no longer pending, so the older run's hold comes
  // into view again.
  EXPECT_EQ(due(by)[2], "BILL-0001:" + older);
  ASSERT_TRUE(sql_execute(db(), "UPDATE payment_runs SET status='cancelled' WHERE id=?", {older}));
  // With the older run cancelled as well, no open run has a pending line for the bill. It stays
  // listed, because being due never depended on a run.
  EXPECT_EQ(due(by)[2], "BILL-0001:-");
  (void)under;
  (void)at;
}

}  // namespace
}  // namespace tavoro::db
