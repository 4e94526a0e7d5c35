/*
 * Pins the cap boundaries and the run sums. The cap cases use bare lines from line_of, with gross,
 * deductions and items chosen to land exactly on a cap or one cent over it. The sums test runs
 * compute_payroll_line twice, with and without items, and holds the totals against those two
 * results and a few fixed figures.
 */
#include "db/payroll/result/run_totals.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/payroll/result/line_calculation.hpp"
#include "db/payroll/testing/payroll_fixture.hpp"

namespace tavoro::db {
namespace {

using test_support::one_of;
using test_support::pay_item;
using K = PayItemKind;
using T = PayItemTreatment;

// A line whose result has this gross and total deductions, carrying the items.
PayrollLine line_of(core::Amount gross, core::Amount deductions,
                    std::vector<PayrollItem> items = {}) {
  // Fields not set here keep their defaults. The deductions are not derived from the items, so a
  // case can move one cap without the other: "no gross" has deductions of 1 beside a loan of
  // 1,500,000.
  PayrollLine line;
  line.employee.data.name = "Wanjiru";
  line.result.gross = gross;
  line.result.total_deductions = deductions;
  line.input.items = std::move(items);
  return line;
}

// Keeps the order of the warnings, so comparing the codes checks their order as well as their
// presence.
std::vector<std::string> codes(const std::vector<PayrollWarning>& warnings) {
  std::vector<std::string> out;
  for (const PayrollWarning& one : warnings) out.push_back(one.code);
  return out;
}

TEST(DeductionCaps, OnlyMoreThanACapWarns) {
  // The caps come from the pack itself, so a change to its fractions moves the boundaries that the
  // amounts below are built on.
  const pack_ke::DeductionCaps kenya = pack_ke::ke_hr_pack().deduction_caps;
  // Exactly half of the 3,000,000 gross used below, which leaves the advance of one cent to tip
  // the sum over the loan cap.
  const PayrollItem loan = one_of(pay_item("loan", K::Deduction, T::Loan, false, false), 1'500'000);
  const PayrollItem advance_cent =
      one_of(pay_item("advance", K::Deduction, T::Advance, false, false), 1);
  struct Case {
    const char* name;
    PayrollLine line;
    std::vector<std::string> want;
  };
  // Two-thirds of 3,000,000 is 2,000,000, and half is 1,500,000. The loan cases keep total
  // deductions well under two-thirds, so that only the loan cap can warn.
  const Case cases[] = {
      {"two-thirds exactly", line_of(3'000'000, 2'000'000), {}},
      {"a cent over two-thirds", line_of(3'000'000, 2'000'001), {"deduction_cap_total"}},
      {"half in loans", line_of(3'000'000, 1'500'000, {loan}), {}},
      {"a cent over half in loans and advances",
       line_of(3'000'000, 1'500'001, {loan, advance_cent}),
       {"deduction_cap_loan"}},
      {"no gross", line_of(0, 1, {loan}), {"deduction_cap_total", "deduction_cap_loan"}},
  };
  for (const Case& c : cases) {
    const auto warned = deduction_caps_with(kenya, std::vector<PayrollLine>{c.line});
    ASSERT_TRUE(warned) << c.name;
    EXPECT_EQ(codes(*warned), c.want) << c.name;
  }
  // A line with no gross breaks both caps, which is why indexes 0 and 1 can be read without a size
  // check.
  const auto texts = deduction_caps_with(kenya, std::vector<PayrollLine>{line_of(0, 1, {loan})});
  EXPECT_EQ((*texts)[0].text, "Wanjiru: deductions are over 2/3 of wages.");
  EXPECT_EQ((*texts)[0].law, "EA s.19(3)");
  EXPECT_EQ((*texts)[1].text, "Wanjiru: the loan instalment is over 50% of wages.");
  EXPECT_EQ((*texts)[1].law, "EA s.19(1)(h)");
  EXPECT_TRUE((*texts)[1].overridable);

  pack_ke::DeductionCaps off = kenya;
  // The denominator alone switches the total cap off; the numerator keeps its value.
  off.total_denominator = 0;
  off.loan_bps = 0;
  EXPECT_TRUE(deduction_caps_with(off, std::vector<PayrollLine>{line_of(0, 1, {loan})})->empty());
}

TEST(RunTotals, TheSumsOfTheLinesResults) {
  EXPECT_EQ(sum_payroll_totals({}), PayrollTotals{}) << "an empty run";
  // Only the account tells this one from the welfare deduction, so it tests that condition by
  // itself.
  PayItemDefinition booked = pay_item("union", K::Deduction, T::Ordinary, false, false);
  booked.account_id = "acc-1";
  // Two items count as voluntary, 100,000 + 20,000 = 120,000. The loan is out by its treatment,
  // the union item by its account and the unpaid leave by being taxable.
  const std::vector<PayrollItem> items = {
      one_of(pay_item("sacco", K::Deduction, T::Sacco, false, false), 100'000),
      one_of(pay_item("welfare", K::Deduction, T::Ordinary, false, false), 20'000),
      one_of(pay_item("loan", K::Deduction, T::Loan, false, false), 200'000),
      one_of(booked, 50'000),
      one_of(pay_item("unpaid_leave", K::Deduction, T::Ordinary, true, true), 10'000)};
  PayrollLineInput input{.basic_pay = 10'000'000,
                         .basic_units_milli = std::nullopt,
                         .items = items,
                         .overrides = {},
                         .hr_note = std::nullopt};
  const Employee employee{
      .id = "e-1", .data = test_support::pay_record("Wanjiru", 0), .warnings = {}};
  const auto june = test_support::month_of("2025-06-01", "2025-06-30");
  const auto first = compute_payroll_line("l-1", "r-1", employee, input, june);
  // The second line has the same basic pay but no items, so the expected voluntary total comes
  // from the first line alone.
  input.items.clear();
  const auto second = compute_payroll_line("l-2", "r-1", employee, input, june);
  ASSERT_TRUE(first && second);
  const std::vector<PayrollLine> lines = {*first, *second};
  const auto totals = sum_payroll_totals(lines);
  ASSERT_TRUE(totals) << totals.error().message;
  EXPECT_EQ(totals->voluntary, 120'000) << "the SACCO and welfare deductions only";
  EXPECT_EQ(totals->gross, first->result.gross + second->result.gross);
  // Doubling the employee's share stands for both shares, which holds only while the employer's
  // share equals it.
  EXPECT_EQ(totals->nssf, 2 * (first->result.nssf.employee + second->result.nssf.employee));
  EXPECT_EQ(totals->housing, first->result.ahl.employee * 2 + second->result.ahl.employee * 2);
  // A fixed figure for the two lines together, so a changed levy shows here, unlike in the checks
  // that compare with the results themselves.
  EXPECT_EQ(totals->nita, 10'000);
  EXPECT_EQ(totals->net, first->result.net_pay + second->result.net_pay);
  EXPECT_EQ(totals->employer_costs, first->result.employer.total + second->result.employer.total);
  EXPECT_EQ(payroll_totals_to_json(*totals).begin().key(), "gross");

  // The first line still fits, as 0 plus the maximum; adding the second goes past it, and the
  // whole call fails.
  PayrollLine huge = line_of(core::kMaxSafeAmount, 0);
  EXPECT_EQ(sum_payroll_totals(std::vector<PayrollLine>{huge, huge}).error().code,
            "INVALID_AMOUNT");
}

}  // namespace
}  // namespace tavoro::db
