// Payroll's second month: February drafted for Amina, refreshed after a raise,
// its lines edited together, approved and its NSSF paid to the fund.
#pragma once

#include <string>
#include <vector>

#include "db/sync_ops/testing/write_drivers/more_drivers.hpp"

namespace tavoro::db::test_support {

// Drives one February run through three dependent steps, all finding it under the name "february",
// which the first driver's argument function keeps. That function creates the run itself, so the
// other two cannot be driven without it. The line edit has to come before the last driver, whose
// set-up approves the run.
inline std::vector<WriteDriver> payroll_settle_drivers() {
  using core::Json;
  using Args = std::vector<Json>;
  const auto read_february = [](DrivenBook& book, const Json&) -> std::optional<ReadCall> {
    return ReadCall{"payrollRun", {book.id("february")}};
  };
  return {
      {"refreshPayrollHr",
       [](DrivenBook& book) -> Args {
         Json run = month_run("2026-02", "2026-02-27");
         run["employeeIds"] = Json::array({book.id("amina")});
         book.keep("february", book.must("createPayrollRun", {run}));
         // The raise is recorded after the run is made but takes effect on 1 February, inside the
         // run's period. This order gives the refresh something to pick up; a raise recorded first
         // could already be in the new run.
         book.must("recordPayChange", {{{"employeeId", book.id("amina")},
                                        {"effectiveDate", "2026-02-01"},
                                        {"basicPay", 34'000'00},
                                        {"recurringItems", Json::array()},
                                        {"note", "February review"}}});
         return {book.id("february")};
       },
       "", read_february},
      {"updatePayrollLines",
       [](DrivenBook& book) -> Args {
         // The line is read afresh, after the refresh, and its whole input is copied with just the
         // note changed. Sending the copy back keeps the refreshed figures instead of overwriting
         // them with older ones.
         const Json line =
             line_of_employee(book.must("payrollRun", {book.id("february")}), book.id("amina"));
         Json input = line["input"];
         input["hrNote"] = "Checked against the register";
         return {book.id("february"), Json::array({{{"lineId", line["id"]}, {"input", input}}})};
       },
       "", read_february},
      {"settlePayroll",
       [](DrivenBook& book) -> Args {
         // Approval is set-up here and not the driven call, so it must succeed before the
         // liability of the same run is settled.
         book.must("approvePayrollRun",
                   {book.id("february"),
                    {{"approver", "Baraka"}, {"confirmOwnApproval", true}, {"note", "Checked"}}});
         return {{{"runId", book.id("february")},
                  {"period", nullptr},
                  {"payee", {{"kind", "liability"}, {"liability", "nssfPayable"}}},
                  {"amount", nullptr},
                  {"moneyAccountId", account_id(book, "1020")},
                  {"date", "2026-03-09"},
                  {"note", nullptr},
                  {"statementLineId", nullptr}}};
       },
       "", read_february},
  };
}

}  // namespace tavoro::db::test_support
