// A run recorded as nil is recorded, entry or not: every read of recorded pay
// counts it as it counts a run that posted, and only the reads of money moved
// in the books leave it out, as nil moves nothing there. The book: Wanjiru
// ("e-1") and Otieno ("e-2"), 45,500.00 a month since June 2027, have all of
// July paid on 20 Jul; Wanjiru leaves on Wed 21 Jul with no leave to pay, so
// her final pay can only take back salary paid ahead, which it cannot: a
// final pay of nil. Baraka ("e-3"), a director on no salary paid weekly, has
// the week of 5-11 Jul recorded: a regular run of nil.
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "db/approvals/testing/approval_fixture.hpp"
#include "db/hr/exits/dues/testing/dues_fixture.hpp"
#include "db/hr/exits/exits.hpp"
#include "db/hr/exits/testing/exit_fixture.hpp"
#include "db/payroll/supplementary/final_pay_run.hpp"

namespace tavoro::db {
namespace {

using core::Json;

class NilRunReadsTest : public test_support::ApprovalTest<test_support::DuesTest> {
 public:
  void SetUp() override {
    ApprovalTest::SetUp();
    for (const std::string_view id : {"hr", "leave", "payroll", "final_dues"}) {
      set_module(id, true);
    }
    add_type(test_support::TypeRow{.id = "annual", .accrual = "monthly", .pack_key = "ke.annual"});
  }

  // The book, her annual leave a year as given (accrued monthly).
  void open_book(std::int64_t entitlement_milli) {
    exec("UPDATE leave_types SET entitlement_milli=" + std::to_string(entitlement_milli));
    host->now = "2027-07-20T09:00:00.000Z";
    for (const char* id : {"e-1", "e-2"}) {
      put(id, test_support::pay_record(id == std::string("e-1") ? "Wanjiru" : "Otieno", 45'500'00,
                                       "2027-06-01"));
    }
    EmployeeInput baraka = test_support::pay_record("Baraka", 0, "2027-06-01");
    baraka.frequency = PayFrequency::Weekly;
    put("e-3", baraka);
    july_ = make_run(Json{{"period", "2027-07"},
                          {"frequency", "monthly"},
                          {"payDate", "2027-07-20"},
                          {"kind", "regular"}});
    week_ = make_run(Json{{"period", "2027-07"},
                          {"frequency", "weekly"},
                          {"periodStart", "2027-07-05"},
                          {"periodEnd", "2027-07-11"},
                          {"payDate", "2027-07-11"},
                          {"kind", "regular"}});
    exit_ = ok("startExit",
               {test_support::worked_resignation("e-1", "2027-06-23", "2027-07-21")})["id"];
    ok("submitExit", {Json{{"id", exit_}, {"note", "Handover agreed"}}});
    const auto decided =
        decide(test_support::approver("m-1", "Owner", {"approvals.approve", "hr.view"}), "exit",
               exit_, true);
    ASSERT_EQ(code_of(decided), "answered");
    host->now = "2027-07-22T09:00:00.000Z";
    const Json prepared = ok("settleExit", {Json{{"id", exit_}, {"note", "Final pay as agreed"}}});
    final_pay_ = prepared["payrollRunId"].get<std::string>();
    record_run(final_pay_);
    ASSERT_EQ(rows_text("SELECT count(*) FROM payroll_runs WHERE entry_id IS NULL AND "
                        "status IN ('approved','paid')"),
              "2")
        << "the final pay and the week recorded as nil";
  }

  void record_run(const std::string& id) {
    ok("approvePayrollRun", {Json(id), Json{{"note", "Checked against the attendance sheet"}}});
  }

  // The signed-in member m-1, linked to this employee alone.
  void act_as(std::string_view employee_id) {
    exec("UPDATE employees SET user_id=NULL; UPDATE employees SET user_id='m-1' WHERE id='" +
         std::string(employee_id) + "'");
    ctx->session_actor = test_support::member_actor({});
  }

  std::string make_run(const Json& run) {
    const std::string id = ok("createPayrollRun", {run})["id"];
    record_run(id);
    return id;
  }

  // What the exit says under the warning's code.
  std::string exit_warning(std::string_view code) {
    std::string said;
    const Json exit = ok("getExit", {Json(exit_)});
    for (const Json& warning : exit["warnings"]) {
      if (warning["code"] == code) said += warning["text"].get<std::string>();
    }
    return said;
  }

  std::string exit_;
  std::string july_;
  std::string week_;
  std::string final_pay_;
};

// The run ids a P9 card gives the employee's month, and the month's gross
// and PAYE: "<ids> <gross> <paye>".
std::string p9_month(const Json& card, std::string_view employee_id, int month) {
  for (const Json& employee : card["employees"]) {
    if (employee["employeeId"] != employee_id) continue;
    for (const Json& one : employee["months"]) {
      if (one["month"] != month) continue;
      std::string ids;
      for (const Json& id : one["runIds"]) ids += (ids.empty() ? "" : ",") + id.get<std::string>();
      return ids + " " + one["amounts"]["gross"].dump() + " " + one["amounts"]["paye"].dump();
    }
  }
  return "no month";
}

std::string codes_of(const Json& warnings) {
  std::string codes;
  for (const Json& warning : warnings) {
    if (warning["code"] == "LAYOUT_UNCONFIRMED") continue;
    if (warning["code"] == "MISSING_FIELD" || warning["code"] == "MALFORMED_FIELD") continue;
    codes += (codes.empty() ? "" : ",") + warning["code"].get<std::string>();
  }
  return codes;
}

// Each read of recorded pay over the book, with what the rule gives it.
TEST_F(NilRunReadsTest, EachReadCountsARunOfNilAsRecorded) {
  ASSERT_NO_FATAL_FAILURE(open_book(0));
  const std::string& f = final_pay_;
  const std::string& w = week_;
  const std::string& j = july_;
  struct Case {
    const char* read;
    std::function<std::string()> answer;
    std::string expected;
  };
  const Case cases[] = {
      {"the final pay's payslip, its year to date holding July's pay",
       [&] {
         const Json slip = ok("payrollPayslip", {Json(f), Json("e-1")});
         return slip["status"].get<std::string>() + " " + slip["line"]["result"]["netPay"].dump() +
                " " + slip["ytd"]["gross"].dump();
       },
       "paid 0 4550000"},
      {"the week's payslip",
       [&] {
         const Json slip = ok("payrollPayslip", {Json(w), Json("e-3")});
         return slip["status"].get<std::string>() + " " + slip["ytd"]["gross"].dump();
       },
       "paid 0"},
      {"the final pay's page of payslips",
       [&] {
         return ok("payrollRunPayslips", {Json(f), Json{{"limit", 500}}})["payslips"].size() == 1
                    ? "one"
                    : "not one";
       },
       "one"},
      {"Wanjiru's P9 card: July holds the month's run and the final pay",
       [&] {
         return p9_month(ok("payrollP9", {Json{{"year", 2027}}}), "e-1", 7);
       },
       j + "," + f + " 4550000 463423"},
      {"Baraka's P9 card: July is a month of the week's zero figures",
       [&] {
         return p9_month(ok("payrollP9", {Json{{"year", 2027}}}), "e-3", 7);
       },
       w + " 0 0"},
      {"the final pay's PAYE file: offered, with no line of pay to list",
       [&] {
         const Json file = ok("payrollStatutoryFile", {Json{{"runId", f}, {"kind", "paye"}}});
         return file["rowCount"].dump() + " " + codes_of(file["warnings"]);
       },
       "0 PAYE_SCOPE,MULTIPLE_RUNS_IN_MONTH"},
      {"the week's housing levy file",
       [&] {
         const Json file = ok("payrollStatutoryFile", {Json{{"runId", w}, {"kind", "ahl"}}});
         return file["rowCount"].dump() + " " + codes_of(file["warnings"]);
       },
       "0 MULTIPLE_RUNS_IN_MONTH"},
      {"July's PAYE file: the runs of nil are other runs of its tax month",
       [&] {
         return codes_of(
             ok("payrollStatutoryFile", {Json{{"runId", j}, {"kind", "paye"}}})["warnings"]);
       },
       "PAYE_SCOPE,MULTIPLE_RUNS_IN_MONTH"},
      {"Wanjiru's own payslips",
       [&] {
         act_as("e-1");
         std::string ids;
         for (const Json& slip : ok("myPayslips", {nullptr})) {
           ids += (ids.empty() ? "" : ",") + slip["runId"].get<std::string>();
         }
         ctx->session_actor.reset();
         return ids;
       },
       f + "," + j},
      {"Baraka's own payslips",
       [&] {
         act_as("e-3");
         std::string ids;
         for (const Json& slip : ok("myPayslips", {nullptr}))
           ids += slip["runId"].get<std::string>();
         ctx->session_actor.reset();
         return ids;
       },
       w},
      {"what is due: money moved in the books, which nil leaves as it was",
       [&] {
         std::set<std::string> runs;
         for (const Json& due : ok("payrollDue", {})) {
           if (due["runId"].is_string()) runs.insert(due["runId"].get<std::string>());
         }
         return runs.size() == 1 && runs.contains(j) ? "July's alone" : "more";
       },
       "July's alone"},
      // Last, as it changes the book: a removal a device made while it held
      // the run as a draft, arriving after the run was recorded.
      {"the final pay's lines on its page, a removal made apart on its draft aside",
       [&] {
         exec("UPDATE payroll_lines SET removed_at='2027-07-22T09:00:00.000Z' WHERE run_id='" + f +
              "'");
         return std::to_string(ok("payrollRun", {Json(f)})["lines"].size());
       },
       "1"},
  };
  for (const Case& one : cases) {
    SCOPED_TRACE(one.read);
    EXPECT_EQ(one.answer(), one.expected);
  }
}

// With June's 1.75 days of leave (3,675.00) the final pay of nil pays them
// and takes as much back of the 14,477.27 of salary paid ahead: the salary
// the exit leaves apart is what that final pay did not take back, since the
// final pay stands recorded: 45,500.00 paid by July's run less the 3,675.00
// taken back, against 31,022.73 owed. The final pay's own word of it is not
// said beside, which would count the same shillings twice.
TEST_F(NilRunReadsTest, AFinalPayOfNilCountsForWhatTheExitLeavesApart) {
  ASSERT_NO_FATAL_FAILURE(open_book(21'000));
  EXPECT_EQ(exit_warning(kFinalPayRecoveredApartCode), "");
  EXPECT_EQ(exit_warning(kFinalPeriodLeftApartCode),
            "The final period's salary comes to 31,022.73 and the standing runs and final pay pay "
            "41,825.00: recover 10,802.27 apart.");
}

}  // namespace
}  // namespace tavoro::db
