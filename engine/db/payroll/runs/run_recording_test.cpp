/*
 * Drives payroll recording through the engine's named methods against a real SQLite book, then
 * compares the returned run with what the tables hold. Most cases follow one path: create a draft,
 * edit or submit it, try to approve it, and read entries, lines and the audit log with rows_text.
 * Refusals are matched by code and text, often followed by a count showing that no payroll entry
 * was posted. The fixtures supply three employees in each case, and amounts are in cents.
 */
#include "db/payroll/runs/payroll_recording.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "db/payroll/testing/fake_hr_sources.hpp"
#include "db/payroll/testing/recorded_runs.hpp"

namespace tavoro::db {
namespace {

using core::Json;

// Adds to the recorded-run fixture a way to sum a figure over a run's lines, so that account
// balances can be compared with the lines they came from.
class RecordingTest : public test_support::RecordedRunTest {
 public:
  // Reads each line's result, the calculated part, and not its input. The sum is positive, while a
  // liability's balance is negative, so the cases negate the balance before comparing.
  core::Amount sum_of(const Json& run, const std::function<core::Amount(const Json&)>& pick) {
    core::Amount sum = 0;
    for (const Json& line : run["lines"]) sum += pick(line["result"]);
    return sum;
  }
};

// Runs of hundreds of staff, their overtime handed from a stand-in HR side.
class LargeRunTest : public RecordingTest {
 public:
  // Staff "e-s<n>" on 40,000.00 a month, beside the three of every case.
  void hire_staff(int count) {
    for (int n = 0; n < count; ++n) {
      store_employee("e-s" + std::to_string(n),
                     test_support::pay_record("Staff " + std::to_string(n), 40'000'00));
    }
  }

  // March's run recorded; the documents its claim holds, by kind word.
  std::map<std::string, int> recorded_claim() {
    // Fails with the refusal if the run cannot be recorded, so the claim read below belongs to a
    // posted entry.
    const std::string id = create_run();
    record(id);
    std::map<std::string, int> kinds;
    // The claim is reached through the run's entry, so this works only for a run that posted one.
    // The kind is the part of each document key before its colon, and the answer comes back as
    // text such as "overtime=518 payroll=40".
    const std::string docs = rows_text(
        "SELECT group_concat(kind||'='||n,' ') FROM (SELECT substr(doc,1,instr(doc,':')-1) AS "
        "kind,count(*) AS n FROM claim_docs WHERE claim_id=(SELECT e.claim_id FROM entries e "
        "JOIN payroll_runs r ON r.entry_id=e.id WHERE r.id=?) GROUP BY kind ORDER BY kind)",
        {id});
    // Splits that text at the spaces and then at the equals sign. A kind the claim does not hold
    // is absent from the map, and the cases' at() would then throw and fail the test.
    std::istringstream words(docs);
    for (std::string word; words >> word;) {
      const std::size_t equals = word.find('=');
      kinds[word.substr(0, equals)] = std::stoi(word.substr(equals + 1));
    }
    return kinds;
  }

  test_support::FakeHrSources hr;
};

// Thirty-seven staff with fourteen overtime claims each: the run decides 518
// claims beside every person's month, and records with sync off.
TEST_F(LargeRunTest, ARunPayingHundredsOfOvertimeClaimsRecords) {
  hire_staff(37);
  for (int n = 0; n < 37; ++n) {
    std::vector<HrOvertimeClaim>& own = hr.claims_of["e-s" + std::to_string(n)];
    for (int day = 0; day < 14; ++day) {
      // Claim ids join the employee's and the day's numbers, so none repeats across staff. Days
      // count from 0, so day 8 needs the leading zero for "2026-03-09" and day 9 gives
      // "2026-03-10".
      own.push_back(
          HrOvertimeClaim{"ot-" + std::to_string(n) + "-" + std::to_string(day),
                          "2026-03-" + std::string(day < 9 ? "0" : "") + std::to_string(day + 1),
                          1000, "weekday", std::nullopt});
    }
  }
  const std::map<std::string, int> claimed = recorded_claim();
  // 37 staff times 14 claims is 518 documents, one for each overtime claim.
  EXPECT_EQ(claimed.at("overtime"), 37 * 14);
  // The 37 hired here and the fixture's three make 40 people, each with one document for the
  // month.
  EXPECT_EQ(claimed.at("payroll"), 37 + 3) << "each person's March";
}

// 520 staff each recovering an advance: the run decides 520 advances and 523
// months, and records with sync off.
TEST_F(LargeRunTest, ARunRecoveringHundredsOfAdvancesRecords) {
  hire_staff(520);
  for (int n = 0; n < 520; ++n) {
    // 3,000.00 is lent and 1,000.00 recovered in each run, so the deduction stays within the loan
    // balance and recording needs no shortfall confirmation.
    ok("recordSalaryAdvance", {Json{{"employeeId", "e-s" + std::to_string(n)},
                                    {"amount", 3'000'00},
                                    {"moneyAccountId", account("1020")},
                                    {"date", "2026-03-01"},
                                    {"recoverPerRun", 1'000'00},
                                    {"note", "Bus fare"}}});
  }
  const std::map<std::string, int> claimed = recorded_claim();
  // Advances are claimed under the payroll kind too: 520 advances, 520 months of the hired staff
  // and 3 of the fixture's come to 1043.
  EXPECT_EQ(claimed.at("payroll"), 520 + 520 + 3);
  // Counts lines of runs that have an entry, which shows that the run was posted with everyone on
  // it.
  EXPECT_EQ(std::stoll(rows_text("SELECT count(*) FROM payroll_lines l JOIN payroll_runs r ON "
                                 "r.id=l.run_id WHERE r.entry_id IS NOT NULL")),
            523);
}

TEST_F(RecordingTest, AMonthsRunPostsOneBalancedEntryWhoseLiabilitiesAreTheLinesSums) {
  store_employee("e-dan", test_support::pay_record("Dan", 2'000'000));
  const std::string id = create_run();
  // Dan is hired and then taken off the draft, so his line is marked removed. Recording must
  // delete that row and leave his 2,000,000 out of the entry.
  ok("removePayrollLine", {line_of(ok("payrollRun", {id}), "e-dan")["id"]});
  const Json run = record(id);
  EXPECT_EQ(rows_text("SELECT COUNT(*) AS a FROM payroll_lines WHERE run_id=?", {id}), "3")
      << "the removed line is gone";
  EXPECT_EQ(run["status"], "approved");
  EXPECT_EQ(run["postingDate"], "2026-03-31") << "posts on the period end by default";
  EXPECT_TRUE(run["approvedBy"].is_null()) << "nobody is named when approval is not required";
  const std::string entry = run["entryId"];
  // Debits are positive and credits negative, so a balanced entry sums to zero.
  EXPECT_EQ(rows_text("SELECT SUM(amount) AS a FROM entry_lines WHERE entry_id=?", {entry}), "0");
  EXPECT_EQ(
      rows_text("SELECT memo||'|'||source||'|'||source_ref AS a FROM entries WHERE id=?", {entry}),
      "Payroll March 2026|payroll|" + id);
  // Builds a picker that adds the employee's and employer's parts, because both are owed to the
  // same payable account.
  const auto both = [](std::string_view key) {
    return [key](const Json& r) {
      return r[key]["employee"].get<core::Amount>() + r[key]["employer"].get<core::Amount>();
    };
  };
  EXPECT_EQ(-balance("a-paye"),
            sum_of(run, [](const Json& r) { return r["paye"].get<core::Amount>(); }));
  EXPECT_EQ(-balance("a-nssf"), sum_of(run, both("nssf")));
  EXPECT_EQ(-balance("a-shif"),
            sum_of(run, [](const Json& r) { return r["shif"].get<core::Amount>(); }));
  EXPECT_EQ(-balance("a-ahl"), sum_of(run, both("ahl")));
  EXPECT_EQ(-balance("a-net"),
            sum_of(run, [](const Json& r) { return r["netPay"].get<core::Amount>(); }));
  // The three basic amounts share one account and the same dimensions, so they merge into one line
  // of 180,000.00. Dan's pay would make it more.
  EXPECT_EQ(balance("a-sal"), 18'000'000) << "one salaries line with the three basic amounts";
  EXPECT_EQ(
      rows_text("SELECT COUNT(*) AS a FROM entry_lines WHERE entry_id=? AND amount=0", {entry}),
      "0");
  // The settings are frozen with every role mapped to what was posted.
  EXPECT_EQ(rows_text("SELECT json_extract(settings_json,'$.mappings.payePayable')||' '||"
                      "json_extract(settings_json,'$.mappings.staffLoans') AS a FROM payroll_runs "
                      "WHERE id=?",
                      {id}),
            "a-paye a-loan");
  // Nothing was overridden, so the audit row names the entry and carries an empty list.
  EXPECT_EQ(rows_text("SELECT json_extract(detail,'$.entryId')||' '||json_array_length(detail,"
                      "'$.overrides') AS a FROM audit_log WHERE action='payroll.approved'"),
            entry + " 0");
  // A second approval is stopped by the status check, before a second entry could be composed.
  EXPECT_EQ(refusal("approvePayrollRun", {id, nullptr}),
            "INVALID_INPUT: This run is already recorded");
  EXPECT_EQ(rows_text("SELECT COUNT(*) AS a FROM entries WHERE source='payroll'"), "1");
}

// Puts four items on one line to cover the choices of account: a role for ordinary payables,
// salaries for a taxable deduction, an account named by the item, and the staff loan role.
TEST_F(RecordingTest, ItemsPostToTheirOwnAccountOrTheirRole) {
  const std::string id = create_run();
  const Json run = ok("payrollRun", {id});
  const std::string line_id = line_of(run, "e-baraka")["id"];
  Json input = line_of(run, "e-baraka")["input"];
  const auto item = [](std::string item_id, PayItemKind kind, PayItemTreatment treatment,
                       bool taxable, std::optional<std::string> account, core::Amount rate) {
    PayItemDefinition definition =
        test_support::pay_item(std::move(item_id), kind, treatment, taxable, false);
    definition.account_id = std::move(account);
    return payroll_item_to_json(test_support::one_of(std::move(definition), rate));
  };
  using enum PayItemKind;
  using enum PayItemTreatment;
  // The sacco item falls to the voluntary deductions role, the taxable fine reduces salaries, the
  // tools go to the account they name and the loan to staff loans.
  input["items"] = {item("sacco", Deduction, Sacco, false, std::nullopt, 50'000),
                    item("fine", Deduction, Ordinary, true, std::nullopt, 10'000),
                    item("tools", Earning, Ordinary, false, "a-mpesa", 20'000),
                    item("loan", Deduction, Loan, false, std::nullopt, 30'000)};
  ok("updatePayrollLine", {line_id, input});
  // A loan deducted with nothing lent is a shortfall to confirm.
  EXPECT_EQ(refusal("approvePayrollRun", {id, nullptr}),
            "PAYROLL_CONFIRMATION_REQUIRED: Loan deductions exceed the staff loan balance. "
            "Confirm to continue.");
  // The refusal comes after lines and totals were rewritten inside the write, and still no entry
  // is left behind.
  EXPECT_EQ(rows_text("SELECT COUNT(*) AS a FROM entries WHERE source='payroll'"), "0");
  // The same draft records once the shortfall is confirmed, and the note given here is the one
  // expected in the audit row.
  const Json recorded = record(id, Json{{"confirmLoanShortfall", true}, {"note", "Lent in cash"}});
  EXPECT_EQ(-balance("a-vol"), 50'000);
  // Nothing was lent, so deducting 30,000 leaves the loan account 30,000 in credit, the same
  // figure the override reports as shortfall.
  EXPECT_EQ(balance("a-loan"), -30'000);
  EXPECT_EQ(balance("a-mpesa"), 20'000);
  EXPECT_EQ(rows_text("SELECT json_extract(detail,'$.overrides[0].kind')||' '||"
                      "json_extract(detail,'$.overrides[0].shortfall')||' '||"
                      "json_extract(detail,'$.overrides[0].note') AS a FROM audit_log WHERE "
                      "action='payroll.approved'"),
            "loanBalance 30000 Lent in cash");
  // The fine has no check of its own above; had it gone missing from the salaries account, the
  // entry would not sum to zero.
  EXPECT_EQ(rows_text("SELECT SUM(amount) AS a FROM entry_lines WHERE entry_id=?",
                      {recorded["entryId"].get<std::string>()}),
            "0");
}

TEST_F(RecordingTest, LockedDatesAndRemovedLines) {
  const std::string id = create_run();
  const Json run = ok("payrollRun", {id});
  // Gives the refused recording something it could lose: a line marked removed, which a successful
  // recording would delete.
  ok("removePayrollLine", {line_of(run, "e-chebet")["id"]});
  ok("setLockDate", {"2026-03-31"});
  // The period end is locked and the pay date too: nothing is recorded.
  EXPECT_EQ(refusal("approvePayrollRun", {id, nullptr}).substr(0, 14), "PERIOD_LOCKED:");
  // Two lines still on the run and the one marked removed make three, so the refusal changed no
  // row.
  EXPECT_EQ(rows_text("SELECT COUNT(*) AS a FROM payroll_lines WHERE run_id=?", {id}), "3")
      << "a refused recording keeps the removed line";
}

// The period end is locked and the pay date open, the one combination in which the posting date
// moves.
TEST_F(RecordingTest, APeriodEndLockedBeforeThePayDatePostsOnThePayDate) {
  const std::string id = create_run(Json{{"period", "2026-03"},
                                         {"frequency", "monthly"},
                                         {"payDate", "2026-04-03"},
                                         {"kind", "regular"}});
  // Locked after the draft was made, so the date has to be worked out at recording and not when
  // the run is created.
  ok("setLockDate", {"2026-03-31"});
  const Json run = record(id);
  EXPECT_EQ(run["postingDate"], "2026-04-03");
  // Nobody was asked to confirm the move and no note was given, so the override carries its own
  // fixed text.
  EXPECT_EQ(rows_text("SELECT json_extract(detail,'$.overrides[0].kind')||' '||"
                      "json_extract(detail,'$.overrides[0].date')||' '||"
                      "json_extract(detail,'$.overrides[0].note') AS a FROM audit_log WHERE "
                      "action='payroll.approved'"),
            "postingDate 2026-04-03 The period end is locked");
}

TEST_F(RecordingTest, RequiredApprovalNamesAnApproverWhoIsNotThePreparer) {
  Json settings = ok("payrollSettings", {});
  settings["approvalRequired"] = true;
  ok("savePayrollSettings", {settings});
  const std::string id = create_run();
  // No name was given and nobody is signed in, so the name is missing altogether, which is refused
  // before the preparer is considered.
  EXPECT_EQ(refusal("approvePayrollRun", {id, nullptr}),
            "INVALID_INPUT: Enter who approves this payroll");
  // Own approval and a loan shortfall share this one refusal, so its text speaks of loans although
  // this run has none.
  EXPECT_EQ(refusal("approvePayrollRun", {id, Json{{"approver", "Owner"}}}),
            "PAYROLL_CONFIRMATION_REQUIRED: Loan deductions exceed the staff loan balance. "
            "Confirm to continue.")
      << "a run nobody prepared counts as prepared by its approver";
  // Submitting stores "ann" as the preparer, which the next refusals and the final approval are
  // compared with.
  ok("submitPayrollRun", {id, "ann"});
  // The spaces are trimmed and the case ignored, so " Ann " is still the preparer and needs the
  // confirmation.
  EXPECT_EQ(refusal("approvePayrollRun", {id, Json{{"approver", " Ann "}}}).substr(0, 30),
            "PAYROLL_CONFIRMATION_REQUIRED:");
  // One byte over the approver's limit of 128.
  EXPECT_EQ(refusal("approvePayrollRun", {id, Json{{"approver", std::string(129, 'x')}}}),
            "INVALID_INPUT: This text is too long. Shorten it and try again.");
  // An unknown field refuses the whole call, so a misspelt confirmation cannot pass unnoticed.
  EXPECT_EQ(refusal("approvePayrollRun", {id, Json{{"approver", "Ann"}, {"extra", 1}}}),
            std::string("INVALID_INPUT: ") + std::string(core::kCheckFields));
  EXPECT_EQ(refusal("approvePayrollRun", {id, Json{{"note", std::string(2049, 'x')}}}),
            "INVALID_INPUT: This text is too long. Shorten it and try again.");
  EXPECT_EQ(rows_text("SELECT COUNT(*) AS a FROM entries WHERE source='payroll'"), "0");

  // Another member approves; the array form gives the same options.
  const Json run = record(id, Json::array({nullptr, nullptr, "Baraka", nullptr}));
  EXPECT_EQ(run["approvedBy"], "Baraka");
  EXPECT_EQ(rows_text("SELECT json_array_length(detail,'$.overrides') AS a FROM audit_log WHERE "
                      "action='payroll.approved'"),
            "0");
}

TEST_F(RecordingTest, AConfirmedOwnApprovalIsRecordedAsAnOverride) {
  Json settings = ok("payrollSettings", {});
  settings["approvalRequired"] = true;
  ok("savePayrollSettings", {settings});
  const std::string id = create_run();
  ok("submitPayrollRun", {id, "ann"});
  // The preparer approves the run and confirms it, which records the run but leaves a trace of it
  // in the audit row.
  const Json run =
      record(id, Json{{"approver", "Ann"}, {"confirmOwnApproval", true}, {"note", "Alone today"}});
  EXPECT_EQ(run["approvedBy"], "Ann");
  // Each name keeps its own spelling: the approver as typed, "Ann", and the preparer as submitted,
  // "ann". The comparison ignores case without changing what is stored.
  EXPECT_EQ(rows_text("SELECT json_extract(detail,'$.overrides[0].kind')||' '||"
                      "json_extract(detail,'$.overrides[0].approvedBy')||' '||"
                      "json_extract(detail,'$.overrides[0].preparedBy')||' '||"
                      "json_extract(detail,'$.overrides[0].note') AS a FROM audit_log WHERE "
                      "action='payroll.approved'"),
            "ownApproval Ann ann Alone today");
}

TEST_F(RecordingTest, ASignedInMemberApprovesUnderTheirOwnName) {
  Json settings = ok("payrollSettings", {});
  settings["approvalRequired"] = true;
  ok("savePayrollSettings", {settings});
  const std::string id = create_run();
  ok("submitPayrollRun", {id, "ann"});
  books().session_actor = test_support::member_actor({"payroll.edit", "payroll.view"});
  // The option names the preparer, which would ask for a confirmation if it were used. The
  // member's own name differs, so the run records without one.
  const Json run = record(id, Json{{"approver", "ann"}});
  // Cleared so that the rest of the case runs without a session actor again.
  books().session_actor.reset();
  EXPECT_EQ(run["approvedBy"], "Akinyi") << "the option does not stand in for a member";
}

TEST_F(RecordingTest, RequestItemsMustBelongToTheirEmployeeAndStillBeDue) {
  // Written straight into the tables so that the request is approved and reimbursed through
  // payroll, yet has no fulfilment.
  exec(
      "INSERT INTO requests(id,kind,requester_id,status,data_json,created_at) VALUES"
      "('r-1','expense','device-owner','approved','{}','2026-03-01T00:00:00Z')");
  exec(
      "INSERT INTO request_reimbursements(request_id,employee_id,enabled,note) VALUES"
      "('r-1','e-baraka',1,'Taxi')");
  const std::string id = create_run();
  const Json run = ok("payrollRun", {id});
  // The "claim-" prefix ties the item to request "r-1". It is ordinary, untaxed and not
  // pensionable, as a claim item has to be.
  const Json claim = payroll_item_to_json(
      test_support::one_of(test_support::pay_item("claim-r-1", PayItemKind::Earning,
                                                  PayItemTreatment::Ordinary, false, false),
                           5'000));
  // Starts from the input read when the run was made, so each call replaces what an earlier one
  // put on the line, and zero copies clears it.
  const auto with_claim = [&](std::string_view employee, int copies) {
    Json input = line_of(run, employee)["input"];
    for (int i = 0; i < copies; ++i) input["items"].push_back(claim);
    ok("updatePayrollLine", {line_of(run, employee)["id"], input});
  };
  with_claim("e-amina", 1);
  EXPECT_EQ(refusal("approvePayrollRun", {id, nullptr}),
            "INVALID_INPUT: A request pay item belongs on its employee's payroll line once")
      << "on another employee's line";
  with_claim("e-amina", 0);
  // The claim is now on its own employee's line and passes the first check, so the refusal comes
  // from the next one, which looks for a live fulfilment.
  with_claim("e-baraka", 1);
  EXPECT_EQ(refusal("approvePayrollRun", {id, nullptr}),
            "INVALID_INPUT: This claim is no longer payable")
      << "the claim was never fulfilled";
  EXPECT_EQ(rows_text("SELECT COUNT(*) AS a FROM entries WHERE source='payroll'"), "0");
}

TEST_F(RecordingTest, UnderAPolicyTheLastApprovalRecordsTheRun) {
  set_module("approvals", true);
  // A minimum of 0 makes the policy apply whatever the run's gross is.
  ok("saveApprovalPolicy", {Json{{"docKind", "payroll_run"},
                                 {"minAmount", 0},
                                 {"steps", {{{"kind", "role"}, {"id", "Owner"}}}}}});
  const std::string id = create_run();
  EXPECT_EQ(refusal("approvePayrollRun", {id, nullptr}),
            "APPROVAL_REQUIRED: Submit this document for approval first.");
  ok("submitPayrollRun", {id, "Wanjiru"});
  // Submitted but not yet decided, the run is refused with the same text as before it was
  // submitted.
  EXPECT_EQ(refusal("approvePayrollRun", {id, nullptr}),
            "APPROVAL_REQUIRED: Submit this document for approval first.");
  // The decision records the run by itself; nothing calls approvePayrollRun afterwards.
  EXPECT_EQ(ok("decideApproval", {"payroll_run", id, true, nullptr})["status"], "approved");
  const Json run = ok("payrollRun", {id});
  EXPECT_EQ(run["status"], "approved");
  EXPECT_FALSE(run["entryId"].is_null());
  // The approver is whoever made the last decision, not Wanjiru, who submitted the run.
  EXPECT_EQ(rows_text("SELECT approved_by AS a FROM payroll_runs WHERE id=?", {id}), "Owner");
}

TEST_F(RecordingTest, AReversalLeavesTheBooksAsBeforeAndOpensAFreshCopy) {
  const std::string id = create_run();
  EXPECT_EQ(refusal("reversePayrollRun", {id, "2026-04-05"}),
            "INVALID_INPUT: Record the run before reversing it");
  const Json recorded = record(id);
  // Locked after the recording, so the reversal has to be dated later and the copy cannot post on
  // the period end.
  ok("setLockDate", {"2026-03-31"});
  EXPECT_EQ(refusal("reversePayrollRun", {id, "2026-03-31"}).substr(0, 14), "PERIOD_LOCKED:");
  EXPECT_EQ(refusal("reversePayrollRun", {id, "31/03/2026"}),
            std::string("INVALID_INPUT: ") + std::string(core::kCheckFields));
  const Json copy = ok("reversePayrollRun", {id, "2026-04-05"});
  // The entry and its reversal cancel on each account, so none is left with a sum other than zero.
  EXPECT_EQ(rows_text("SELECT COUNT(*) AS a FROM (SELECT account_id FROM entry_lines GROUP BY "
                      "account_id HAVING SUM(amount)<>0)"),
            "0")
      << "every account is back where it was";
  EXPECT_EQ(copy["status"], "draft");
  EXPECT_EQ(copy["copiedFrom"], id);
  EXPECT_EQ(copy["payDate"], "2026-04-05");
  // The period end is locked and the new pay date is not, so the posting date moves as it does for
  // any draft.
  EXPECT_EQ(copy["postingDate"], "2026-04-05") << "the copy posts on its pay date";
  ASSERT_EQ(copy["lines"].size(), recorded["lines"].size());
  for (std::size_t i = 0; i < copy["lines"].size(); ++i) {
    const Json& fresh = copy["lines"][i];
    const Json& old = recorded["lines"][i];
    // The copy has new lines for the same people with the same input, so the recorded run's lines
    // remain its own.
    EXPECT_NE(fresh["id"], old["id"]);
    EXPECT_EQ(fresh["employee"]["id"], old["employee"]["id"]);
    EXPECT_EQ(fresh["input"], old["input"]);
  }
  const Json reversed = ok("payrollRun", {id});
  // A reversed run that posted an entry keeps its approved status and names the reversal entry,
  // which is what refuses a second reversal.
  EXPECT_EQ(reversed["status"], "approved");
  EXPECT_FALSE(reversed["reversalEntryId"].is_null());
  EXPECT_EQ(refusal("reversePayrollRun", {id, "2026-04-06"}),
            "INVALID_INPUT: This run was already reversed");
  EXPECT_EQ(rows_text("SELECT COUNT(*) AS a FROM payroll_runs WHERE copied_from=?", {id}), "1");
  EXPECT_EQ(ok("rewardsActivity", {})["payrollDryRuns"], 2) << "the reversed run and its copy";
  // The copy records like any draft.
  const Json again = record(copy["id"].get<std::string>());
  EXPECT_EQ(again["status"], "approved");
  EXPECT_EQ(again["postingDate"], "2026-04-05");
}

// Daudi, a director on no salary paid weekly, has the first week of March
// recorded: every account nets to nil, so the run is recorded with no entry.
// It is history as a run that posted is, by whatever SQL reaches the book:
// only its status moves on (paid, then discarded as its reversal leaves it),
// and a line may be marked removed, which a recorded run's reader passes over.
TEST_F(RecordingTest, ARecordedRunOfNilRefusesEveryChangeButItsStatus) {
  // A salary of zero gives no pay to post, and the weekly frequency lets the run cover a week in
  // place of the month.
  EmployeeInput daudi = test_support::pay_record("Daudi", 0);
  daudi.frequency = PayFrequency::Weekly;
  store_employee("e-daudi", daudi);
  const std::string id = create_run(Json{{"period", "2026-03"},
                                         {"frequency", "weekly"},
                                         {"periodStart", "2026-03-02"},
                                         {"periodEnd", "2026-03-08"},
                                         {"payDate", "2026-03-06"},
                                         {"kind", "regular"}});
  record(id);
  // With nothing to pay, recording takes the run on from approved to paid, and its entry id stays
  // null.
  ASSERT_EQ(rows_text("SELECT status||' '||(entry_id IS NULL) FROM payroll_runs WHERE id=?", {id}),
            "paid 1")
      << "a run of nil";
  const std::string kept = "Reverse the payroll run to change it";
  const std::string permanent = "Payroll history is permanent";
  // Run once on the recorded run and again after its reversal, as the same changes must be refused
  // in both states. The state appears in the trace of a failure.
  const auto refuses_changes = [&](std::string_view state) {
    const std::string run = " payroll_runs WHERE id='" + id + "'";
    const std::string lines = " payroll_lines WHERE run_id='" + id + "'";
    const auto run_set = [&](std::string_view change) {
      return "UPDATE payroll_runs SET " + std::string(change) + " WHERE id='" + id + "'";
    };
    const auto lines_set = [&](std::string_view change) {
      return "UPDATE payroll_lines SET " + std::string(change) + " WHERE run_id='" + id + "'";
    };
    const struct {
      std::string sql;
      std::string message;  // empty: the change is made
    } cases[] = {
        {run_set("period='2026-04'"), kept},
        {run_set("period_start='2026-03-01'"), kept},
        {run_set("totals_json='{}'"), kept},
        {run_set("pay_date='2026-03-07'"), kept},
        {run_set("approved_at=NULL"), kept},
        {run_set("status='draft'"), kept},  // its status moves on, never back
        {"DELETE FROM" + run, permanent},
        {lines_set("data_json='{}'"), kept},
        {lines_set("employee_id='e-amina'"), kept},
        {"DELETE FROM" + lines, kept},
        {lines_set("removed_at='2026-03-09'"), ""},  // a recorded run's reader passes it over
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(state) + ": " + c.sql);
      // The engine's error is expected to carry the general code RECORD_KEPT, whichever trigger
      // refused the change.
      const auto done = sql_execute(db(), c.sql);
      if (c.message.empty()) {
        EXPECT_TRUE(done) << done.error().code;
        continue;
      }
      ASSERT_FALSE(done);
      EXPECT_EQ(done.error().code, "RECORD_KEPT");
      // The engine never passes SQLite's text on; the trigger's own words are these.
      EXPECT_NE(sqlite3_exec(db().handle(), c.sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
      EXPECT_EQ(std::string(sqlite3_errmsg(db().handle())), c.message);
    }
  };
  // The run's period and totals with the line's data, taken before the attempts and compared after
  // the reversal. removed_at is left out because that change is allowed.
  const std::string before = rows_text(
      "SELECT r.period||r.period_start||r.totals_json||l.data_json FROM payroll_runs r JOIN "
      "payroll_lines l ON l.run_id=r.id WHERE r.id=?",
      {id});
  refuses_changes("recorded");
  // The status may go from paid to approved and back again, as neither of these takes a recorded
  // run back to draft.
  exec("UPDATE payroll_runs SET status='approved' WHERE id='" + id + "'");
  exec("UPDATE payroll_runs SET status='paid' WHERE id='" + id + "'");

  // Reversed, it stands no more and is still history; its copy is a draft.
  const Json copy = ok("reversePayrollRun", {id, "2026-03-09"});
  // With no entry to reverse, a run of nil is marked discarded, where a run that posted stays
  // approved.
  EXPECT_EQ(rows_text("SELECT status FROM payroll_runs WHERE id=?", {id}), "discarded");
  refuses_changes("reversed");
  EXPECT_EQ(rows_text("SELECT r.period||r.period_start||r.totals_json||l.data_json FROM "
                      "payroll_runs r JOIN payroll_lines l ON l.run_id=r.id WHERE r.id=?",
                      {id}),
            before);
  const std::string copy_id = copy["id"].get<std::string>();
  // The same kinds of change that were refused above go through on the copy, since it is still a
  // draft.
  exec("UPDATE payroll_runs SET pay_date='2026-03-10' WHERE id='" + copy_id + "'");
  exec("UPDATE payroll_lines SET data_json=data_json WHERE run_id='" + copy_id + "'");
  EXPECT_EQ(record(copy_id)["status"], "paid") << "the copy records as any draft";
}

}  // namespace
}  // namespace tavoro::db
