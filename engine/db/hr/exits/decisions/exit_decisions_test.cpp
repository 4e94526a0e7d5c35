// Exits after their editing, on a Kenyan book whose today is 20 February
// 2025: Wanjiru (hired in January) resigns with 14 February as her last day. Her exit is
// submitted with its dues frozen, approved by the owner into its event and
// offboarding work, settled by its final pay run, and reopened when that run
// is reversed or discarded or when the claim that settled it is lost.
#include "db/hr/exits/decisions/exit_decisions.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "core/amount_text.hpp"
#include "core/stable_id.hpp"
#include "db/approvals/approvals.hpp"
#include "db/approvals/testing/approval_fixture.hpp"
#include "db/base/sync/claims.hpp"
#include "db/base/sync/sync_key.hpp"
#include "db/base/write_transaction.hpp"
#include "db/hr/approval_descriptions/hr_approval_descriptions.hpp"
#include "db/hr/exits/dues/final_dues.hpp"
#include "db/hr/exits/dues/testing/dues_fixture.hpp"
#include "db/hr/exits/exits.hpp"
#include "db/hr/exits/testing/exit_fixture.hpp"
#include "db/payroll/exits/final_pay.hpp"
#include "db/payroll/testing/pdf_text.hpp"
#include "db/sync/testing/sync_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;

class ExitDecisionsTest : public test_support::ApprovalTest<test_support::DuesTest> {
 public:
  void SetUp() override {
    ApprovalTest::SetUp();
    host->now = "2025-02-20T09:00:00.000Z";
    for (const std::string_view id : {"hr", "leave", "payroll", "final_dues"}) {
      set_module(id, true);
    }
    add_type(test_support::TypeRow{.id = "annual", .accrual = "monthly", .pack_key = "ke.annual"});
    EmployeeInput wanjiru = test_support::pay_record("Wanjiru", basic_pay, "2025-01-01");
    wanjiru.frequency = pay_frequency;
    put("e-1", wanjiru);
    start_exit("x-1", "resignation");
  }

  // Wanjiru's pay, for a test that sets up again at another frequency.
  PayFrequency pay_frequency = PayFrequency::Monthly;
  core::Amount basic_pay = 52'000'00;

  // A draft as startExit stores it, started by Achieng ("m-5").
  void start_exit(std::string_view id, std::string_view reason, std::string_view employee = "e-1") {
    const std::string procedure =
        procedure_snapshot_text(ProcedureRecord{.reason_given = true}, {}, {});
    ASSERT_TRUE(sql_execute(
        db(),
        "INSERT INTO exits(id,employee_id,reason,notice_given_on,last_day,notice_days,notice_mode,"
        "procedure_json,clearance_json,status,created_by,created_at,updated_at) "
        "VALUES(?,?,?,'2025-02-07','2025-02-14',28,'worked',?,'[]','draft','m-5',?,?)",
        {std::string(id), std::string(employee), std::string(reason), procedure,
         std::string(test_support::kFixedNow), std::string(test_support::kFixedNow)}));
  }

  Json submit(std::string_view id, std::string_view note = "Handover agreed") {
    return ok("submitExit", {Json{{"id", id}, {"note", note}}});
  }

  core::Result<Json> approve(std::string_view id) {
    return decide(test_support::approver("m-1", "Owner", {"approvals.approve", "hr.view"}), "exit",
                  id, true);
  }

  Json settle(std::string_view id) {
    return ok("settleExit", {Json{{"id", id}, {"note", "Final pay as agreed"}}});
  }

  std::string column(std::string_view sql) { return rows_text(sql, {std::string("x-1")}); }

  // "<kind> <data>" of each action, oldest first.
  std::string actions() {
    return column(
        "SELECT group_concat(kind||' '||data_json,'; ') FROM (SELECT kind,data_json FROM "
        "exit_actions WHERE exit_id=? ORDER BY created_at,rowid)");
  }

  // The exit's leave rows as "<kind> <days>", and their sum.
  std::string leave_rows() {
    return column(
        "SELECT group_concat(kind||' '||days_milli,', ')||' = '||sum(days_milli) FROM (SELECT "
        "kind,days_milli FROM leave_ledger WHERE source_id=? ORDER BY created_at,rowid)");
  }

  std::string status() {
    return column("SELECT status||' '||ifnull(payroll_run_id,'-') FROM exits WHERE id=?");
  }

  // The final pay's salary line (a claw-back counting against it) in every run
  // still standing, and with `with_basic` her basic there too.
  core::Amount salary_paid(bool with_basic = true) {
    core::Amount paid = 0;
    const std::string text = rows_text(
        "SELECT group_concat(l.data_json,char(10)) FROM payroll_lines l JOIN payroll_runs r ON "
        "r.id=l.run_id WHERE l.employee_id='e-1' AND l.removed_at IS NULL AND "
        "r.status<>'discarded'");
    std::size_t from = 0;
    while (from < text.size()) {
      const std::size_t to = std::min(text.find('\n', from), text.size());
      const Json line = core::parse_json(text.substr(from, to - from));
      if (with_basic) paid += line["basicAmount"].get<core::Amount>();
      for (std::size_t i = 0; i < line["input"]["items"].size(); ++i) {
        const Json& item = line["input"]["items"][i];
        if (item["definition"]["id"] != "exit:x-1:salary") continue;
        const core::Amount amount = line["itemAmounts"][i].get<core::Amount>();
        paid += item["definition"]["kind"] == "deduction" ? -amount : amount;
      }
      from = to + 1;
    }
    return paid;
  }

  std::string claw_backs() {
    return rows_text(
        "SELECT count(*) FROM payroll_lines WHERE employee_id='e-1' AND "
        "instr(data_json,'Salary already paid above')>0");
  }
};

TEST_F(ExitDecisionsTest, AnApprovedExitIsSettledByItsFinalPayAndReopenedWhenThatPayIsUndone) {
  as_hr({"hr.view", "hr.edit", "payroll.view"});
  const Json submitted = submit("x-1");
  ctx->session_actor.reset();
  EXPECT_EQ(submitted["status"], "submitted") << "the owner's policy holds it for a decision";
  EXPECT_EQ(column("SELECT created_by||' '||submitted_by||' '||(dues_json<>'{}') FROM exits "
                   "WHERE id=?"),
            "m-5 m-9 1")
      << "who started the exit is kept beside who submitted it, with the dues frozen";
  EXPECT_EQ(rows_text("SELECT id||' '||steps FROM approval_policies WHERE doc_kind='exit'"),
            R"(hr:exit:owner [{"kind":"role","id":"Owner"}])");

  ASSERT_EQ(code_of(approve("x-1")), "answered");
  EXPECT_EQ(status(), "approved -");
  const auto tasks = [&] {
    return column(
        "SELECT group_concat(title||' '||due_on||' '||json_extract(assignee_json,'$.id'),'; ') "
        "FROM (SELECT * FROM hr_tasks WHERE source='exit' AND source_id=? ORDER BY rowid)");
  };
  const std::string made = tasks();
  EXPECT_EQ(made.substr(0, made.find("; Unlink")).substr(0, 46),
            "Issue the certificate of service 2025-02-14 HR");
  EXPECT_NE(made.find("Change the leaver's team access to Employee (payslips and P9 stay open) "
                      "2025-02-15 Owner"),
            std::string::npos);
  EXPECT_NE(made.find("Unlink the leaver and suspend cloud membership after P9 access ends "
                      "2026-03-01 HR"),
            std::string::npos);
  const std::string counts =
      "SELECT (SELECT count(*) FROM employee_events WHERE kind='exit')||' '||(SELECT count(*) "
      "FROM hr_tasks WHERE source_id=?)||' '||(SELECT count(*) FROM exit_actions WHERE "
      "kind='approved')";
  const std::string once = column(counts);
  EXPECT_EQ(once.substr(0, 2), "1 ");
  // The same approval delivered again makes nothing twice.
  ASSERT_TRUE(write_transaction(books(), [](BooksContext& b) -> core::Status {
    TAVORO_TRY(claim_documents(b, {"exit:x-1"}, "approval.decide", Json::object()));
    const ApprovalHook hook = TAVORO_TRY(find_approval_handler("exit"));
    return hook.apply(b, "x-1", ApprovalStatus::Approved);
  }));
  EXPECT_EQ(column(counts), once);

  const Json prepared = settle("x-1");
  ASSERT_TRUE(prepared.is_object());
  const std::string run = prepared["payrollRunId"];
  EXPECT_TRUE(prepared["supplementary"].get<bool>()) << "no draft of March held her";
  EXPECT_TRUE(prepared["files"].is_null());
  EXPECT_EQ(prepared["exit"]["payrollRunId"], run);
  EXPECT_EQ(rows_text("SELECT json_extract(data_json,'$.input.basicPay')||' '||(SELECT "
                      "group_concat(json_extract(value,'$.definition.id'),',') FROM "
                      "json_each(data_json,'$.input.items')) FROM payroll_lines WHERE run_id=?",
                      {run}),
            "0 exit:x-1:salary,exit:x-1:leave_pay")
      << "the salary is paid through the dues' own lines, and those of nothing due are left "
         "out";
  EXPECT_EQ(settle("x-1")["payrollRunId"], run) << "settling again changes nothing";
  EXPECT_EQ(column("SELECT count(*) FROM exit_actions WHERE exit_id=? AND kind='payroll'"), "1");

  ok("approvePayrollRun", {Json(run), nullptr});
  EXPECT_EQ(status(), "settled " + run);
  const std::string settled_leave = leave_rows();
  EXPECT_EQ(settled_leave.substr(0, 15), "exit_settlement")
      << "her leave balance is paid out to zero";
  EXPECT_EQ(settle("x-1")["files"]["payslip"]["name"], "final-payslip-" + run + ".pdf");

  const Json copy = ok("reversePayrollRun", {Json(run), Json("2025-03-05")});
  ASSERT_TRUE(copy.is_object());
  const std::string copy_id = copy["id"];
  EXPECT_EQ(status(), "approved " + copy_id) << "reopened and carried by the correction";
  EXPECT_EQ(leave_rows().substr(leave_rows().size() - 4), " = 0")
      << "the settlement is reversed: " << leave_rows();
  EXPECT_NE(actions().find(R"(reopened {"reason":"Payroll reversed"})"), std::string::npos);

  ok("discardPayrollRun", {Json(copy_id), Json("Redo the final pay")});
  EXPECT_EQ(status(), "approved -");
  EXPECT_NE(actions().find(R"(reopened {"reason":"Prepared payroll discarded"})"),
            std::string::npos);
  EXPECT_EQ(settle("x-1")["exit"]["status"], "approved") << "and may be prepared again";
}

TEST_F(ExitDecisionsTest, SubmissionFreezesOnceAndKeepsTheBooksOwnPolicies) {
  ok("submitExit", {Json{{"id", "x-1"}, {"note", "Handover agreed"}}});
  const std::string frozen = column("SELECT updated_at||dues_json FROM exits WHERE id=?");
  EXPECT_EQ(submit("x-1", "Again")["status"], "submitted");
  EXPECT_EQ(column("SELECT updated_at||dues_json FROM exits WHERE id=?"), frozen)
      << "a second submission writes nothing";
  exec("UPDATE approval_policies SET active=0 WHERE id='hr:exit:owner'");
  exec("UPDATE exits SET status='cancelled' WHERE id='x-1'");
  EXPECT_EQ(refusal("submitExit", {Json{{"id", "x-1"}, {"note", ""}}}),
            "INVALID_INPUT: Start a new exit after cancelling this one");
  start_exit("x-2", "resignation");
  submit("x-2");
  EXPECT_EQ(rows_text("SELECT group_concat(id||' '||active) FROM approval_policies WHERE "
                      "doc_kind='exit'"),
            "hr:exit:owner 0")
      << "a switched-off policy is left off and not made again";
  EXPECT_EQ(rows_text("SELECT status FROM exits WHERE id='x-2'"), "approved")
      << "no active policy: approved at once";
}

TEST_F(ExitDecisionsTest, RejectingPutsTheExitBackToDraftWithNothingRecorded) {
  submit("x-1");
  ASSERT_EQ(code_of(decide(test_support::approver("m-1", "Owner", {"approvals.approve"}), "exit",
                           "x-1", false, Json("Talk to her first"))),
            "answered");
  EXPECT_EQ(status(), "draft -");
  EXPECT_EQ(column("SELECT count(*) FROM hr_tasks WHERE source_id=?"), "0");
  EXPECT_EQ(rows_text("SELECT count(*) FROM employee_events WHERE kind='exit'"), "0");
}

TEST_F(ExitDecisionsTest, AFinalPayLineChangedAfterItWasPreparedIsNotRecorded) {
  submit("x-1");
  ASSERT_EQ(code_of(approve("x-1")), "answered");
  const Json prepared = settle("x-1");
  ASSERT_TRUE(prepared.is_object());
  const std::string run = prepared["payrollRunId"];
  exec("UPDATE payroll_lines SET data_json=json_set(data_json,'$.input.items[0].rate',1)");
  EXPECT_EQ(
      refusal("approvePayrollRun", {Json(run), nullptr}),
      "INVALID_INPUT: Final dues are frozen. Reverse or cancel the exit to change its amounts");
  EXPECT_EQ(status(), "approved " + run);
}

// Each approved exit gets the tasks of its reason: the death of an employee
// ends the login at once and helps the estate; a work permit adds immigration.
TEST_F(ExitDecisionsTest, AnApprovedExitsTasksFollowItsReasonAndTheLeaversPermit) {
  set_module("final_dues", false);
  EmployeeInput permitted = test_support::pay_record("Otieno", 52'000'00, "2025-01-01");
  permitted.work_permit =
      WorkPermit{.number = "WP-1", .permit_class = "G", .expires_on = "2026-01-01"};
  put("e-2", permitted);
  struct Case {
    const char* exit;
    const char* employee;
    const char* reason;
    std::string tasks;
  };
  const std::vector<Case> cases = {
      {"x-2", "e-2", "resignation",
       "certificate 2025-02-14 HR; login_read_only 2025-02-15 Owner; immigration 2025-03-01 HR; "
       "suspend_login 2026-03-01 HR"},
      {"x-3", "e-1", "death",
       "certificate 2025-02-14 HR; end_login 2025-02-14 Owner; nssf_survivors 2025-02-14 HR; "
       "wiba_claim 2025-02-14 HR"},
  };
  for (const Case& each : cases) {
    start_exit(each.exit, each.reason, each.employee);
    submit(each.exit);
    ASSERT_EQ(code_of(approve(each.exit)), "answered") << each.reason;
    std::string tasks;
    for (const std::string_view key :
         {"certificate", "login_read_only", "immigration", "suspend_login", "end_login",
          "nssf_survivors", "wiba_claim"}) {
      const std::string row = rows_text(
          "SELECT due_on||' '||json_extract(assignee_json,'$.id') FROM hr_tasks WHERE id=?",
          {core::stable_id("exit-task|" + std::string(each.exit) + "|" + std::string(key))});
      if (!row.empty()) tasks += (tasks.empty() ? "" : "; ") + std::string(key) + " " + row;
    }
    EXPECT_EQ(tasks, each.tasks) << each.reason;
  }
}

core::Result<ApprovalDocument> describe_nothing(BooksContext&, std::string_view) {
  return std::unexpected(core::invalid_input("Stand-in"));
}

TEST_F(ExitDecisionsTest, ARegisteredKindTakesItsLaterHook) {
  register_approval_hook("exit", ApprovalHook{describe_nothing, nullptr});
  const auto replaced = find_approval_handler("exit");
  register_exit_approval_hook();
  ASSERT_TRUE(replaced);
  EXPECT_EQ(replaced->describe, &describe_nothing);
  EXPECT_NE(find_approval_handler("exit")->describe, &describe_nothing);
}

// Her final pay went into a one-off run because no draft of February held her:
// that run pays her to the last day, so the month's regular run made after it
// leaves her out, while the run is a draft and once it is posted.
TEST_F(ExitDecisionsTest, ARegularRunMadeAfterAOneOffFinalPayLeavesTheLeaverOut) {
  put("e-2", test_support::pay_record("Otieno", 30'000'00, "2025-01-01"));
  submit("x-1");
  ASSERT_EQ(code_of(approve("x-1")), "answered");
  const Json prepared = settle("x-1");
  ASSERT_TRUE(prepared["supplementary"].get<bool>());
  const std::string one_off = prepared["payrollRunId"];
  const auto regular = [&] {
    return ok("createPayrollRun", {Json{{"period", "2025-02"},
                                        {"frequency", "monthly"},
                                        {"payDate", "2025-02-28"},
                                        {"kind", "regular"}}});
  };
  const auto paid = [](const Json& run) {
    std::string ids;
    for (const Json& line : run["lines"]) ids += line["employee"]["id"].get<std::string>() + " ";
    return ids;
  };
  const Json drafted = regular();
  EXPECT_EQ(paid(drafted), "e-2 ") << "her final pay is still a draft";
  EXPECT_EQ(refusal("addPayrollEmployees", {drafted["id"], {"e-1"}}),
            "INVALID_INPUT: This leaver's final pay for the month is in another run");
  ok("discardPayrollRun", {drafted["id"], Json("Made too early")});

  ok("approvePayrollRun", {Json(one_off), nullptr});
  ASSERT_EQ(status(), "settled " + one_off);
  const Json after = regular();
  EXPECT_EQ(paid(after), "e-2 ") << "her final pay is posted";
  EXPECT_EQ(refusal("createPayrollRun", {Json{{"period", "2025-02"},
                                              {"frequency", "monthly"},
                                              {"payDate", "2025-02-28"},
                                              {"kind", "regular"},
                                              {"employeeIds", {"e-1", "e-2"}}}}),
            "INVALID_INPUT: This leaver's final pay for the month is in another run");
}

// A final pay in the month's run beside a colleague's ordinary pay: the run's
// payslips, as payroll prints them, carry the paper's own lines, and the
// leaver's are those of the final payslip the exit hands out: the dues' salary
// and leave pay, no basic pay of nothing, and the advance recovered among the
// deductions, not above the gross as if it were pay.
TEST_F(ExitDecisionsTest, AFinalPayslipPrintsTheSameLinesWhereverItIsPrinted) {
  put("e-2", test_support::pay_record("Otieno", 30'000'00, "2025-01-01"));
  salary_advance("e-1", 10'000'00, "2025-02-03");
  const Json drafted = ok("createPayrollRun", {Json{{"period", "2025-02"},
                                                    {"frequency", "monthly"},
                                                    {"payDate", "2025-02-28"},
                                                    {"kind", "regular"}}});
  submit("x-1");
  ASSERT_EQ(code_of(approve("x-1")), "answered");
  ok("refreshPayrollHr", {drafted["id"]});
  const Json prepared = settle("x-1");
  ASSERT_EQ(prepared["payrollRunId"], drafted["id"]) << "the month's draft holds her final pay";
  const std::string run = prepared["payrollRunId"];
  ok("approvePayrollRun", {Json(run), nullptr});

  std::map<std::string, std::vector<std::string>> printed;
  const Json page = ok("payrollRunPayslips", {Json(run), Json{{"limit", 500}}});
  for (const Json& slip : page["payslips"]) {
    printed[slip["line"]["employee"]["id"].get<std::string>()] = slip["printed"];
  }
  EXPECT_EQ(ok("payrollPayslip", {Json(run), Json("e-1")})["printed"], printed["e-1"]);
  const auto at = [](const std::vector<std::string>& lines, std::string_view start) {
    const auto found = std::ranges::find_if(
        lines, [&](const std::string& line) { return line.starts_with(start); });
    return found == lines.end() ? -1 : static_cast<int>(found - lines.begin());
  };
  const std::vector<std::string>& leaver = printed["e-1"];
  const std::string said = Json(leaver).dump();
  EXPECT_EQ(at(leaver, "Basic pay"), -1) << said;
  EXPECT_EQ(said.find(": KSh 0.00"), std::string::npos) << said;
  int before = -1;
  for (std::string_view start :
       {"Final pay: salary: KSh ", "Final pay: leave pay: KSh ", "Gross pay: ", "PAYE: ",
        "Housing levy: ", "Recovery: Salary advance", "Total deductions: ", "Net pay: "}) {
    const int found = at(leaver, start);
    EXPECT_LT(before, found) << start << " after the line before it in " << said;
    before = found;
  }
  EXPECT_EQ(at(printed["e-2"], "Basic pay: KSh 30,000.00"), at(printed["e-2"], "Gross pay: ") - 1)
      << Json(printed["e-2"]).dump();

  const auto files = exit_final_pay_files(books(), "x-1");
  ASSERT_TRUE(files) << files.error().message;
  const std::string paper = test_support::pdf_text(files->payslip.bytes, "final-payslip-lines");
  std::size_t from = 0;
  for (const std::string& line : leaver) {
    if (line.empty()) continue;
    const std::size_t found = paper.find(line, from);
    ASSERT_NE(found, std::string::npos) << line << " in order in\n" << paper;
    from = found + line.size();
  }
}

// One live exit per employment spell: once the first is submitted a second
// is refused at every later stage of it, and may start once it is cancelled.
TEST_F(ExitDecisionsTest, ASecondExitIsRefusedWhileTheFirstIsUnderWay) {
  Json input = test_support::exit_input("resignation", "2025-02-18");
  input["noticeGivenOn"] = "2025-02-07";
  input["procedure"]["reasonGiven"] = true;
  const std::string refused =
      "INVALID_INPUT: This employee already has an exit under way. Cancel it first";
  const std::string second = ok("startExit", {input})["id"];
  submit("x-1");
  EXPECT_EQ(refusal("submitExit", {Json{{"id", second}, {"note", "Again"}}}), refused)
      << "a draft beside it may not follow it";
  ok("cancelExit", {Json{{"id", second}, {"note", "Started twice"}}});
  EXPECT_EQ(refusal("startExit", {input}), refused) << "submitted";
  ASSERT_EQ(code_of(approve("x-1")), "answered");
  EXPECT_EQ(refusal("startExit", {input}), refused) << "approved";
  const std::string run = settle("x-1")["payrollRunId"];
  EXPECT_EQ(refusal("startExit", {input}), refused) << "final pay prepared";
  ok("approvePayrollRun", {Json(run), nullptr});
  ASSERT_EQ(status(), "settled " + run);
  EXPECT_EQ(refusal("startExit", {input}), refused) << "settled";
  EXPECT_EQ(rows_text("SELECT group_concat(status) FROM exits"), "settled,cancelled");

  put("e-3", test_support::pay_record("Otieno", 30'000'00, "2025-01-01"));
  start_exit("x-3", "resignation", "e-3");
  submit("x-3");
  input["employeeId"] = "e-3";
  EXPECT_EQ(refusal("startExit", {input}), refused);
  ok("cancelExit", {Json{{"id", "x-3"}, {"note", "Stays on"}}});
  EXPECT_EQ(ok("startExit", {input})["status"], "draft") << "a cancelled exit aside";
}

// Once the exit is submitted its dues are frozen, the leave they pay among
// them: days paid out on or before the last day after that would be paid
// twice, whether the exit is still waiting for its approval or approved, and
// after the last day no spell of service stands to take them.
TEST_F(ExitDecisionsTest, LeaveIsNotPaidOutOnceTheExitsDuesAreFrozenAtSubmission) {
  const auto encash = [&](std::string_view day) {
    return refusal("encashLeave", {Json{{"employeeId", "e-1"},
                                        {"typeId", "annual"},
                                        {"daysMilli", 1'000},
                                        {"effectiveDate", day},
                                        {"leaveYear", ""},
                                        {"note", "Paid out"}}});
  };
  EXPECT_EQ(encash("2025-02-10"), "answered") << "a draft's dues are worked out again";
  submit("x-1");
  const auto refused_while = [&](std::string_view state) {
    ASSERT_EQ(rows_text("SELECT status FROM exits WHERE id='x-1'"), state);
    for (const std::string_view day : {"2025-02-10", "2025-02-14"}) {
      EXPECT_EQ(encash(day),
                "INVALID_INPUT: Final dues are frozen. Reverse or cancel the exit to change its "
                "amounts")
          << state << " " << day;
    }
  };
  refused_while("submitted");
  ASSERT_EQ(code_of(approve("x-1")), "answered");
  refused_while("approved");
  EXPECT_EQ(encash("2025-02-15"), "INVALID_INPUT: The employee is not employed on that date");
  EXPECT_EQ(rows_text("SELECT count(*) FROM leave_ledger WHERE kind='encashment'"), "1")
      << "nothing written by a refusal";
}

// HR leaves the calendar's last year free, since approving an exit works out
// the day after the last day and the P9 season of the year after. A draft
// stored before that rule still reads, and is refused at submission rather
// than left to fail at its approval; one on the last day HR takes goes all the
// way to its final pay.
TEST_F(ExitDecisionsTest, AnExitOnTheLastDayHrTakesIsSubmittedApprovedAndSettled) {
  exec("UPDATE exits SET notice_given_on='9999-12-01',last_day='9999-12-31' WHERE id='x-1'");
  EXPECT_EQ(ok("getExit", {Json("x-1")})["input"]["lastDay"], "9999-12-31");
  EXPECT_EQ(refusal("submitExit", {Json{{"id", "x-1"}, {"note", "Handover agreed"}}}),
            "INVALID_INPUT: Choose a date on or before 9998-12-31");
  EXPECT_EQ(status(), "draft -");
  ok("cancelExit", {Json{{"id", "x-1"}, {"note", "Dated past the calendar"}}});

  Json input = test_support::exit_input("resignation", "9998-12-31");
  input["employeeId"] = "e-1";
  input["noticeGivenOn"] = "9998-12-01";
  input["procedure"]["reasonGiven"] = true;
  const std::string id = ok("startExit", {input})["id"];
  EXPECT_EQ(submit(id)["status"], "submitted");
  ASSERT_EQ(code_of(approve(id)), "answered");
  EXPECT_EQ(rows_text("SELECT status FROM exits WHERE id=?", {id}), "approved");
  const std::string tasks = rows_text(
      "SELECT group_concat(due_on,' ') FROM (SELECT due_on FROM hr_tasks WHERE "
      "source='exit' AND source_id=? ORDER BY due_on)",
      {id});
  EXPECT_TRUE(tasks.ends_with("9999-01-01 9999-03-01"))
      << "the day after the last day and the P9 season still fit: " << tasks;
  const std::string run = settle(id)["payrollRunId"];
  ok("approvePayrollRun", {Json(run), nullptr});
  EXPECT_EQ(rows_text("SELECT status||' '||payroll_run_id FROM exits WHERE id=?", {id}),
            "settled " + run)
      << "and her final pay of December 9998 settles it";
}

// A raise back-dated into her final month after the dues were frozen: the
// exit says so to whoever may see pay while it waits for approval, and the
// frozen dues stand until someone rejects and submits again.
TEST_F(ExitDecisionsTest, ASubmittedExitShowsDuesThatChangedSinceTheyWereFrozen) {
  const auto drift = [&](const Json& exit) {
    std::string texts;
    for (const Json& warning : exit["warnings"]) {
      if (warning["code"] == kDuesChangedCode) texts += warning["text"].get<std::string>();
    }
    return texts;
  };
  submit("x-1");
  const Json frozen = ok("getExit", {Json("x-1")});
  EXPECT_EQ(drift(frozen), "");
  ok("recordPayChange", {Json{{"employeeId", "e-1"},
                              {"effectiveDate", "2025-02-01"},
                              {"basicPay", 60'000'00},
                              {"recurringItems", Json::array()},
                              {"note", "Raise agreed in January"}}});
  const Json now = ok("getExit", {Json("x-1")});
  EXPECT_EQ(now["dues"], frozen["dues"]) << "the frozen dues stand";
  const std::string said = drift(now);
  EXPECT_NE(
      said.find("not the " + core::format_amount_text(frozen["dues"]["gross"].get<core::Amount>()) +
                " frozen at submission"),
      std::string::npos)
      << said;
  EXPECT_EQ(drift(ok("exits", {Json::object()})[0]), said);
  as_hr({"hr.view"});
  EXPECT_EQ(drift(ok("getExit", {Json("x-1")})), "") << "pay is not shown without payroll.view";
  ctx->session_actor.reset();
  ASSERT_EQ(code_of(approve("x-1")), "answered");
  const std::string approved = drift(ok("getExit", {Json("x-1")}));
  EXPECT_NE(approved.find("Settling pays the approved figures"), std::string::npos)
      << "approved and not settled, the change is still said where it is settled: " << approved;
}

// The same change made after approval, as a sync would bring it: said on the
// exit and on the approver's item, which names the leaver, until settlement.
TEST_F(ExitDecisionsTest, AnApprovedExitShowsDuesThatChangedAfterApprovalUntilSettled) {
  const auto drift = [&] {
    std::string texts;
    const Json exit = ok("getExit", {Json("x-1")});
    for (const Json& warning : exit["warnings"]) {
      if (warning["code"] == kDuesChangedCode) texts += warning["text"].get<std::string>();
    }
    return texts;
  };
  const auto item = [&] {
    const auto line = describe_hr_approval(books(), "exit", "x-1", false);
    return line ? line->value_or("none") : line.error().message;
  };
  submit("x-1");
  ASSERT_EQ(code_of(approve("x-1")), "answered");
  EXPECT_EQ(drift(), "");
  const std::string frozen = item();
  EXPECT_TRUE(frozen.starts_with("Exit: Wanjiru, last day ")) << frozen;
  EXPECT_EQ(frozen.find("dues changed"), std::string::npos) << frozen;

  ok("recordPayChange", {Json{{"employeeId", "e-1"},
                              {"effectiveDate", "2025-02-01"},
                              {"basicPay", 70'000'00},
                              {"recurringItems", Json::array()},
                              {"note", "Raise agreed in January"}}});
  EXPECT_NE(drift().find("Settling pays the approved figures"), std::string::npos) << drift();
  EXPECT_NE(item().find("; dues changed since submission: now "), std::string::npos) << item();

  const auto left = [&] {
    const Json exit = ok("getExit", {Json("x-1")});
    for (const Json& warning : exit["warnings"]) {
      if (warning["code"] == kDuesLeftApartCode) return warning["text"].get<std::string>();
    }
    return std::string();
  };
  const Exit stored = *load_exit(books(), "x-1");
  const auto now = compute_final_dues(books(), stored.input);
  ASSERT_TRUE(now) << now.error().message;
  const core::Amount apart = now->gross - stored.dues->gross;
  ASSERT_GT(apart, 0);
  // The raise moves the salary and the leave pay, each said by itself.
  const core::Amount salary =
      now->salary_to_last_day.amount - stored.dues->salary_to_last_day.amount;
  const core::Amount leave = now->leave_pay.amount - stored.dues->leave_pay.amount;
  ASSERT_GT(salary, 0);
  ASSERT_EQ(salary + leave, apart);
  const std::string pay_apart = "Salary: pay " + core::format_amount_text(salary) +
                                " apart. Leave pay: pay " + core::format_amount_text(leave) +
                                " apart.";
  EXPECT_TRUE(drift().ends_with(pay_apart + " No one has marked the new figures as seen."))
      << drift();
  EXPECT_EQ(left(), "") << "not settled yet";

  settle("x-1");
  ok("approvePayrollRun",
     {Json(rows_text("SELECT payroll_run_id FROM exits WHERE id='x-1'")), nullptr});
  EXPECT_EQ(rows_text("SELECT status FROM exits WHERE id='x-1'"), "settled");
  EXPECT_EQ(drift(), "") << "settled: nothing left to decide";
  EXPECT_EQ(item().find("dues changed"), std::string::npos) << item();
  EXPECT_EQ(left(), "The final dues came to " + core::format_amount_text(now->gross) +
                        " gross at settlement, not the " +
                        core::format_amount_text(stored.dues->gross) +
                        " frozen at submission. Settled on the approved figures. " + pay_apart)
      << "what the settlement left apart stays said";
  as_hr({"hr.view"});
  EXPECT_EQ(left(), "") << "pay is not shown without payroll.view";
}

// Every reader of the exit's approval is told what the inbox tells, the
// leaver and the changed dues, while it waits and once it is approved; a
// settlement made before anyone saw the change says so in its reply and on
// the final pay line.
TEST_F(ExitDecisionsTest, EveryReaderOfAnExitsApprovalSaysItsChangedDues) {
  const auto words = [](const Json& state) {
    std::string said = state["label"].is_string() ? state["label"].get<std::string>() : "null";
    for (const Json& warning : state["warnings"]) said += " | " + warning.get<std::string>();
    return said;
  };
  submit("x-1");
  ok("recordPayChange", {Json{{"employeeId", "e-1"},
                              {"effectiveDate", "2025-02-01"},
                              {"basicPay", 70'000'00},
                              {"recurringItems", Json::array()},
                              {"note", "Raise agreed in January"}}});
  std::string inbox;
  for (const Json& state : ok("approvalInbox", {})) {
    if (state["docId"] == "x-1") inbox = words(state);
  }
  EXPECT_TRUE(
      inbox.starts_with("Exit: Wanjiru, last day 14 Feb 2025; dues changed since "
                        "submission: now "))
      << inbox;
  EXPECT_NE(inbox.find(" | The final dues now come to "), std::string::npos) << inbox;
  EXPECT_EQ(words(ok("approvalState", {Json("exit"), Json("x-1")})), inbox);

  const auto decided = approve("x-1");
  ASSERT_TRUE(decided) << decided.error().message;
  const std::string approved = words(ok("approvalState", {Json("exit"), Json("x-1")}));
  EXPECT_EQ(ok("approvalState", {Json("exit"), Json("x-1")})["status"], "approved");
  EXPECT_TRUE(
      approved.starts_with("Exit: Wanjiru, last day 14 Feb 2025; dues changed since "
                           "submission: now "))
      << approved;
  EXPECT_NE(approved.find("Settling pays the approved figures. Salary: pay "), std::string::npos)
      << approved;
  EXPECT_NE(approved.find(" apart. No one has marked the new figures as seen."), std::string::npos)
      << approved;

  const Json settled = settle("x-1");
  std::string reply;
  for (const Json& warning : settled["exit"]["warnings"]) {
    if (warning["code"] == kDuesChangedCode) reply = warning["text"].get<std::string>();
  }
  EXPECT_NE(reply.find("No one has marked the new figures as seen."), std::string::npos)
      << settled.dump();
  EXPECT_EQ(rows_text("SELECT COUNT(*) FROM payroll_lines l, json_each(l.data_json,'$.warnings') "
                      "w WHERE l.run_id=? AND w.value=?",
                      {settled["payrollRunId"].get<std::string>(), reply}),
            "1")
      << "the final pay line says it too";
  EXPECT_EQ(rows_text("SELECT group_concat(w.value,' | ') FROM payroll_lines l, "
                      "json_each(l.data_json,'$.warnings') w WHERE l.run_id=? AND w.value LIKE "
                      "'Leaves %'",
                      {settled["payrollRunId"].get<std::string>()}),
            "Leaves 14 Feb 2025: final pay from the exit's dues.")
      << "its leave pay is in: nothing is left to add";

  // Paid as items of the dues, the final payslip has no basic pay and no line of nothing.
  ok("approvePayrollRun", {settled["payrollRunId"], nullptr});
  const auto files = exit_final_pay_files(books(), "x-1");
  ASSERT_TRUE(files) << files.error().message;
  const std::string payslip = test_support::pdf_text(files->payslip.bytes, "final-payslip");
  EXPECT_NE(payslip.find("Final pay: salary: KSh "), std::string::npos) << payslip;
  EXPECT_EQ(payslip.find("Basic pay"), std::string::npos) << payslip;
  EXPECT_EQ(payslip.find(": KSh 0.00"), std::string::npos) << payslip;
}

// A person who may decide the exit says they saw the changed dues: the word
// names the figures, stops the asking and counts once; a further change asks
// again, and settling goes on as before.
TEST_F(ExitDecisionsTest, ChangedDuesAreMarkedSeenUntilTheyChangeAgain) {
  const auto warning = [&](const Json& exit) {
    for (const Json& item : exit["warnings"]) {
      if (item["code"] == kDuesChangedCode) return item["text"].get<std::string>();
    }
    return std::string();
  };
  const auto item = [&] {
    const auto line = describe_hr_approval(books(), "exit", "x-1", false);
    return line ? line->value_or("none") : line.error().message;
  };
  const auto raise = [&](core::Amount basic) {
    ok("recordPayChange", {Json{{"employeeId", "e-1"},
                                {"effectiveDate", "2025-02-01"},
                                {"basicPay", basic},
                                {"recurringItems", Json::array()},
                                {"note", "Raise agreed in January"}}});
  };
  const Json seen_call{{"id", "x-1"}};
  submit("x-1");
  ASSERT_EQ(code_of(approve("x-1")), "answered");
  EXPECT_EQ(refusal("acknowledgeExitDuesChange", {seen_call}),
            "INVALID_INPUT: The final dues have not changed since submission");

  raise(70'000'00);
  const Json asking = ok("getExit", {Json("x-1")});
  EXPECT_TRUE(asking["duesChangeSeen"].is_null());
  EXPECT_EQ(warning(asking).find("Seen by"), std::string::npos);
  as_hr({"hr.view", "hr.edit", "payroll.view"});
  EXPECT_EQ(refusal("acknowledgeExitDuesChange", {seen_call}).substr(0, 12), "HR_FORBIDDEN")
      << "seeing is the deciding person's word";
  as_hr({"hr.view", "approvals.approve"});
  EXPECT_EQ(refusal("acknowledgeExitDuesChange", {seen_call}).substr(0, 12), "HR_FORBIDDEN")
      << "nor theirs who may not see the figures";
  as_hr({"hr.view", "payroll.view", "approvals.approve"});
  const Json seen = ok("acknowledgeExitDuesChange", {seen_call});
  const Json again = ok("acknowledgeExitDuesChange", {seen_call});
  ctx->session_actor.reset();
  EXPECT_EQ(seen, again) << "a repeat answers the same";
  const Json& word = seen["duesChangeSeen"];
  EXPECT_EQ(word["by"], "Njeri");
  EXPECT_EQ(word["on"], "2025-02-20");
  EXPECT_GT(word["gross"].get<core::Amount>(), seen["dues"]["gross"].get<core::Amount>())
      << "the figures seen are those of now, not those frozen";
  // Nothing changed but the gross, which the raise moves by the salary and
  // the leave pay, each said by itself.
  const core::Amount moved_by =
      word["gross"].get<core::Amount>() - seen["dues"]["gross"].get<core::Amount>();
  const std::string said = warning(seen);
  const std::string leave_words = " apart. Leave pay: pay ";
  const std::size_t salary_at = said.find("Settling pays the approved figures. Salary: pay ");
  const std::size_t leave_at = said.find(leave_words);
  ASSERT_NE(salary_at, std::string::npos) << said;
  ASSERT_NE(leave_at, std::string::npos) << said;
  EXPECT_TRUE(said.ends_with(" apart. Seen by Njeri on 20 Feb 2025.")) << said;
  const auto figure = [&](std::size_t from) {
    std::string digits;
    for (std::size_t i = from; i < said.size() && said[i] != ' '; ++i) {
      if (said[i] >= '0' && said[i] <= '9') digits += said[i];
    }
    return std::stoll(digits);
  };
  EXPECT_EQ(figure(salary_at +
                   std::string_view("Settling pays the approved figures. Salary: pay ").size()) +
                figure(leave_at + leave_words.size()),
            moved_by)
      << said;
  EXPECT_EQ(ok("getExit", {Json("x-1")}), seen) << "the exit read again reads as seen";
  EXPECT_TRUE(item().ends_with("; seen by Njeri on 20 Feb 2025")) << item();
  EXPECT_EQ(column("SELECT count(*)||' '||group_concat(data_json) FROM exit_actions WHERE "
                   "exit_id=? AND kind='dues_seen'"),
            "1 {\"gross\":" + std::to_string(word["gross"].get<core::Amount>()) +
                ",\"netBeforeTax\":" + std::to_string(word["netBeforeTax"].get<core::Amount>()) +
                ",\"on\":\"2025-02-20\"}");
  EXPECT_EQ(rows_text("SELECT count(*) FROM audit_log WHERE action='hr.exit.dues_change_seen'"),
            "1");

  raise(75'000'00);
  const Json moved = ok("getExit", {Json("x-1")});
  EXPECT_TRUE(moved["duesChangeSeen"].is_null()) << "a further change asks again";
  EXPECT_EQ(warning(moved).find("Seen by"), std::string::npos) << warning(moved);
  EXPECT_EQ(item().find("seen by"), std::string::npos) << item();

  settle("x-1");
  ok("approvePayrollRun",
     {Json(rows_text("SELECT payroll_run_id FROM exits WHERE id='x-1'")), nullptr});
  EXPECT_EQ(rows_text("SELECT status FROM exits WHERE id='x-1'"), "settled");
  EXPECT_EQ(refusal("acknowledgeExitDuesChange", {seen_call}),
            "INVALID_INPUT: The final dues have not changed since submission");
}

// What an exit's approval and the word that its changed dues were seen tell,
// read back through auditLog and the approval's state: the leaver's dues only
// to whoever reads pay, which exit only to whoever reads people's records;
// every event stays listed.
TEST_F(ExitDecisionsTest, AnExitsEventsAndApprovalKeepItsDuesFromWhoMayNotReadPay) {
  submit("x-1");
  ASSERT_EQ(code_of(approve("x-1")), "answered");
  ok("recordPayChange", {Json{{"employeeId", "e-1"},
                              {"effectiveDate", "2025-02-01"},
                              {"basicPay", 70'000'00},
                              {"recurringItems", Json::array()},
                              {"note", "Raise agreed in January"}}});
  as_hr({"hr.view", "payroll.view", "approvals.approve"});
  ok("acknowledgeExitDuesChange", {Json{{"id", "x-1"}}});
  ctx->session_actor.reset();
  const auto events = static_cast<std::size_t>(count("SELECT count(*) FROM audit_log"));
  struct Reader {
    const char* name;
    std::vector<std::string> grants;
    bool people;
    bool pay;
    bool approves;
  };
  const Reader readers[] = {
      {"a viewer", {"reports.view"}, false, false, false},
      {"HR without pay",
       {"reports.view", "hr.view", "hr.sensitive", "approvals.approve"},
       true,
       false,
       true},
      {"pay without HR", {"reports.view", "payroll.view", "approvals.approve"}, false, true, false},
      {"HR with pay",
       {"reports.view", "hr.view", "payroll.view", "approvals.approve"},
       true,
       true,
       true},
  };
  for (const Reader& reader : readers) {
    as_hr(reader.grants);
    const Json rows = ok("auditLog", {Json{{"limit", 500}}})["rows"];
    EXPECT_EQ(rows.size(), events) << reader.name;
    std::set<std::string> seen;
    for (const Json& row : rows) {
      const std::string action = row["action"];
      const Json& detail = row["detail"];
      if (action == "hr.exit.dues_change_seen") {
        EXPECT_EQ(detail.contains("gross"), reader.pay) << reader.name;
        EXPECT_EQ(detail.contains("netBeforeTax"), reader.pay) << reader.name;
        EXPECT_EQ(detail.contains("exitId"), reader.people) << reader.name;
      } else if (action.starts_with("approval.")) {
        // Of the exit's approval only how it stands is told, not even that it is an exit's.
        EXPECT_EQ(detail.contains("amount"), reader.people && reader.pay) << reader.name;
        EXPECT_EQ(detail.contains("docKind"), reader.people && reader.pay) << reader.name;
        EXPECT_EQ(detail.contains("docId"), reader.people && reader.pay) << reader.name;
        EXPECT_TRUE(detail.contains("status")) << reader.name;
      } else {
        continue;
      }
      seen.insert(action);
    }
    EXPECT_EQ(seen, (std::set<std::string>{"approval.decided", "approval.submitted",
                                           "hr.exit.dues_change_seen"}))
        << reader.name;
    // The approval itself is read by those who may approve and read exits.
    const auto state = run("approvalState", {Json("exit"), Json("x-1")});
    ASSERT_EQ(state.has_value(), reader.approves) << reader.name;
    if (!state) continue;
    EXPECT_EQ((*state)["amount"].is_null(), !(reader.people && reader.pay)) << reader.name;
    EXPECT_EQ((*state)["docId"], "x-1") << reader.name;
    EXPECT_EQ((*state)["status"], "approved") << reader.name;
  }
  ctx->session_actor.reset();
  EXPECT_GT(ok("approvalState", {Json("exit"), Json("x-1")})["amount"].get<core::Amount>(), 0);
}

// In any order of approval, settlement and the month's regular run, and at
// every pay frequency, her salary paid across her runs is what her final dues
// give the month to her last day, with nothing clawed back: no regular run pays
// her past it once the exit is approved, and a draft made before asks to be
// refreshed. The weekly and daily runs cover 12 to 18 February, three of whose
// working days (Wednesday to Friday) she still works.
TEST_F(ExitDecisionsTest, NoOrderOfApprovalSettlementAndRunPaysPastTheLastDay) {
  struct Frequency {
    const char* what;
    PayFrequency frequency;
    core::Amount basic;
    Json run;
    core::Amount run_basic;  // the regular run's basic amount for her
    core::Amount salary;     // her final dues' salary for the month
  };
  const auto week = [](const char* frequency) {
    return Json{{"period", "2025-02"},         {"frequency", frequency},
                {"periodStart", "2025-02-12"}, {"periodEnd", "2025-02-18"},
                {"payDate", "2025-02-18"},     {"kind", "regular"}};
  };
  const Frequency frequencies[] = {
      // 10 of the month's 20 working days of 52,000.00.
      {"monthly", PayFrequency::Monthly, 52'000'00,
       Json{{"period", "2025-02"},
            {"frequency", "monthly"},
            {"payDate", "2025-02-27"},
            {"kind", "regular"}},
       26'000'00, 26'000'00},
      // 3 of the week's 5 working days of 12,000.00; the dues give the two
      // weeks of February to the 14th at 12,000.00 each, as weekly runs pay them.
      {"weekly", PayFrequency::Weekly, 12'000'00, week("weekly"), 7'200'00, 24'000'00},
      // 3 days at 2,000.00, not the 6 days but Sunday of the week; the dues give
      // the 12 days but Sundays from 1 to 14 February, none marked.
      {"daily", PayFrequency::Daily, 2'000'00, week("daily"), 6'000'00, 24'000'00},
  };
  for (const Frequency& pay : frequencies) {
    const auto regular = [&] { return ok("createPayrollRun", {pay.run})["id"].get<std::string>(); };
    const auto record = [&](const std::string& run, const Json& note = nullptr) {
      ok("approvePayrollRun", {Json(run), note});
    };
    const auto settled = [&](const Json& note = nullptr) {
      settle("x-1");
      record(rows_text("SELECT payroll_run_id FROM exits WHERE id='x-1'"), note);
    };
    const auto basic_in = [&](const std::string& run) {
      return rows_text(
          "SELECT group_concat(json_extract(data_json,'$.basicAmount')) FROM payroll_lines WHERE "
          "run_id=? AND employee_id='e-1' AND removed_at IS NULL",
          {run});
    };
    const std::string run_basic = std::to_string(pay.run_basic);
    struct Order {
      const char* what;
      std::function<void()> steps;
    };
    const Order orders[] = {
        {"approved, the run made, then settled",
         [&] {
           submit("x-1");
           ASSERT_EQ(code_of(approve("x-1")), "answered");
           const std::string run = regular();
           EXPECT_EQ(basic_in(run), run_basic);
           record(run);
           settled();
         }},
        {"approved and settled, then the run made",
         [&] {
           submit("x-1");
           ASSERT_EQ(code_of(approve("x-1")), "answered");
           settled();
           const std::string run = regular();
           EXPECT_EQ(ok("payrollRun", {Json(run)})["lines"], Json::array())
               << "her final pay holds her month";
         }},
        {"the run drafted, then approved: the run asks for a refresh, which pays to the last day",
         [&] {
           const std::string run = regular();
           submit("x-1");
           ASSERT_EQ(code_of(approve("x-1")), "answered");
           ok("refreshPayrollHr", {Json(run)});
           EXPECT_EQ(basic_in(run), run_basic);
           record(run);
           settled();
         }},
    };
    for (const Order& order : orders) {
      SCOPED_TRACE(std::string(pay.what) + ": " + order.what);
      pay_frequency = pay.frequency;
      basic_pay = pay.basic;
      TearDown();
      SetUp();
      order.steps();
      EXPECT_EQ(rows_text("SELECT status FROM exits WHERE id='x-1'"), "settled");
      EXPECT_EQ(salary_paid(), pay.salary);
      EXPECT_EQ(claw_backs(), "0") << "final pay claws nothing back";
    }
  }
}

// Her month to the last day, Friday 14 February, is worth what its regular
// runs pay for it whichever of its periods were paid before the exit: the
// final pay owes the rest and takes nothing back.
TEST_F(ExitDecisionsTest, TheFinalPayOwesWhatTheMonthsEarlierRunsLeftUnpaid) {
  const auto run = [](const char* frequency, const char* period, const char* start,
                      const char* end) {
    return Json{{"period", period}, {"frequency", frequency}, {"periodStart", start},
                {"periodEnd", end}, {"payDate", end},         {"kind", "regular"}};
  };
  struct Case {
    const char* what;
    PayFrequency frequency;
    core::Amount basic;
    std::vector<Json> earlier;  // runs recorded before the exit is submitted
    core::Amount final_salary;  // the final pay's salary line
    core::Amount month;         // February's basic and final salary together
  };
  const Case cases[] = {
      {"weekly, none paid: 3-7 and 10-14 February",
       PayFrequency::Weekly,
       12'000'00,
       {},
       24'000'00,
       24'000'00},
      {"weekly, the first week paid",
       PayFrequency::Weekly,
       12'000'00,
       {run("weekly", "2025-02", "2025-02-03", "2025-02-09")},
       12'000'00,
       24'000'00},
      {"weekly, both weeks paid",
       PayFrequency::Weekly,
       12'000'00,
       {run("weekly", "2025-02", "2025-02-03", "2025-02-09"),
        run("weekly", "2025-02", "2025-02-10", "2025-02-16")},
       0,
       24'000'00},
      // January's week pays 3 and 4 February; February's weeks run from
      // Wednesday, the second cut at the 14th: 3 of its 5 working days.
      {"weekly, January's last week reaching into February and the next week paid",
       PayFrequency::Weekly,
       12'000'00,
       {run("weekly", "2025-01", "2025-01-29", "2025-02-04"),
        run("weekly", "2025-02", "2025-02-05", "2025-02-11")},
       7'200'00,
       19'200'00},
      {"monthly, none paid: 10 of 20 working days",
       PayFrequency::Monthly,
       52'000'00,
       {},
       26'000'00,
       26'000'00},
      {"daily, 3-8 February paid: 6 of the 12 days but Sundays",
       PayFrequency::Daily,
       2'000'00,
       {run("daily", "2025-02", "2025-02-03", "2025-02-08")},
       12'000'00,
       24'000'00},
  };
  for (const Case& one : cases) {
    SCOPED_TRACE(one.what);
    pay_frequency = one.frequency;
    basic_pay = one.basic;
    TearDown();
    SetUp();
    for (const Json& earlier : one.earlier) {
      const std::string id = ok("createPayrollRun", {earlier})["id"];
      ok("approvePayrollRun", {Json(id), nullptr});
    }
    submit("x-1");
    ASSERT_EQ(code_of(approve("x-1")), "answered");
    settle("x-1");
    ok("approvePayrollRun",
       {Json(rows_text("SELECT payroll_run_id FROM exits WHERE id='x-1'")), nullptr});
    EXPECT_EQ(claw_backs(), "0") << "final pay claws nothing back";
    EXPECT_EQ(salary_paid(false), one.final_salary);
    const std::string february = rows_text(
        "SELECT sum(json_extract(l.data_json,'$.basicAmount')) FROM payroll_lines l JOIN "
        "payroll_runs r ON r.id=l.run_id WHERE l.employee_id='e-1' AND r.period='2025-02'");
    EXPECT_EQ(std::stoll(february) + one.final_salary, one.month);
  }
}

TEST_F(ExitDecisionsTest, ASettlementNoteIsAtMostAThousandBytes) {
  submit("x-1");
  ASSERT_EQ(code_of(approve("x-1")), "answered");
  EXPECT_EQ(refusal("settleExit", {Json{{"id", "x-1"}, {"note", std::string(1001, 'n')}}}),
            "INVALID_INPUT: This text is too long. Shorten it and try again.");
  EXPECT_EQ(status(), "approved -") << "nothing was prepared";
  EXPECT_TRUE(
      ok("settleExit", {Json{{"id", "x-1"}, {"note", std::string(1000, 'n')}}}).is_object());
}

// Another device settled the exit first: this device's settlement loses, and
// the leave it paid out is given back.
TEST_F(ExitDecisionsTest, ALostSettlementGivesBackTheLeaveItSettled) {
  submit("x-1");
  ASSERT_EQ(code_of(approve("x-1")), "answered");
  const Json prepared = settle("x-1");
  ASSERT_TRUE(prepared.is_object());
  const std::string run = prepared["payrollRunId"];
  ok("syncTurnOn", {test_support::turn_on_json(false)});
  ok("approvePayrollRun", {Json(run), nullptr});
  ASSERT_EQ(leave_rows().substr(0, 15), "exit_settlement");
  const auto key = read_sync_key(books());
  ASSERT_TRUE(key && *key);
  ASSERT_TRUE(sql_execute(db(), "INSERT INTO sync_heads(key,head) VALUES(?,'other-claim')",
                          {sync_head_key(**key, "exit:x-1")}));
  EXPECT_GE(ok("syncRule", {})["lost"].get<int>(), 1);
  EXPECT_EQ(leave_rows().substr(leave_rows().size() - 4), " = 0") << leave_rows();
}

}  // namespace
}  // namespace tavoro::db
