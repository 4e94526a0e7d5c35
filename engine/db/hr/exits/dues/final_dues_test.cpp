// The final dues of a leaver against figures worked by hand, the figure
// overrides and their notes, and the two-thirds cap on recoveries.
#include "db/hr/exits/dues/final_dues.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "db/hr/documents/hr_file.hpp"
#include "db/hr/exits/dues/testing/dues_fixture.hpp"
#include "db/hr/overtime/overtime_claims.hpp"

namespace tavoro::db {
namespace {

using core::Json;
using test_support::pay_record;
using test_support::TypeRow;

std::vector<std::string> codes(const std::vector<HrWarning>& warnings) {
  std::vector<std::string> out;
  for (const HrWarning& warning : warnings) out.push_back(warning.code);
  return out;
}

// The note has a default because an override without one is refused, so a test spells out a note
// only when the note is what it checks. The value is plain Json, which lets the refusal cases pass
// a wrong type such as "100" or 1.5 through the same helper.
ExitOverride figure(std::string field, Json value, std::string note = "Agreed with the leaver") {
  return ExitOverride{
      .field = std::move(field), .value = core::RawJson(std::move(value)), .note = std::move(note)};
}

class FinalDuesTest : public test_support::DuesTest {
 public:
  // The base set-up has to run first, since the leave type and the employee are written into the
  // book it prepares. The clock stands at 20 February, after the 14 February on which these
  // leavers finish. Every test then has e-1 on 52,000.00 a month since 1 January 2025.
  void SetUp() override {
    DuesTest::SetUp();
    host->now = "2025-02-20T09:00:00.000Z";
    add_type(TypeRow{.id = "annual", .accrual = "monthly", .pack_key = "ke.annual"});
    put("e-1", pay_record("Achieng", 52'000'00, "2025-01-01"));
  }

  core::Result<FinalDues> dues(const ExitInput& input) {
    return compute_final_dues(books(), input);
  }
};

TEST_F(FinalDuesTest, AMonthlyLeaverIsPaidWhatTheHandFiguresSayLessWhatTheyHold) {
  // Hours are in thousandths and the rate in basis points, so 4'000 at 15'000 is four hours at one
  // and a half times.
  approved_overtime("ot-1", "e-1", "2025-02-11", 4'000, 15'000);
  salary_advance("e-1", 10'000'00, "2025-02-03");
  const std::string laptop = asset_held_by("e-1", 30'000'00, "2025-01-10");
  ExitInput input = resignation("e-1", "2025-02-14");
  // Notice from 7 February to the last day, the 14th, covers 7 of the 28 days. With the mode
  // Waived the other 21 are paid to the leaver; RecoveredFromEmployee, used in the letter test,
  // turns the same sum negative.
  input.notice_given_on = "2025-02-07";
  input.notice_mode = NoticeMode::Waived;

  const auto got = dues(input);
  ASSERT_TRUE(got) << got.error().message;
  // February 2025 has 20 weekdays and no holiday; 3 to 14 February are 10.
  EXPECT_EQ(got->salary_to_last_day.amount, 26'000'00) << "52,000 x 10 / 20";
  // One month complete of 21 days a year: 1.75 days.
  EXPECT_EQ(got->leave_days_milli, 1'750);
  EXPECT_EQ(got->leave_pay.amount, 4'200'00) << "52,000 x 1.75 x 12 / 260";
  EXPECT_EQ(got->notice_days, 28u);
  // Worked from the month's pay, not from the printed day rate: 21 x 1,733.33 would give
  // 36,399.93.
  EXPECT_EQ(got->notice_pay.amount, 36'400'00) << "28 - 7 given = 21 days x 52,000 / 30";
  EXPECT_EQ(got->severance.amount, 0) << "not a redundancy";
  EXPECT_EQ(got->overtime_due.amount, 1'600'00) << "52,000 x 12 x 4h x 1.5 / (45h x 52)";
  // 26,000 + 4,200 + 36,400 + 1,600, with nothing for severance.
  EXPECT_EQ(got->gross, 68'200'00);
  // The vectors are compared whole, so the order counts too: the asset comes before the advance.
  // The asset's tag is read back from the book because the fixture does not choose it. Neither
  // recovery has consent on file, which is what raises recovery_consent below.
  EXPECT_EQ(
      got->recoveries,
      (std::vector<DuesRecovery>{
          {.source = "asset:" + laptop,
           .amount = 30'000'00,
           .note = "Asset carrying value; confirm return or an agreed recovery",
           .label = "Asset " + rows_text("SELECT tag FROM assets WHERE id=?", {laptop}) + " Laptop",
           .consent_on_file = false},
          {"advance", 10'000'00, "Outstanding salary advance", "Salary advance", false}}));
  // The recoveries come to 40,000, and 68,200 - 40,000 leaves 28,200. Two thirds of the gross is
  // about 45,466, so the cap is not reached and no warning is expected for it.
  EXPECT_EQ(got->net_before_tax, 28'200'00);
  EXPECT_EQ(got->basis.statutory_day_rate, 1'733'33) << "52,000 / 30";
  EXPECT_EQ(got->basis.leave_day_rate, 2'400'00) << "52,000 x 12 / 260";
  EXPECT_EQ(got->basis.working_days_per_year, 260u);
  EXPECT_EQ(got->source_items.size(), 1u);
  EXPECT_EQ(got->source_items[0].definition.id, "overtime:ot-1");
  EXPECT_EQ(got->source_items[0].rate, 1'600'00);
  EXPECT_FALSE(got->deductions_cap_warning);
  EXPECT_EQ(codes(got->warnings),
            (std::vector<std::string>{"recovery_consent", "dues_tax_flags_unverified"}));
  EXPECT_EQ(rows_text("SELECT COUNT(*) AS a FROM exits"), "0") << "the dues write nothing";
}

// 12,000 a week is 12,000 x 52 / 12 = 52,000 a month, which is why four hours come to the same
// 1,600.00 as for the monthly leaver.
TEST_F(FinalDuesTest, AWeeklyLeaversOvertimeIsPricedAsTheirClaimIs) {
  EmployeeInput weekly = pay_record("Baraka", 12'000'00, "2025-01-01");
  weekly.frequency = PayFrequency::Weekly;
  put("e-2", weekly);
  approved_overtime("ot-2", "e-2", "2025-02-11", 4'000, 15'000);

  const auto got = dues(resignation("e-2", "2025-02-14"));
  ASSERT_TRUE(got) << got.error().message;
  const auto leaver = employee_on_last_day(books(), "e-2", "2025-02-14");
  ASSERT_TRUE(leaver);
  // The dues are held both to the estimate a claim gets and to a fixed figure: the first shows
  // that the two agree, the second fails if both move together.
  const auto claim = estimate_overtime_amount(*leaver, 4'000, 15'000);
  ASSERT_TRUE(claim);
  EXPECT_EQ(got->overtime_due.amount, *claim);
  EXPECT_EQ(got->overtime_due.amount, 1'600'00) << "12,000 a week x 4h x 1.5 / 45h";
}

// A week's or a day's pay is a month's worth only as a fraction (52 weeks or
// the working days of a year, over twelve): each figure drawn from it is
// rounded once, so 35 days at a day's rate are 35 of those days to the cent.
TEST_F(FinalDuesTest, PayByTheWeekOrDayIsRoundedOnceInEachFigure) {
  struct Case {
    PayFrequency frequency;
    core::Amount basic;
    core::Amount leave_day_rate;  // hand figure
    core::Amount leave_pay;       // 35 days at that rate
  };
  // Rounding the daily case's month first gives 27,083.33, and 27,083.33 x 12 x 35 / 260 falls a
  // cent short. The weekly month, 30,337.666..., rounds up to 30,337.67 and ends a cent over. The
  // two cases so catch an early rounding in either direction.
  const Case cases[] = {
      // 1,250 x 260 / 12 x 12 / 260; rounding the month's worth first gave 43,749.99.
      {PayFrequency::Daily, 1'250'00, 1'250'00, 43'750'00},
      // 7,001 x 52 / 12 x 12 / 260 = 1,400.20 a day; 35 days: 49,007.00, not 49,007.01.
      {PayFrequency::Weekly, 7'001'00, 1'400'20, 49'007'00},
  };
  for (const Case& one : cases) {
    SCOPED_TRACE(static_cast<int>(one.frequency));
    // Adding 2 to the enum's number gives each case its own employee, and for numbers from 0 up
    // keeps clear of the e-1 made in SetUp.
    const std::string id = "e-" + std::to_string(static_cast<int>(one.frequency) + 2);
    EmployeeInput record = pay_record("Baraka", one.basic, "2025-01-01");
    record.frequency = one.frequency;
    put(id, record);
    ExitInput input = resignation(id, "2025-02-14");
    // 35'000 thousandths are 35 days. Fixing the days takes accrual out of the sum, so that only
    // the rate and its rounding are tested.
    input.overrides = {figure("leaveDaysMilli", 35'000)};
    const auto got = dues(input);
    ASSERT_TRUE(got) << got.error().message;
    EXPECT_EQ(got->basis.working_days_per_year, 260u);
    EXPECT_EQ(got->basis.leave_day_rate, one.leave_day_rate);
    EXPECT_EQ(got->leave_pay.amount, one.leave_pay);
  }
}

TEST_F(FinalDuesTest, OverridesChangeTheirFigureAndTravelWithTheirNotes) {
  salary_advance("e-1", 10'000'00, "2025-02-03");
  ExitInput input = resignation("e-1", "2025-02-14");
  // An override names its target in one of three ways: a line ("salary"), a flag of a line
  // ("salary.taxable") or a recovery by its source ("recovery:advance"). The first two may stand
  // together, because they are different fields.
  input.overrides = {figure("salary", 20'000'00), figure("salary.taxable", false),
                     figure("recovery:advance", 4'000'00, "Half forgiven"),
                     figure("recovery:uniform", 1'500'00, "Not returned"),
                     figure("service_pay", 5'000'00, "CBA gratuity")};
  const auto got = dues(input);
  ASSERT_TRUE(got) << got.error().message;
  EXPECT_EQ(got->salary_to_last_day.amount, 20'000'00);
  EXPECT_FALSE(got->salary_to_last_day.taxable);
  EXPECT_TRUE(got->salary_to_last_day.nssf) << "only the flag named changes";
  EXPECT_EQ(got->service_pay.amount, 5'000'00);
  // The advance keeps its place and its label and takes the new amount and note. No recorded
  // recovery has the source "uniform", so that one is added after it with an empty label.
  EXPECT_EQ(got->recoveries, (std::vector<DuesRecovery>{
                                 {"advance", 4'000'00, "Half forgiven", "Salary advance", false},
                                 {"uniform", 1'500'00, "Not returned", "", false}}))
      << "the advance replaced, not repeated";
  EXPECT_EQ(got->overrides, input.overrides);

  struct Refused {
    ExitOverride override;
    std::string message;
  };
  const Refused refusals[] = {
      {figure("salary", 1, "  "), "Add a note for every changed figure"},
      {figure("recovery:", 100), "Name the recovery source"},
      {figure("recovery:advance", -1), "A recovery must be non-negative"},
      {figure("recovery:advance", "100"), "Enter whole minor units for the recovery"},
      {figure("salary", 1.5), "Enter whole minor units for the amount"},
      {figure("salary.ahl", "no"), "A component flag must be true or false"},
      {figure("severance", -1), "Earnings must be non-negative; record a recovery instead"},
      {figure("leaveDaysMilli", 3'660'001), "Check the leave days in thousandths"},
      {figure("dayRateDivisor", 367), "Check the override's whole-number value and unit"},
      {figure("leavePayBasis", "weekly"), "Choose a listed leave-pay basis"},
  };
  // The exit itself is the same sound resignation each time, so the one override is all that can
  // cause the refusal.
  for (const Refused& refused : refusals) {
    ExitInput bad = resignation("e-1", "2025-02-14");
    bad.overrides = {refused.override};
    const auto failed = dues(bad);
    ASSERT_FALSE(failed) << refused.override.field;
    EXPECT_EQ(failed.error().message, refused.message) << refused.override.field;
  }
}

TEST_F(FinalDuesTest, RecoveriesPastTwoThirdsOfTheDuesAreFlagged) {
  struct Case {
    core::Amount salary;
    core::Amount recovered;
    bool flagged;
  };
  // Two thirds of 300.00 is 200.00: a recovery of exactly that passes, and one cent more is
  // flagged. With no dues at all, even a single cent is past the cap.
  const Case cases[] = {{300'00, 200'00, false}, {300'00, 200'01, true}, {0, 1, true}};
  for (const Case& c : cases) {
    ExitInput input = resignation("e-1", "2025-02-14");
    input.procedure.recovery_contract_clause = "Clause 12";
    // Zero leave days leave the salary as the whole of the dues, so the cap is measured against a
    // known figure.
    input.overrides = {figure("salary", c.salary), figure("leaveDaysMilli", 0),
                       figure("recovery:uniform", c.recovered)};
    const auto got = dues(input);
    ASSERT_TRUE(got) << got.error().message;
    const std::vector<std::string> found = codes(got->warnings);
    EXPECT_EQ(got->deductions_cap_warning.has_value(), c.flagged) << c.recovered;
    EXPECT_EQ(std::ranges::count(found, "deductions_cap"), c.flagged ? 1 : 0) << c.recovered;
    EXPECT_EQ(std::ranges::count(found, "recovery_consent"), 0) << "the clause is consent";
    if (c.flagged && got->deductions_cap_warning) {
      EXPECT_EQ(got->deductions_cap_warning->law, "EA s.19(3)");
    }
  }
}

TEST_F(FinalDuesTest, ADeathPaysTheEstateAndAsksForItsPapers) {
  // The helper's resignation is turned into a death, and the payee is sent with its defaults. The
  // result must name the estate, and the request for its papers must be the last warning.
  ExitInput input = resignation("e-1", "2025-02-14");
  input.reason = ExitReason::Death;
  input.payee = ExitPayee{};
  const auto got = dues(input);
  ASSERT_TRUE(got) << got.error().message;
  EXPECT_EQ(got->payee, (ExitPayee{.kind = PayeeKind::Estate}));
  EXPECT_EQ(codes(got->warnings).back(), "estate_documents");
}

TEST_F(FinalDuesTest, TheLetterPrintsTheFrozenDuesLineByLine) {
  salary_advance("e-1", 10'000'00, "2025-02-03");
  ExitInput input = resignation("e-1", "2025-02-14");
  input.notice_given_on = "2025-02-07";
  input.notice_mode = NoticeMode::RecoveredFromEmployee;
  // A draft is stored with "{}" for its dues, so there are no figures for a letter to print.
  stored_exit("x-draft", input, "draft");
  EXPECT_EQ(refusal("exitLetterPdf", {Json("x-draft")}),
            "INVALID_INPUT: Submit final dues before producing the settlement letter");

  const auto frozen = dues(input);
  ASSERT_TRUE(frozen) << frozen.error().message;
  // The dues are computed once and stored as text with the submitted exit. The letter below is
  // compared with lines that match those stored figures.
  stored_exit("x-1", input, "submitted", final_dues_text(*frozen));
  // 26,000 + 4,200 - 36,400 gives -6,200, and the advance of 10,000 takes the net to -16,200.
  const std::vector<std::string> lines{
      "Duka", "Employee: Achieng", "Last day: 14 Feb 2025", "", "Statutory day rate: basic / 30",
      "Leave pay: basic × 12 / 260 working days", "Salary: KSh 26,000.00",
      "Leave pay: KSh 4,200.00", "Notice pay: -KSh 36,400.00", "Severance: KSh 0.00",
      "Service pay: KSh 0.00", "Overtime: KSh 0.00", "Reimbursements: KSh 0.00",
      // The notice owed back is its own negative line, not a second recovery; the
      // advance is named as a person reads it, money with the book's currency.
      "Recovery (Salary advance): KSh 10,000.00", "Net before statutory deductions: -KSh 16,200.00",
      "The posted final payslip shows statutory deductions and the amount payable."};
  // The expected file is built by the same PDF helpers, so this checks the lines, the title and
  // the file name, not the drawing of the PDF.
  EXPECT_EQ(ok("exitLetterPdf", {Json("x-1")}),
            serialize_hr_file(hr_pdf_file("final-dues-achieng-2025-02-14", "Final dues", lines)));
  // This comes last because it changes who is acting for the calls that follow. The same exit that
  // gave a letter a moment ago is now refused for want of a role.
  as_hr({"hr.view", "hr.edit"});
  EXPECT_EQ(refusal("exitLetterPdf", {Json("x-1")}),
            "HR_FORBIDDEN: You don't have access to this. Ask the owner for the right role.");
}

}  // namespace
}  // namespace tavoro::db
