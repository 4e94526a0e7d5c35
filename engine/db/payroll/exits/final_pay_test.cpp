/*
 * Takes one exit from approved to settled and reads the text of the two PDF files it then gets.
 * The exit lives in a global that a test loader hands out, so a test changes its state by
 * assigning to it. The run is real and calculated by payroll, while its posting is imitated by
 * post(), which must come before the exit is marked settled. The second test removes the loader
 * and checks the order of the refusals.
 */
#include "db/payroll/exits/final_pay.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "db/books/journal/entry_writer.hpp"
#include "db/payroll/testing/payroll_fixture.hpp"
#include "db/payroll/testing/pdf_text.hpp"

namespace tavoro::db {
namespace {

using core::Json;
using test_support::pay_record;

// The exits HR would hold, by id: the loader HR installs reads its own table.
PayrollExit g_exit{};

// A plain function, since the loader is a function pointer and can't capture the fixture; that is
// why the exit is a global. It returns a copy, so each call sees the exit as it stands then.
core::Result<PayrollExit> one_exit(BooksContext&, std::string_view exit_id) {
  if (exit_id != g_exit.id) return std::unexpected(core::not_found("Exit not found"));
  return g_exit;
}

// Baraka leaves on 2026-03-20 and is paid his final month in the March run:
// 30,000.00 in March 2026 on the set in force from 2026-02-01: gross
// 30,000.00, chargeable 26,925.00, PAYE 731.25, net 26,193.75.
class FinalPayTest : public test_support::PayrollTest {
 public:
  void SetUp() override {
    PayrollTest::SetUp();
    EmployeeInput baraka = pay_record("Baraka Otieno", 3'000'000);
    baraka.personal_email = "baraka@example.com";
    store_employee("e-baraka", baraka);
    run_id = ok("createPayrollRun", {Json{{"period", "2026-03"},
                                          {"frequency", "monthly"},
                                          {"payDate", "2026-03-20"},
                                          {"kind", "regular"}}})
                 .value("id", "");
    // Needs the id of the run created above. The exit starts as approved, one step short of
    // settled, so that the first request can be refused.
    g_exit = PayrollExit{.id = "x-1",
                         .employee_id = "e-baraka",
                         .status = PayrollExitStatus::Approved,
                         .last_day = "2026-03-20",
                         .payroll_run_id = run_id};
    install_payroll_exit_loader(&one_exit);
  }
  void TearDown() override {
    // The loader is shared by the whole process: left in place, it would still answer for x-1 in
    // later tests.
    install_payroll_exit_loader(nullptr);
    PayrollTest::TearDown();
  }

  // Recording is built elsewhere: this stands in for it with a payroll entry of
  // the run and the columns a recorded run has.
  void post() {
    core::JournalDraft draft;
    draft.date = "2026-03-20";
    draft.memo = "Payroll";
    draft.source = core::EntrySource::Payroll;
    draft.source_ref = run_id;
    // The two lines only have to balance, 1000 against -1000. The figures on the payslip come from
    // the run, not from this entry.
    draft.lines = {core::JournalLine{account("6100"), 1000, std::nullopt, std::nullopt, {}},
                   core::JournalLine{account("1020"), -1000, std::nullopt, std::nullopt, {}}};
    ASSERT_TRUE(post_entry(books(), draft));
    const std::string entry_id =
        rows_text("SELECT id FROM entries WHERE source='payroll' AND source_ref=?", {run_id});
    // Links the run to the entry just written, which is found again by the run id in its
    // source_ref.
    exec("UPDATE payroll_runs SET entry_id='" + entry_id + "',status='approved' WHERE id='" +
         run_id + "'");
  }

  std::string run_id;
};

TEST_F(FinalPayTest, ASettledExitGetsItsFinalPayslipAndP9) {
  // Asked while the exit is still approved: it is found, but has no files yet.
  EXPECT_EQ(refusal("exitSettlementFiles", {Json("x-1")}),
            "INVALID_INPUT: Post final pay before downloading its payslip and P9");
  post();
  g_exit.status = PayrollExitStatus::Settled;
  const Json files = ok("exitSettlementFiles", {Json("x-1")});
  EXPECT_EQ(files["payslip"]["name"], "final-payslip-" + run_id + ".pdf");
  EXPECT_EQ(files["payslip"]["mime"], "application/pdf");
  EXPECT_EQ(files["p9"]["name"], "p9-2026.pdf");
  EXPECT_EQ(files["deliveryQueued"], true);

  const auto built = exit_final_pay_files(books(), "x-1");
  ASSERT_TRUE(built) << built.error().message;
  const std::string payslip = test_support::pdf_text(built->payslip.bytes, "final-payslip");
  for (std::string_view want :
       {"Employee: Baraka Otieno", "Pay period: March 2026", "Pay date: 20 Mar 2026",
        "Gross pay: KSh 30,000.00", "PAYE: KSh 731.25", "Net pay: KSh 26,193.75"}) {
    EXPECT_NE(payslip.find(want), std::string::npos) << want << " in\n" << payslip;
  }
  EXPECT_EQ(payslip.find(": KSh 0.00"), std::string::npos) << "no line of nothing:\n" << payslip;
  const std::string card = test_support::pdf_text(built->p9.bytes, "final-p9");
  // Month 03 is the run's period. It is the only run of the year, so the year to date below
  // repeats its gross and PAYE.
  EXPECT_NE(card.find("Month 03: gross KSh 30,000.00, chargeable KSh 26,925.00, PAYE KSh 731.25"),
            std::string::npos)
      << card;
  EXPECT_NE(card.find("Year to date: gross KSh 30,000.00, PAYE KSh 731.25"), std::string::npos);
}

TEST_F(FinalPayTest, UntilHrHoldsExitsThereAreNone) {
  install_payroll_exit_loader(nullptr);
  EXPECT_EQ(refusal("exitSettlementFiles", {Json("x-1")}), "NOT_FOUND: Exit not found");
  // The number is refused before any loader is asked, so the answer is not "Exit not found".
  EXPECT_EQ(refusal("exitSettlementFiles", {Json(1)}), "INVALID_INPUT: Enter a text value");
  books().session_actor = test_support::member_actor({"hr.view"});
  // The same unknown exit now gives HR_FORBIDDEN, which shows that the grant is checked before the
  // lookup.
  EXPECT_EQ(exit_final_pay_files(books(), "x-1").error().code, "HR_FORBIDDEN");
}

}  // namespace
}  // namespace tavoro::db
