/*
 * Drives confirmPaymentRun and cancelPaymentRun through the fixture's JSON calls and checks both
 * the answers and the rows left in the database. SetUp leaves one approved run; most of the tests
 * confirm it, with or without failed bills, and read it back with getPaymentRun. The refusal tests
 * then look at payments, settlements or run status to show that a refused call kept nothing. The
 * others undo payments or cancel the run, and check that the status and cash read back follow the
 * payments that still stand.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "db/base/store.hpp"
#include "db/purchases/testing/run_fixture.hpp"

namespace tavoro::db {
namespace {

// An approved run paying on 2025-03-31: three bills of supplier A (10,000,
// 20,000, 30,000) and one of supplier B (40,000).
class ConfirmRunTest : public test_support::RunTest {
 public:
  // The order matters: a run takes only open bills, and only a submitted run can be confirmed. The
  // vector of bills has the order of the run's lines, so index 3 means supplier B's 40,000 both in
  // `bills` and in the "lines" of an answer.
  void SetUp() override {
    RunTest::SetUp();
    supplier_a = contact("Acme Supplies");
    supplier_b = contact("Bee Farm");
    bills = {open_bill(supplier_a, 10'000), open_bill(supplier_a, 20'000),
             open_bill(supplier_a, 30'000), open_bill(supplier_b, 40'000)};
    core::Json lines = core::Json::array();
    // Each bill is allocated its whole total, which makes the run worth 100,000 and leaves no
    // balance on a bill once it is paid.
    for (const core::Json& bill : bills) lines.push_back(allocation(bill, bill["total"]));
    run_id = answered("createPaymentRun", {run_input(lines)})["id"].get<std::string>();
    answered("submitPaymentRun", {core::Json(run_id)});
  }

  std::string bill_id(std::size_t index) { return bills[index]["id"].get<std::string>(); }

  // By default no bill failed. The reference and the failed list are both part of what a repeated
  // confirmation is compared on, so a test that replays one has to pass the same two arguments
  // again.
  core::Json confirmation(core::Json failed = core::Json::array(),
                          std::string_view reference = "FT25090ABC") {
    return {{"runId", run_id}, {"failed", std::move(failed)}, {"confirmationReference", reference}};
  }

  // Takes an index into `bills`, not an id. The default note is not blank because a failed bill
  // without an explanation is refused.
  core::Json failed_line(std::size_t bill, std::string_view note = "Account closed") {
    return {{"billId", bill_id(bill)}, {"note", note}};
  }

  core::Json run() { return answered("getPaymentRun", {core::Json(run_id)}); }

  // For queries that give a single integer. EXPECT_TRUE records a failure but carries on, so the
  // type is tested again before std::get, which would otherwise throw. The -1 returned then is a
  // value no count(*) can have, so the caller's own comparison fails too.
  std::int64_t count(std::string_view sql, SqlParams params = {}) {
    const auto value = query_scalar(db(), sql, std::move(params));
    EXPECT_TRUE(value && std::holds_alternative<std::int64_t>(*value)) << sql;
    return value && std::holds_alternative<std::int64_t>(*value) ? std::get<std::int64_t>(*value)
                                                                 : -1;
  }

  std::int64_t payments() { return count("SELECT count(*) FROM supplier_payments"); }

  // Each line as "<status>:<has payment>:<note>", in line order.
  std::string line_states(const core::Json& read) {
    std::string text;
    for (const core::Json& line : read["lines"]) {
      if (!text.empty()) text += " ";
      // A settled line reads "paid:p:-" and a line the bank turned down "failed:-:Paybill closed";
      // one string therefore checks status, payment and note of the whole run at once.
      text += line["status"].get<std::string>() + ":" + (line["paymentId"].is_null() ? "-" : "p") +
              ":" + (line["failureNote"].is_null() ? "-" : line["failureNote"].get<std::string>());
    }
    return text;
  }

  std::string supplier_a;
  std::string supplier_b;
  std::vector<core::Json> bills;
  std::string run_id;
};

// Takes one run through paid, partially_reversed and reversed. The test never touches the run
// between the reads: undoing its payments is enough to change its status and cashPaid.
TEST_F(ConfirmRunTest, OnePaymentPerSupplierAndTheRunFollowsItsPaymentsBeingUndone) {
  const core::Json paid = answered("confirmPaymentRun", {confirmation()});
  EXPECT_EQ(paid["status"], "paid");
  EXPECT_EQ(paid["cashPaid"], 100'000);
  // Suppliers are listed in ascending id order, and which of the two ids is smaller is not known
  // beforehand. min and max put the ids in place, and the comparisons give A its 60,000 (10,000 +
  // 20,000 + 30,000) and B its 40,000 whichever comes first.
  EXPECT_EQ(
      paid["paidSuppliers"],
      core::parse_json(R"([{"contactId":")" + std::min(supplier_a, supplier_b) + R"(","cash":)" +
                       (supplier_a < supplier_b ? "60000" : "40000") + R"(},{"contactId":")" +
                       std::max(supplier_a, supplier_b) + R"(","cash":)" +
                       (supplier_a < supplier_b ? "40000" : "60000") + "}]"));
  EXPECT_EQ(line_states(paid), "paid:p:- paid:p:- paid:p:- paid:p:-");
  // Supplier A's three bills are settled by one payment.
  EXPECT_EQ(rows_text("SELECT p.contact_id=? AS a,count(DISTINCT x.payment_id) AS b,count(*) AS c,"
                      "min(p.reference) AS d FROM payment_run_settlements x JOIN supplier_payments "
                      "p ON p.id=x.payment_id WHERE x.run_id=? GROUP BY p.contact_id ORDER BY a",
                      {supplier_a, run_id}),
            "0 1 1 FT25090ABC; 1 1 3 FT25090ABC");
  EXPECT_EQ(paid["lines"][0]["paymentId"], paid["lines"][2]["paymentId"]);
  // The audit detail holds how many lines failed, not which: 0 here, 1 in the next test.
  EXPECT_EQ(rows_text("SELECT json_extract(detail,'$.failed') AS a FROM audit_log WHERE "
                      "action='payment_run.paid'"),
            "0");

  const core::Json a_payment = paid["lines"][0]["paymentId"];
  answered("undoBillPayment", {a_payment, "2025-03-31"});
  const core::Json partly = run();
  EXPECT_EQ(partly["status"], "partially_reversed");
  EXPECT_EQ(partly["cashPaid"], 40'000);
  EXPECT_EQ(line_states(partly), "reversed:p:- reversed:p:- reversed:p:- paid:p:-");

  answered("undoBillPayment", {paid["lines"][3]["paymentId"], "2025-03-31"});
  const core::Json reversed = run();
  EXPECT_EQ(reversed["status"], "reversed");
  EXPECT_EQ(reversed["cashPaid"], 0);

  // However it now reads, the run holds its confirmation.
  EXPECT_EQ(answered("confirmPaymentRun", {confirmation()}), reversed);
}

// Supplier B's only bill failed, so B gets no payment at all and the single payment recorded is
// A's 60,000. The run still becomes paid, since a failed line does not hold it open.
TEST_F(ConfirmRunTest, AFailedLineGetsNoPaymentAndOnlyTheIdenticalConfirmationReplays) {
  const core::Json failed = core::Json::array({failed_line(3, "Paybill closed")});
  const core::Json paid = answered("confirmPaymentRun", {confirmation(failed)});
  EXPECT_EQ(paid["status"], "paid");
  EXPECT_EQ(paid["cashPaid"], 60'000);
  EXPECT_EQ(line_states(paid), "paid:p:- paid:p:- paid:p:- failed:-:Paybill closed");
  EXPECT_EQ(payments(), 1);
  EXPECT_EQ(rows_text("SELECT json_extract(detail,'$.failed') AS a FROM audit_log WHERE "
                      "action='payment_run.paid'"),
            "1");

  // Repeating the confirmation word for word answers with the run as it stands and adds no second
  // audit row, so a caller who lost the first answer can send it again.
  EXPECT_EQ(answered("confirmPaymentRun", {confirmation(failed)}), paid);
  EXPECT_EQ(count("SELECT count(*) FROM audit_log WHERE action='payment_run.paid'"), 1);
  const core::Json two_failed = core::Json::array({failed_line(3), failed_line(0)});
  const core::Json other_order = core::Json::array({failed_line(0), failed_line(3)});
  // Each variant departs from the stored confirmation: a reference ending in D instead of C, no
  // failed bill, or two failed bills where one was stored, given in either order. All are refused,
  // and the payment count below stays at 1.
  for (const core::Json& other :
       {confirmation(failed, "FT25090ABD"), confirmation(core::Json::array()),
        confirmation(two_failed), confirmation(other_order)}) {
    EXPECT_EQ(refusal("confirmPaymentRun", {other}),
              "This run already has a different confirmation")
        << other.dump();
  }
  EXPECT_EQ(payments(), 1);
}

// "paid" means that the outcome has been confirmed, not that money moved: with four failed lines
// the run is paid, yet cashPaid is 0 and no payment row exists.
TEST_F(ConfirmRunTest, EveryLineFailedLeavesTheRunPaidWithNothingPaid) {
  core::Json failed = core::Json::array();
  for (std::size_t bill = 0; bill < bills.size(); ++bill) failed.push_back(failed_line(bill));
  const core::Json paid = answered("confirmPaymentRun", {confirmation(failed)});
  EXPECT_EQ(paid["status"], "paid");
  EXPECT_EQ(paid["cashPaid"], 0);
  EXPECT_EQ(payments(), 0);
}

// Follows one withheld amount through submission, bank file, payment and certificate. The bill of
// 30,000 has 1,500 (5%) withheld, so 28,500 has to appear as the cash at every stage.
TEST_F(ConfirmRunTest, TaxWithheldAtApprovalIsWithheldByThePaymentAndLeftOutOfTheFile) {
  ASSERT_TRUE(call("createAccount", R"([{"code":"2200","name":"Withholding tax payable",)"
                                    R"("type":"liability","role":"whtPayable"}])"));
  apply_income_codes({"professional_resident"});
  const std::string consultant = contact("Consultants Ltd");
  bank_details(consultant);
  const core::Json bill = open_bill(consultant, 30'000, "2025-03-31", "2025-01-15",
                                    core::Json::array({{{"code", "professional_resident"}}}));
  // This is a second run beside the one from SetUp, which stays approved and unpaid. The checks
  // below go by this run's id, its payment or its bill, so the other run cannot disturb them.
  const core::Json id = answered("createPaymentRun", {run_input({allocation(bill, 30'000)})})["id"];
  const core::Json submitted = answered("submitPaymentRun", {id});
  EXPECT_EQ(submitted["preview"]["suppliers"][0]["cash"], 28'500);

  const core::Json file = answered("producePaymentRunFile", {id, "kcb"});
  EXPECT_EQ(file["total"], 28'500);
  // Amounts are whole hundredths in JSON but decimal text in the CSV: 28,500 is written as
  // "285.00", quotes included.
  EXPECT_NE(file["csv"].get<std::string>().find("\"285.00\""), std::string::npos);

  // "failed" is left out here, which counts as no failed bill. The reference has no such default:
  // the refusals test below leaves it out and gets kCheckFields.
  const core::Json paid =
      answered("confirmPaymentRun", {core::Json{{"runId", id}, {"confirmationReference", "FT-1"}}});
  EXPECT_EQ(paid["status"], "paid");
  EXPECT_EQ(paid["cashPaid"], 28'500);
  const core::Json payment = answered("getSupplierPayment", {paid["lines"][0]["paymentId"]});
  EXPECT_EQ(payment["cashAmount"], 28'500);
  EXPECT_EQ(payment["withholdingAmount"], 1'500);
  // The certificate keeps the tax and the amount it was worked out on, so `taxable` is the full
  // 30,000 and not the cash paid.
  EXPECT_EQ(rows_text("SELECT amount AS a,taxable AS b FROM withholding_certificates WHERE "
                      "bill_id=?",
                      {bill["id"].get<std::string>()}),
            "1500 30000");
}

// Each case breaks one rule: a bill listed twice, a bill outside the run, a blank or overlong
// reference, a blank or overlong note, a missing field, an unknown run. White space alone counts
// as blank for both texts.
TEST_F(ConfirmRunTest, RefusalsBeforeAnyWrite) {
  const core::Json unknown_bill = {{"billId", "bill-x"}, {"note", "x"}};
  struct Case {
    core::Json argument;
    std::string_view message;
  };
  const Case cases[] = {
      {confirmation(core::Json::array({failed_line(1), failed_line(1)})),
       "Choose each failed bill once from this run"},
      {confirmation(core::Json::array({unknown_bill})),
       "Choose each failed bill once from this run"},
      {confirmation(core::Json::array(), " \t "),
       "Enter the bank confirmation or payment reference"},
      {confirmation(core::Json::array(), std::string(257, 'r')),
       "This text is too long. Shorten it and try again."},
      {confirmation(core::Json::array({failed_line(1, "  ")})), "Explain the failed payment"},
      {confirmation(core::Json::array({failed_line(1, std::string(4'097, 'n'))})),
       "This text is too long. Shorten it and try again."},
      {core::Json{{"runId", run_id}}, core::kCheckFields},
      {core::Json{{"runId", "run-x"}, {"confirmationReference", "FT"}}, "Payment run not found"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(refusal("confirmPaymentRun", {c.argument}), c.message) << c.argument.dump();
  }
  // Checked once after all the refusals, because any of them could have left something behind. The
  // accepted confirmation below also depends on it, as it needs the run still approved.
  EXPECT_EQ(run()["status"], "approved");
  EXPECT_EQ(payments(), 0);

  // A reference of exactly 256 bytes is taken.
  EXPECT_EQ(answered("confirmPaymentRun",
                     {confirmation(core::Json::array(), std::string(256, 'r'))})["status"],
            "paid");
}

// The draft asks for 1,000 of a bill that the approved run already covers in full. Approval alone
// does not use up a bill's balance, so the draft can be created and the refusal comes from its
// status.
TEST_F(ConfirmRunTest, OnlyAnApprovedRunIsConfirmed) {
  const std::string draft_id =
      answered("createPaymentRun", {run_input({allocation(bills[0], 1'000)})})["id"]
          .get<std::string>();
  core::Json argument = confirmation();
  argument["runId"] = draft_id;
  EXPECT_EQ(refusal("confirmPaymentRun", {argument}), "Approve the run before confirming payment");
}

TEST_F(ConfirmRunTest, WithholdingThatChangedAfterApprovalStopsEveryPayment) {
  // Elections can still be added to an issued bill that had none.
  ASSERT_TRUE(sql_execute(db(), "INSERT INTO bill_withholding(bill_id,elections) VALUES(?,?)",
                          {bill_id(3), R"([{"code":"professional_resident"}])"}));
  // Confirming compares the withholding as it is now with what was approved. Only supplier B's
  // bill changed, yet A is not paid either: the confirmation succeeds or fails as a whole.
  EXPECT_EQ(refusal("confirmPaymentRun", {confirmation()}),
            "Bill settlement changed after approval. Cancel this run and create another");
  EXPECT_EQ(payments(), 0);
  EXPECT_EQ(run()["status"], "approved");

  // With that bill reported failed, the rest is paid as approved.
  EXPECT_EQ(answered("confirmPaymentRun",
                     {confirmation(core::Json::array({failed_line(3)}))})["cashPaid"],
            60'000);
}

// Pays supplier B's bill in full outside the run, so its approved 40,000 no longer fits the
// balance when the run comes to pay it.
TEST_F(ConfirmRunTest, ABillPaidAfterApprovalRollsBackThePaymentsAlreadyRecorded) {
  answered("recordBillPayment", {core::Json{{"contactId", supplier_b},
                                            {"date", "2025-02-01"},
                                            {"moneyAccountId", account("1020")},
                                            {"amount", 40'000},
                                            {"allocations", {allocation(bills[3], 40'000)}}}});
  EXPECT_EQ(refusal("confirmPaymentRun", {confirmation()}),
            "Allocate a positive amount up to the bill balance");
  // The one payment left is the direct one above. Nothing the run recorded for either supplier
  // survives the refusal, and its lines are pending again, ready for another confirmation or a
  // cancellation.
  EXPECT_EQ(payments(), 1);
  EXPECT_EQ(count("SELECT count(*) FROM payment_run_settlements"), 0);
  EXPECT_EQ(line_states(run()), "pending:-:- pending:-:- pending:-:- pending:-:-");
}

// Each write on a run leaves a claim naming the documents it touched, as "paymentrun:<id>" and
// "bill:<id>". One bill is reported failed and the run is then cancelled, so that submit, pay and
// cancel have all happened before the claims are counted.
TEST_F(ConfirmRunTest, EachWriteClaimsTheRunAndThePaymentEveryBillOfIt) {
  answered("confirmPaymentRun", {confirmation(core::Json::array({failed_line(3)}))});
  answered("cancelPaymentRun", {core::Json(run_id), "2025-03-31", "Paid twice"});
  // Counts the claims of one action on one document. Expecting exactly 1 rules out a missing claim
  // as well as a repeated one.
  const auto claimed = [&](std::string_view action, const std::string& doc) {
    return count(
        "SELECT count(*) FROM claim_docs c JOIN doc_claims s ON s.id=c.claim_id WHERE "
        "s.action=? AND c.doc=?",
        {std::string(action), doc});
  };
  for (const std::string_view action : {"submit", "pay", "cancel"}) {
    EXPECT_EQ(claimed(action, "paymentrun:" + run_id), 1) << action;
  }
  // The failed bill too: another device must not pay it while the run is open.
  for (std::size_t bill = 0; bill < bills.size(); ++bill) {
    EXPECT_EQ(claimed("pay", "bill:" + bill_id(bill)), 1) << bill;
  }
}

// ---- cancellation ------------------------------------------------------------

TEST_F(ConfirmRunTest, CancellingADraftNeedsANoteAndAValidDateAndHappensOnce) {
  // A draft has no payments to undo, so this test is about the arguments alone: the note, the date
  // and the run id.
  const std::string draft_id =
      answered("createPaymentRun", {run_input({allocation(bills[0], 1'000)})})["id"]
          .get<std::string>();
  const core::Json id(draft_id);
  EXPECT_EQ(refusal("cancelPaymentRun", {id, "2025-03-31", "  "}), "Explain the cancellation");
  EXPECT_EQ(refusal("cancelPaymentRun", {id, "2025-03-31", std::string(4'097, 'n')}),
            "This text is too long. Shorten it and try again.");
  EXPECT_EQ(refusal("cancelPaymentRun", {id, "31/03/2025", "Wrong bills"}),
            "Enter a valid date in YYYY-MM-DD format");
  // Written in the right form, but February has no 30th: the date must exist in the calendar as
  // well as match the pattern.
  EXPECT_EQ(refusal("cancelPaymentRun", {id, "2025-02-30", "Wrong bills"}),
            "Enter a valid date in YYYY-MM-DD format");
  EXPECT_EQ(refusal("cancelPaymentRun", {core::Json("run-x"), "2025-03-31", "Wrong bills"}),
            "Payment run not found");

  const core::Json cancelled = answered("cancelPaymentRun", {id, "2025-03-31", "Wrong bills"});
  EXPECT_EQ(cancelled["status"], "cancelled");
  EXPECT_EQ(cancelled["note"], "Wrong bills");
  // The second call has another note, yet the answer equals the first one, "Wrong bills" included,
  // and no audit row is added. Submitting the cancelled run below likewise answers with its state
  // and does not revive it.
  EXPECT_EQ(answered("cancelPaymentRun", {id, "2025-03-31", "Again"}), cancelled);
  EXPECT_EQ(count("SELECT count(*) FROM audit_log WHERE action='payment_run.cancelled'"), 1);
  EXPECT_EQ(answered("submitPaymentRun", {id})["status"], "cancelled");
}

TEST_F(ConfirmRunTest, CancellingAPaidRunUndoesEachPaymentOnceNotBeforeItsDate) {
  answered("confirmPaymentRun", {confirmation()});
  const core::Json id(run_id);
  // The payments are dated 2025-03-31, so undoing them a day earlier is refused. The two checks
  // that follow show that the run stays paid and neither payment was undone.
  EXPECT_EQ(refusal("cancelPaymentRun", {id, "2025-03-30", "Paid twice"}),
            "The undo date cannot precede the payment");
  EXPECT_EQ(run()["status"], "paid");
  EXPECT_EQ(count("SELECT count(*) FROM supplier_payments WHERE reversal_entry_id IS NOT NULL"), 0);

  const core::Json cancelled = answered("cancelPaymentRun", {id, "2025-03-31", "Paid twice"});
  EXPECT_EQ(cancelled["status"], "cancelled");
  EXPECT_EQ(cancelled["cashPaid"], 0);
  EXPECT_EQ(line_states(cancelled), "reversed:p:- reversed:p:- reversed:p:- reversed:p:-");
  // Four lines but two payments, one per supplier. Undoing by line instead of by payment would try
  // supplier A's payment three times.
  EXPECT_EQ(count("SELECT count(*) FROM supplier_payments WHERE reversal_entry_id IS NOT NULL"), 2);
  EXPECT_EQ(rows_text("SELECT json_extract(detail,'$.runId')=? AS a,json_extract(detail,'$.note') "
                      "AS b FROM audit_log WHERE action='payment_run.cancelled'",
                      {run_id}),
            "1 Paid twice");
}

TEST_F(ConfirmRunTest, CancellingSkipsPaymentsAlreadyUndone) {
  const core::Json paid = answered("confirmPaymentRun", {confirmation()});
  for (const std::size_t line : {std::size_t{0}, std::size_t{3}}) {
    answered("undoBillPayment", {paid["lines"][line]["paymentId"], "2025-04-01"});
  }
  EXPECT_EQ(run()["status"], "reversed");
  // With no live payment left, cancelling only has to close the run. It must pass over the undone
  // payments, since undoing them again is not its task, and the count below stays at 2.
  const core::Json cancelled =
      answered("cancelPaymentRun", {core::Json(run_id), "2025-03-31", "Bank reversed it"});
  EXPECT_EQ(cancelled["status"], "cancelled");
  EXPECT_EQ(count("SELECT count(*) FROM supplier_payments WHERE reversal_entry_id IS NOT NULL"), 2);
}

TEST_F(ConfirmRunTest, ACancelledRunStillHoldingALivePaymentReadsPaid) {
  answered("confirmPaymentRun", {confirmation()});
  // Writes the status straight into the table, a state that cancelPaymentRun does not leave, as it
  // undoes the payments too. Reading the run still gives "paid", so the stored status alone does
  // not decide: live payments outweigh it.
  ASSERT_TRUE(sql_execute(db(), "UPDATE payment_runs SET status='cancelled' WHERE id=?", {run_id}));
  EXPECT_EQ(run()["status"], "paid");
}

}  // namespace
}  // namespace tavoro::db
