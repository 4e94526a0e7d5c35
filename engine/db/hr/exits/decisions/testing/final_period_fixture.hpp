// A leaver and her colleague on the books, and what the final period's tests
// and its random sequences do with them: Wanjiru ("e-1") leaves, Otieno
// ("e-2") stays on so that no run is empty; her exit made, approved and
// settled; runs made and reversed; and what her standing lines pay.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "core/dates.hpp"
#include "db/approvals/testing/approval_fixture.hpp"
#include "db/hr/exits/decisions/testing/final_period_model.hpp"
#include "db/hr/exits/decisions/testing/final_period_writes.hpp"
#include "db/hr/exits/dues/testing/dues_fixture.hpp"
#include "db/hr/exits/exits.hpp"

namespace tavoro::db::test_support {

inline constexpr core::Amount kAdvance = 15'000'00;

class FinalPeriodFixture : public ApprovalTest<DuesTest> {
 public:
  void SetUp() override {
    ApprovalTest::SetUp();
    host->now = "2026-07-20T09:00:00.000Z";
    for (const std::string_view id : {"hr", "leave", "payroll", "final_dues"}) {
      set_module(id, true);
    }
    add_type(TypeRow{.id = "annual", .accrual = "monthly", .pack_key = "ke.annual"});
    // Unpaid leave, paid at nothing.
    add_type(
        TypeRow{.id = "unpaid", .accrual = "none", .entitlement_milli = 0, .pauses_accrual = true});
  }

  // Wanjiru ("e-1") leaving, and Otieno ("e-2") staying on, so no run is empty.
  void hire(PayFrequency frequency, core::Amount basic, const char* since = "2025-01-01") {
    for (const char* id : {"e-1", "e-2"}) {
      EmployeeInput record =
          pay_record(id == std::string("e-1") ? "Wanjiru" : "Otieno", basic, since);
      record.frequency = frequency;
      record.overtime_eligible = true;
      put(id, record);
    }
  }

  // Her 15,000.00 advance of 1 June, recovered 5,000.00 a run.
  void lend_advance() {
    ok("recordSalaryAdvance", {core::Json{{"employeeId", "e-1"},
                                          {"amount", kAdvance},
                                          {"moneyAccountId", account("1020")},
                                          {"date", "2026-06-01"},
                                          {"recoverPerRun", 5'000'00},
                                          {"note", "Rent"}}});
  }

  // Overalls issued to her on `date` by a staff request, `quantity` at
  // 1,500.00 each, and recovered from her pay while she keeps them; the
  // request's id.
  std::string issue_overalls(const std::string& date, int quantity) {
    for (const char* insert : kStockAccountInserts) exec(insert);
    set_module("requests", true);
    const std::string item = ok("saveStockItem", {core::Json{{"name", "Overalls"}}})["id"];
    ok("recordStockMove", {overalls_bought(item, account("1020"), 10)});
    const std::string id = ok("saveRequest", {stock_request("e-1", item, quantity)})["id"];
    EXPECT_EQ(ok("submitRequest", {core::Json(id)})["status"], "approved");
    ok("fulfilRequest", {core::Json{{"requestId", id}, {"date", date}}});
    ok("setRequestRecovery",
       {core::Json{{"requestId", id}, {"note", "Not returned"}, {"enabled", true}}});
    return id;
  }

  // Her resignation with 28 days' notice worked, as startExit stores it.
  void start_exit(const std::string& last_day) {
    const std::string procedure =
        procedure_snapshot_text(ProcedureRecord{.reason_given = true}, {}, {});
    const auto notice = core::add_days(last_day, -28);
    ASSERT_TRUE(notice);
    ASSERT_TRUE(sql_execute(
        db(),
        "INSERT INTO exits(id,employee_id,reason,notice_given_on,last_day,notice_days,notice_mode,"
        "procedure_json,clearance_json,status,created_by,created_at,updated_at) "
        "VALUES('x-1','e-1','resignation',?,?,28,'worked',?,'[]','draft','m-5',?,?)",
        {*notice, last_day, procedure, std::string(kFixedNow), std::string(kFixedNow)}));
  }

  // Her rehire from `day` at `basic`, with no recurring items.
  void rehire(const std::string& day, core::Amount basic) {
    ok("recordEmployeeEvent",
       {core::Json{
           {"employeeId", "e-1"},
           {"kind", "rehire"},
           {"effectiveDate", day},
           {"data", core::Json{{"basicPay", basic}, {"recurringItems", core::Json::array()}}},
           {"note", "Back"}}});
  }

  void submit() { ok("submitExit", {core::Json{{"id", "x-1"}, {"note", "Handover agreed"}}}); }

  void approve() {
    const auto decided =
        decide(approver("m-1", "Owner", {"approvals.approve", "hr.view"}), "exit", "x-1", true);
    ASSERT_EQ(code_of(decided), "answered");
  }

  // The final pay prepared and recorded.
  void settle() {
    const core::Json prepared =
        ok("settleExit", {core::Json{{"id", "x-1"}, {"note", "Final pay as agreed"}}});
    record_run(prepared["payrollRunId"].get<std::string>());
    ASSERT_EQ(rows_text("SELECT status FROM exits WHERE id='x-1'"), "settled");
  }

  void record_run(const std::string& id) {
    ok("approvePayrollRun",
       {core::Json(id), core::Json{{"note", "Checked against the attendance sheet"}}});
  }

  std::string make_run(const core::Json& run) {
    const std::string id = ok("createPayrollRun", {run})["id"];
    record_run(id);
    return id;
  }

  // Over her lines in every run standing (final_period_writes.hpp's tally).
  using Paid = FinalPeriodPaid;
  Paid paid() {
    Paid out;
    const std::string text = rows_text(
        "SELECT group_concat(l.data_json,char(10)) FROM payroll_lines l JOIN payroll_runs r ON "
        "r.id=l.run_id WHERE l.employee_id='e-1' AND l.removed_at IS NULL AND "
        "r.status<>'discarded' AND r.reversal_entry_id IS NULL",
        {}, "");
    std::size_t from = 0;
    while (from < text.size()) {
      const std::size_t to = std::min(text.find('\n', from), text.size());
      out.add(core::parse_json(text.substr(from, to - from)), "x-1");
      from = to + 1;
    }
    return out;
  }

  // The latest regular run recorded and standing: the month's, or the last week.
  std::string month_run() {
    return rows_text(
        "SELECT id FROM payroll_runs WHERE kind='regular' AND entry_id IS NOT NULL AND "
        "reversal_entry_id IS NULL ORDER BY period_start DESC LIMIT 1");
  }

  // The date the run's entry was posted on, which a reversal may be dated.
  std::string posted_on(const std::string& id) {
    return rows_text(
        "SELECT e.date FROM payroll_runs r JOIN entries e ON e.id=r.entry_id WHERE r.id=?", {id});
  }

  // The run reversed on its pay date and its copy recorded as it stands.
  void reverse_and_make_again(const std::string& id) {
    const std::string pay_date = rows_text("SELECT pay_date FROM payroll_runs WHERE id=?", {id});
    const std::string copy = ok("reversePayrollRun", {core::Json(id), core::Json(pay_date)})["id"];
    record_run(copy);
  }

  // The failures of the running test that ended their test part, so that one
  // seed's fatal failure does not stop the seeds after it.
  static int fatal_failures() {
    const ::testing::TestResult& result =
        *::testing::UnitTest::GetInstance()->current_test_info()->result();
    int failed = 0;
    for (int i = 0; i < result.total_part_count(); ++i) {
      failed += result.GetTestPartResult(i).fatally_failed() ? 1 : 0;
    }
    return failed;
  }

  // A random sequence of writes (testing/final_period_sequence.cpp) driven
  // through the engine from `seed`, the model following each taken write; the
  // sequence's words are put in `log`.
  void model_sequence(std::uint32_t seed, FinalPeriodModel& model, std::string& log);
  // Called before each step of a sequence, with the sequence's words, so
  // that a variant can move the writes that follow to another device.
  std::function<void(std::string& log)> between_steps;

  // A pay warning of the exit is not shown to a reader without payroll.view.
  void hidden_without_pay_view(std::string_view code) {
    const auto seen = as(approver("m-2", "Clerk", {"hr.view"}), "getExit", {core::Json("x-1")});
    ASSERT_TRUE(seen) << seen.error().message;
    for (const core::Json& warning : (*seen)["warnings"]) {
      EXPECT_NE(warning["code"], code) << "hidden without payroll.view";
    }
  }

  // Her annual leave of one day, recorded as agreed.
  static core::Json leave_day(const std::string& day) {
    return annual_leave_day("e-1", "annual", day);
  }

  // Her weekday overtime at time and a half, approved as it is submitted.
  static core::Json overtime_at_time_and_a_half(const std::string& day, std::uint32_t hours_milli) {
    return overtime_claim("e-1", day, hours_milli);
  }

  std::string exit_warning(std::string_view code) {
    std::string said;
    const core::Json exit = ok("getExit", {core::Json("x-1")});
    for (const core::Json& warning : exit["warnings"]) {
      if (warning["code"] == code) said += warning["text"].get<std::string>();
    }
    return said;
  }
};

}  // namespace tavoro::db::test_support
