// Payroll and exits: an advance, January 2026's run for both made, edited and
// recorded, a payment made and undone, a run reversed and one discarded, a pay
// item, Otieno's exit from start to its final pay.
#pragma once

#include <string>
#include <vector>

#include "db/approvals/testing/approval_fixture.hpp"
#include "db/hr/exits/testing/exit_fixture.hpp"
#include "db/sync_ops/testing/write_drivers/books_drivers.hpp"

namespace tavoro::db::test_support {

// Drives payroll and an exit as one chain, in which a reply kept under a name such as "january",
// "paid" or "exit" gives later drivers the id they act on. Moving a driver ahead of the one that
// keeps its name would leave it without an id. The ids of "amina" and "otieno" must already be in
// the book, since nothing here keeps them. The payroll part unwinds itself step by step: the
// payment is undone, then the run reversed, then the run kept from the reversal discarded.
inline core::Json month_run(std::string_view period, std::string_view pay_date) {
  // Only the period and the pay date vary. No employeeIds are set, so a caller that wants a run
  // for chosen people adds them to the result, as the February driver does.
  return {{"period", period}, {"frequency", "monthly"}, {"payDate", pay_date}, {"kind", "regular"}};
}

inline std::vector<WriteDriver> payroll_drivers() {
  using core::Json;
  using Args = std::vector<Json>;
  const auto read_run = [](DrivenBook& book, const Json&) -> std::optional<ReadCall> {
    // The run is found by its kept name and not through the reply, so drivers whose reply is a
    // payment can share this read. It also means createPayrollRun's own reply must be kept before
    // its read is made.
    return ReadCall{"payrollRun", {book.id("january")}};
  };
  return {
      {"savePayrollPayItem",
       [](DrivenBook&) -> Args {
         return {{{"id", "lunch"},
                  {"name", "Lunch"},
                  {"kind", "earning"},
                  {"treatment", "ordinary"},
                  {"taxable", true},
                  {"pensionable", false},
                  {"active", true}}};
       }},
      {"recordSalaryAdvance",
       [](DrivenBook& book) -> Args {
         // The digit marks set off the last two digits: 9'000'00 is the integer 900,000. At
         // 300,000 a run it would take three runs to recover, but the next driver undoes the
         // advance before January's run is created.
         return {{{"employeeId", book.id("amina")},
                  {"amount", 9'000'00},
                  {"moneyAccountId", account_id(book, "1020")},
                  {"date", "2026-01-10"},
                  {"recoverPerRun", 3'000'00},
                  {"note", "Rent deposit"}}};
       },
       "advance"},
      {"undoSalaryAdvance",
       [](DrivenBook& book) -> Args {
         return {book.id("advance"), "2026-01-12", {{"reason", "Paid back"}}};
       }},
      {"createPayrollRun", [](DrivenBook&) -> Args { return {month_run("2026-01", "2026-01-30")}; },
       "january", read_run},
      {"approvePayrollRun",
       [](DrivenBook& book) -> Args {
         return {book.id("january"), {{"note", "Checked against the attendance sheet"}}};
       },
       "", read_run},
      {"recordPayrollPayment",
       [](DrivenBook& book) -> Args {
         return {{{"runId", book.id("january")},
                  {"employeeId", book.id("amina")},
                  {"amount", 1'000'00},
                  {"moneyAccountId", account_id(book, "1020")},
                  {"date", "2026-01-30"}}};
       },
       "paid", read_run},
      {"undoPayrollPayment",
       [](DrivenBook& book) -> Args {
         return {book.id("paid"), "2026-02-02"};
       },
       "", read_run},
      {"reversePayrollRun",
       [](DrivenBook& book) -> Args {
         // The date follows the payment's undoing on 2 February, so the run is reversed after its
         // payment has gone.
         return {book.id("january"), "2026-02-05"};
       },
       "copy"},
      {"discardPayrollRun",
       [](DrivenBook& book) -> Args {
         return {book.id("copy"), "Made again from the register"};
       }},
      {"startExit",
       [](DrivenBook& book) -> Args {
         return {
             worked_resignation(book.id("otieno").get<std::string>(), "2026-02-02", "2026-02-27")};
       },
       "exit"},
      {"submitExit",
       [](DrivenBook& book) -> Args {
         return {{{"id", book.id("exit")}, {"note", "Handover agreed"}}};
       }},
      {"decideApproval",
       [](DrivenBook& book) -> Args {
         // The decision is made as a member holding the approval permission, so the session's
         // actor is set on the device's books before the call; the arguments themselves carry no
         // actor.
         book.device().books().session_actor =
             approver("m-1", "Owner", {"approvals.approve", "hr.view"});
         return {"exit", book.id("exit"), true, nullptr};
       }},
      {"settleExit",
       [](DrivenBook& book) -> Args {
         return {{{"id", book.id("exit")}, {"note", "Final pay as agreed"}}};
       },
       "settled",
       [](DrivenBook& book, const Json&) -> std::optional<ReadCall> {
         return ReadCall{"getExit", {book.id("exit")}};
       }},
  };
}

}  // namespace tavoro::db::test_support
