// What stays after fulfilment, through the engine entry: a claim paid from a
// money account and that payment undone, a claim repaid with pay and a stock
// request's cost deducted from it, as the pay items payroll raises and as a
// posted payroll run carrying them; and the overdue returns.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "core/result.hpp"
#include "db/books/journal/entry_writer.hpp"
#include "db/books/journal/reversal.hpp"
#include "db/payroll/items/request_pay_items.hpp"
#include "db/requests/testing/request_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;
using test_support::approver;

// Takes staff requests through payment, payroll and stock return by way of the engine entry, then
// checks views, refusal texts and stored rows. The fixture plays the part of payroll: it writes a
// run and a line that carries a request's item, posts a real entry for the run and links the two,
// so a test can settle a request and then reverse that settlement. The item id, "claim-" or
// "request-" plus the request id, is what ties a payroll line back to its request. Steps within a
// test build on the state left by earlier ones, so their order matters.
class RequestSettlementTest : public test_support::RequestTest {
 public:
  // A posted payroll run whose one line carries the item; its id. The run's
  // payroll entry is what makes it count.
  std::string posted_run_with_item(std::string_view item_id) {
    // The run id comes from the item id, so item claim-7 is carried by run-claim-7 and the same
    // item gives the same run id each time.
    const std::string run = "run-" + std::string(item_id);
    exec(
        "INSERT INTO payroll_runs(id,period,frequency,pay_date,kind,status,totals_json,"
        "settings_json,business_name,created_at,period_start,period_end) VALUES('" +
        run +
        "','2024-03','monthly','2024-03-28','regular','draft','{}','{}','Duka',"
        "'2024-03-01T00:00:00Z','2024-03-01','2024-03-31')");
    // The extra brace level makes items an array holding one object:
    // {"input":{"items":[{"definition":{"id":"claim-7"}}]}}. With one level fewer it would become
    // an object keyed by definition.
    const Json data = {{"input", {{"items", {{{"definition", {{"id", item_id}}}}}}}}};
    exec("INSERT INTO payroll_lines(id,run_id,employee_id,data_json) VALUES('line-" + run + "','" +
         run + "','emp-1','" + data.dump() + "')");
    EntryDraft draft;
    draft.date = "2024-03-28";
    draft.memo = "Payroll";
    draft.source = core::EntrySource::Payroll;
    draft.source_ref = run;
    // The two lines sum to zero, as a journal entry must. The 1'000 is not the item's amount: a
    // 2'500 claim still counts as paid by this run, because the link is the item id in the line
    // and not the figure.
    draft.lines = {core::JournalLine{account("6200"), 1'000, std::nullopt, std::nullopt, {}},
                   core::JournalLine{account("2200"), -1'000, std::nullopt, std::nullopt, {}}};
    const auto entry = post_entry(books(), draft);
    EXPECT_TRUE(entry) << entry.error().message;
    // The entry id is known only after posting, so the run starts as a draft and gets its approved
    // status and entry together here.
    exec("UPDATE payroll_runs SET status='approved',entry_id='" + entry->meta.id + "' WHERE id='" +
         run + "'");
    return run;
  }

  // Needs a run made by posted_run_with_item, whose stored entry id it reads back. The status
  // stays approved; the recorded reversal entry is what tells a reversed run from one that still
  // counts.
  void reverse_run(std::string_view run) {
    const std::string entry =
        rows_text("SELECT entry_id AS e FROM payroll_runs WHERE id=?", {std::string(run)});
    const auto reversal = reverse_entry(books(), entry, std::string("2024-04-01"));
    ASSERT_TRUE(reversal) << reversal.error().message;
    exec("UPDATE payroll_runs SET reversal_entry_id='" + reversal->meta.id + "' WHERE id='" +
         std::string(run) + "'");
  }

  // Gives each item as "<id> <name> <rate> <units>", joined by "; ", and an empty string when
  // payroll is offered nothing for emp-1. The units are in thousandths, so 1000 is one unit at the
  // full rate. No run row is ever stored under the default id, so it asks on behalf of a run not
  // yet saved.
  std::string items_for(std::string_view run = "run-next") {
    const auto items = request_recovery_items(books(), "emp-1", run);
    EXPECT_TRUE(items) << items.error().message;
    std::string text;
    for (const PayrollItem& item : items.value_or(std::vector<PayrollItem>{})) {
      if (!text.empty()) text += "; ";
      text += item.definition.id + " " + item.definition.name + " " + std::to_string(item.rate) +
              " " + std::to_string(item.units_milli);
    }
    return text;
  }

  // What a write that stores the line keeps of its items' definitions: reading
  // the items alone saves none.
  void save_items_as_a_line_would(std::string_view run = "run-next") {
    // Runs before the save, so it also proves that earlier items_for calls wrote nothing. Once a
    // definition is stored, a second call in the same test would fail here.
    EXPECT_EQ(rows_text("SELECT count(*) AS n FROM payroll_pay_items WHERE id LIKE 'request-%' "
                        "OR id LIKE 'claim-%'"),
              "0");
    const auto items = request_recovery_items(books(), "emp-1", run);
    ASSERT_TRUE(items) << items.error().message;
    const auto saved = save_request_pay_item_definitions(books(), *items);
    ASSERT_TRUE(saved) << saved.error().message;
  }

  // Takes an account code and sends the account's id. The date falls after the 2024-03-01 on which
  // fulfil_arg records the claim by default.
  Json pay_arg(std::string_view id, std::string_view code = "1020") {
    return {{"requestId", id}, {"date", "2024-03-10"}, {"moneyAccountId", account(code)}};
  }
};

TEST_F(RequestSettlementTest, AClaimIsPaidFromAMoneyAccountAndThePaymentCanBeUndoneAndMadeAgain) {
  const std::string id = approved(expense_input(2'500));
  EXPECT_EQ(refusal("payRequestClaim", {pay_arg(id)}),
            "INVALID_INPUT: Approve and fulfil this claim first");
  const Json fulfilment = ok("fulfilRequest", {fulfil_arg(id)});
  // Account 1100 is an asset too, but its role is receivables rather than cash or bank, so being
  // an asset is not enough to pay from.
  EXPECT_EQ(refusal("payRequestClaim", {pay_arg(id, "1100")}),
            "INVALID_INPUT: Choose a money account");
  EXPECT_EQ(refusal("undoRequestPayment", {fulfil_arg(id, "Wrong")}),
            "INVALID_INPUT: No payment to undo");

  const Json paid = ok("payRequestClaim", {pay_arg(id)});
  EXPECT_TRUE(paid["fulfilment"]["paid"].get<bool>());
  // The query names no request, so it relies on this being the only pay event so far. Below the
  // second payment it would match two rows.
  const std::string first_entry = rows_text(
      "SELECT json_extract(data_json,'$.entryId') AS e FROM request_events WHERE "
      "kind='pay'");
  // The debit clears what the claim's fulfilment credited to EMP-CLAIMS, and the credit takes the
  // money out of the bank. EMP-CLAIMS is not in the fixture's chart, so it is not looked up
  // through that setup text.
  EXPECT_EQ(entry_lines(first_entry), "EMP-CLAIMS 2500; 1020 -2500");
  // Paying a paid claim posts nothing.
  const std::string entries = rows_text("SELECT COUNT(*) AS n FROM entries");
  // Naming another account shows that the repeat is accepted without moving the payment. Counting
  // all entries would also reveal a reversal followed by a new payment.
  ok("payRequestClaim", {pay_arg(id, "1010")});
  EXPECT_EQ(rows_text("SELECT COUNT(*) AS n FROM entries"), entries);

  // A single space counts as no reason. The claim has to stay paid after this refusal, because the
  // next undo works on that same payment.
  EXPECT_EQ(refusal("undoRequestPayment", {fulfil_arg(id, " ")}),
            "INVALID_INPUT: Add a reason for undoing payment");
  EXPECT_FALSE(
      ok("undoRequestPayment", {fulfil_arg(id, "Paid twice")})["fulfilment"]["paid"].get<bool>());
  // Petty cash is used this time so that the second payment's entry can be told from the first,
  // which came from 1020.
  EXPECT_TRUE(ok("payRequestClaim", {pay_arg(id, "1010")})["fulfilment"]["paid"].get<bool>());
  // The second undo reverses the second payment, from petty cash.
  ok("undoRequestPayment", {fulfil_arg(id, "Again")});
  // Goes from the newest pay event to its entry, then through reversed_by to the reversing entry.
  // The payment's signs come back flipped: 2500 and -2500 turn into -2500 and 2500. Had the undo
  // picked the first payment again, reversed_by would be empty for this one and no lines would be
  // found.
  EXPECT_EQ(rows_text("SELECT a.code || ' ' || l.amount AS l FROM entry_lines l JOIN accounts a "
                      "ON a.id=l.account_id WHERE l.entry_id=(SELECT reversed_by FROM "
                      "entry_state WHERE entry_id=(SELECT json_extract(data_json,'$.entryId') "
                      "FROM request_events WHERE kind='pay' ORDER BY rowid DESC LIMIT 1)) "
                      "ORDER BY l.line_no"),
            "EMP-CLAIMS -2500; 1010 2500");
  EXPECT_EQ(refusal("undoRequestPayment", {fulfil_arg(id, "Third")}),
            "INVALID_INPUT: No payment to undo");
  EXPECT_EQ(refusal("payRequestClaim", {pay_arg(approved(purchase_input(10, 1)))}),
            "INVALID_INPUT: Approve and fulfil this claim first");
  (void)fulfilment;
}

// The claim is 2'500 and the journal policy is set at 1'000, so without the request's own approval
// both the fulfilment entry and the payment entry would be held. One Finance decision on the
// request has to carry both.
TEST_F(RequestSettlementTest, AClaimsOwnApprovalCoversItsJournalsUnderAJournalPolicy) {
  policy("request", 0, {test_support::role_step("Finance")});
  policy("journal", 1'000, {test_support::role_step("Finance")});
  // Saves and submits step by step, because approved() expects an immediate approval and would
  // fail while a request policy is in force.
  const std::string id = ok("saveRequest", {expense_input(2'500)})["id"];
  EXPECT_EQ(ok("submitRequest", {Json(id)})["status"], "pending_approval");
  const core::Actor finance = approver("m-fin", "Finance", {"approvals.approve"});
  ASSERT_TRUE(decide(finance, "request", id, true));

  const Json fulfilment = ok("fulfilRequest", {fulfil_arg(id)});
  EXPECT_EQ(entry_lines(fulfilment["entryIds"][0].get<std::string>()),
            "6200 2500; EMP-CLAIMS -2500");
  EXPECT_TRUE(ok("payRequestClaim", {pay_arg(id)})["fulfilment"]["paid"].get<bool>());
  // The policy still holds a journal of the same amount made by hand.
  const Json held =
      ok("postEntry", {Json{{"date", "2024-03-11"},
                            {"memo", "By hand"},
                            {"source", "manual"},
                            {"lines",
                             {{{"accountId", account("6200")}, {"amount", 2'500}},
                              {{"accountId", account("1020")}, {"amount", -2'500}}}}}});
  // This is the control: it proves that the journal policy is active, so the claim's entries above
  // passed because of the approval and not because nothing was being held.
  EXPECT_EQ(held["status"], "pending_approval");
}

// Follows paid and inPayroll through a whole cycle. Before a run is posted the claim is in payroll
// and unpaid, afterwards it is paid and no longer offered, and a reversal restores the first state
// without the reimbursement being set again.
TEST_F(RequestSettlementTest, AReimbursementReachesPayrollUntilAPostedRunPaysTheClaim) {
  const std::string id = approved(expense_input(2'500));
  const Json reimburse = {{"requestId", id}, {"enabled", true}, {"note", "With March pay"}};
  EXPECT_EQ(refusal("setRequestReimbursement", {reimburse}),
            "INVALID_INPUT: Record the employee claim first");
  ok("fulfilRequest", {fulfil_arg(id)});
  // The method answers null, so its effect has to be read back through the request's view.
  EXPECT_TRUE(ok("setRequestReimbursement", {reimburse}).is_null());
  EXPECT_TRUE(view(id)["fulfilment"]["inPayroll"].get<bool>());
  EXPECT_EQ(items_for(), "claim-" + id + " Employee expense reimbursement 2500 1000");
  // Has to come before the run is posted, since from then on the claim is not offered and there
  // would be no definition to save.
  save_items_as_a_line_would();
  // SQLite's json_extract gives 0 for a JSON false, so joining the two values checks the shif flag
  // and the kind in one string.
  EXPECT_EQ(rows_text("SELECT json_extract(data_json,'$.shif') || json_extract(data_json,"
                      "'$.kind') AS d FROM payroll_pay_items WHERE id=?",
                      {"claim-" + id}),
            "0earning");

  // Only the payroll rows name the claim here, so paid and payrollRunId below must come from
  // looking up the run that carries the item.
  const std::string run = posted_run_with_item("claim-" + id);
  const Json fulfilment = view(id)["fulfilment"];
  EXPECT_TRUE(fulfilment["paid"].get<bool>());
  EXPECT_EQ(fulfilment["payrollRunId"], run);
  EXPECT_FALSE(fulfilment["inPayroll"].get<bool>());
  EXPECT_EQ(items_for(), "");
  EXPECT_EQ(refusal("setRequestReimbursement", {reimburse}),
            "INVALID_INPUT: Choose an unpaid employee expense claim");

  reverse_run(run);
  const Json after = view(id)["fulfilment"];
  EXPECT_FALSE(after["paid"].get<bool>());
  EXPECT_TRUE(after["inPayroll"].get<bool>());

  // Switched off, the row stays and payroll no longer offers the claim.
  ok("setRequestReimbursement", {Json{{"requestId", id}, {"enabled", false}, {"note", "Cash"}}});
  EXPECT_EQ(rows_text("SELECT enabled FROM request_reimbursements"), "0");
  EXPECT_EQ(items_for(), "");
}

// Three pieces at 120 are issued and never returned, so the cost to recover is 3 x 120 = 360. A
// draft run only reserves the item, while a posted run also locks the recovery, the return and the
// fulfilment until it is reversed.
TEST_F(RequestSettlementTest, ARecoveryDeductsUnreturnedStockAndFreezesTheRequestOncePosted) {
  const std::string soap = stocked_item("Soap", 10, 120);
  const std::string id = approved(stock_input(soap, 3));
  const Json recover = {{"requestId", id}, {"note", "Not returned"}, {"enabled", true}};
  EXPECT_EQ(refusal("setRequestRecovery", {recover}), "INVALID_INPUT: Issue the items first");
  ok("fulfilRequest", {fulfil_arg(id)});
  Json negative = recover;
  negative["amount"] = -1;
  EXPECT_EQ(refusal("setRequestRecovery", {negative}),
            "INVALID_INPUT: Recovery cannot be negative");
  Json blank = recover;
  blank["note"] = "";
  EXPECT_EQ(refusal("setRequestRecovery", {blank}),
            "INVALID_INPUT: Add a note for this payroll recovery");
  // With no amount given, the recovery takes the cost of the issued stock, here 360.
  ok("setRequestRecovery", {recover});
  EXPECT_EQ(rows_text("SELECT amount FROM request_recoveries"), "360");
  // Zero is a choice and not the same as a missing amount: the item is still offered, at rate 0,
  // and does not fall back to 360.
  Json zero = recover;
  zero["amount"] = 0;
  ok("setRequestRecovery", {zero});
  EXPECT_EQ(items_for(), "request-" + id + " Unreturned staff items 0 1000");
  // Leaving the amount out again replaces the zero with the full cost, which the 360 offered to
  // run-draft further down depends on.
  ok("setRequestRecovery", {recover});
  save_items_as_a_line_would();
  // The deduction's definition points to 5100, the account with the stockAdjustments role in the
  // fixture's chart.
  EXPECT_EQ(rows_text("SELECT json_extract(data_json,'$.accountId') AS a FROM payroll_pay_items "
                      "WHERE id=?",
                      {"request-" + id}),
            account("5100"));

  // A draft run carrying it keeps other runs from raising it too.
  exec(
      "INSERT INTO payroll_runs(id,period,frequency,pay_date,kind,status,totals_json,"
      "settings_json,business_name,created_at,period_start,period_end) VALUES('run-draft',"
      "'2024-03','monthly','2024-03-28','regular','draft','{}','{}','Duka',"
      "'2024-03-01T00:00:00Z','2024-03-01','2024-03-31')");
  // Written by hand because posted_run_with_item would also post an entry and approve the run, and
  // this one has to stay a draft.
  const Json data = {{"input", {{"items", {{{"definition", {{"id", "request-" + id}}}}}}}}};
  exec(
      "INSERT INTO payroll_lines(id,run_id,employee_id,data_json) VALUES('l-draft','run-draft',"
      "'emp-1','" +
      data.dump() + "')");
  EXPECT_EQ(items_for("run-next"), "");
  // The run that holds the item still gets it, so working out the same draft again does not lose
  // the deduction. Only other runs are kept from it.
  EXPECT_EQ(items_for("run-draft"), "request-" + id + " Unreturned staff items 360 1000");
  // Discarding frees the item although the draft's line is still stored, so the run's status
  // decides and not the mere presence of a line.
  exec("UPDATE payroll_runs SET status='discarded' WHERE id='run-draft'");
  EXPECT_EQ(items_for("run-next"), "request-" + id + " Unreturned staff items 360 1000");

  const std::string run = posted_run_with_item("request-" + id);
  EXPECT_EQ(view(id)["fulfilment"]["deductionRunId"], run);
  EXPECT_EQ(items_for(), "");
  EXPECT_EQ(refusal("setRequestRecovery", {recover}),
            "INVALID_INPUT: Reverse the payroll run before changing its recovery");
  EXPECT_EQ(refusal("returnRequestStock", {fulfil_arg(id)}),
            "INVALID_INPUT: Reverse the payroll recovery before returning these items");
  EXPECT_EQ(refusal("undoRequestFulfilment", {fulfil_arg(id, "Oops")}),
            "INVALID_INPUT: Undo the payment or payroll recovery first; returned stock is "
            "already recorded");

  // Reversed, the stock can come back, which switches the recovery off.
  reverse_run(run);
  // The same call was refused while the run counted, so reverse_run has to come first.
  ok("returnRequestStock", {fulfil_arg(id)});
  EXPECT_EQ(rows_text("SELECT enabled FROM request_recoveries"), "0");
  EXPECT_EQ(refusal("setRequestRecovery", {recover}),
            "INVALID_INPUT: Only unreturned stock can be recovered");
}

// The clerk may create requests and see money, yet neither grant opens the four settlement
// methods. The claim is fulfilled beforehand, so a missing fulfilment cannot be the cause of a
// refusal.
TEST_F(RequestSettlementTest, PaymentAndPayrollSettingsNeedTheirGrants) {
  const std::string claim = approved(expense_input(2'500));
  ok("fulfilRequest", {fulfil_arg(claim)});
  const core::Actor clerk = approver("m-clerk", "Sales", {"requests.create", "money.view"});
  const Json recover = {{"requestId", claim}, {"note", "x"}, {"enabled", true}};
  const Json reimburse = {{"requestId", claim}, {"enabled", true}, {"note", "x"}};
  for (const auto& [method, arg] :
       std::vector<std::pair<std::string, Json>>{{"payRequestClaim", pay_arg(claim)},
                                                 {"undoRequestPayment", fulfil_arg(claim, "x")},
                                                 {"setRequestRecovery", recover},
                                                 {"setRequestReimbursement", reimburse}}) {
    // HR_FORBIDDEN is 12 characters long, so the comparison ignores whatever the code carries
    // after it.
    EXPECT_EQ(code_of(as(clerk, method, {arg})).substr(0, 12), "HR_FORBIDDEN") << method;
  }
  // A missing note fails the check on the input's shape and gets this general text, while an empty
  // note passes that check and gets the message asking for a note.
  EXPECT_EQ(refusal("setRequestRecovery", {Json{{"requestId", claim}, {"enabled", true}}}),
            "INVALID_INPUT: Check the fields, kind and valid dates. Amounts must be whole minor "
            "units greater than zero where required.");
}

// One return date is long past and the other is in 2999, so the result does not hinge on the day
// the test runs. Both requests are fulfilled, which leaves the date as the difference between
// them.
TEST_F(RequestSettlementTest, OverdueReturnsListStockPastItsReturnDateUntilReturned) {
  const std::string soap = stocked_item("Soap", 10, 120);
  Json late = stock_input(soap, 1);
  late["returnBy"] = "2024-01-31";
  Json due_later = stock_input(soap, 1);
  due_later["returnBy"] = "2999-01-01";
  const std::string overdue = approved(late);
  const std::string later = approved(due_later);
  ok("fulfilRequest", {fulfil_arg(overdue)});
  ok("fulfilRequest", {fulfil_arg(later)});
  // Switching the recovery on sets deductionEnabled in the row below but does not take the request
  // off the list; only the return does that.
  ok("setRequestRecovery", {Json{{"requestId", overdue}, {"note", "x"}, {"enabled", true}}});
  EXPECT_EQ(ok("requestTodos", {}), (Json::array({{{"requestId", overdue},
                                                   {"employeeId", "emp-1"},
                                                   {"returnBy", "2024-01-31"},
                                                   {"cost", 120},
                                                   {"deductionEnabled", true}}})));
  ok("returnRequestStock", {fulfil_arg(overdue)});
  EXPECT_EQ(ok("requestTodos", {}), Json::array());
}

}  // namespace
}  // namespace tavoro::db
