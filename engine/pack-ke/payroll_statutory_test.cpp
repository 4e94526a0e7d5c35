/*
 * Checks the payroll arithmetic against figures worked out by hand, from picking a rate set to the
 * serialized record. Most tests run a table of cases through one function and label failures with
 * the input or a reason. Whole pays come first, then the tier, band and rounding helpers alone,
 * then the two steps that rework a finished result. Refusals are compared by message, so the order
 * of checks and the wording are both fixed here.
 */
#include "pack-ke/payroll_statutory.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <nlohmann/json.hpp>
#include <string>

namespace tavoro::pack_ke {
namespace {

// Shillings and cents, as the figures are read off a payslip.
constexpr core::Amount kes(core::Amount shillings, core::Amount cents = 0) {
  // The second argument is cents, not a decimal part: kes(412, 50) is 41,250 cents and kes(10'909,
  // 9) is 10,909.09 shillings.
  return shillings * 100 + cents;
}

// Uses EXPECT because a fatal ASSERT needs a function returning void. A failed lookup is recorded
// and an empty set returned, so the calling test goes on.
KePayrollRates rates_on(std::string_view date) {
  core::Result<KePayrollRates> rates = ke_payroll_rates_on(date);
  EXPECT_TRUE(rates) << date;
  return rates ? *rates : KePayrollRates{};
}

// A resident's monthly pay with no premiums, pension or exemption, every gross
// the same.
core::Result<KePayrollResult> plain_pay(core::Amount gross, const KePayrollRates& rates) {
  // The result is handed back unchecked, so tests of failures can use this too.
  return ke_statutory_deductions(KeStatutoryInput{.gross = gross}, rates, gross, gross,
                                 KeResidency::Resident, 0);
}

// The dates sit on the edges: the first day of each set, the last day before the second takes
// over, and a day years later, which shows that the latest set has no end.
TEST(PayrollStatutory, PicksTheSetInEffectOnThePayDate) {
  struct Case {
    std::string_view date;
    std::string_view start;
    bool verified;
    core::Amount lower, upper;
  };
  for (const Case& c : {Case{"2025-02-01", "2025-02-01", false, kes(8'000), kes(72'000)},
                        Case{"2025-06-30", "2025-02-01", false, kes(8'000), kes(72'000)},
                        Case{"2026-01-31", "2025-02-01", false, kes(8'000), kes(72'000)},
                        Case{"2026-02-01", "2026-02-01", true, kes(9'000), kes(108'000)},
                        Case{"2031-12-31", "2026-02-01", true, kes(9'000), kes(108'000)}}) {
    const core::Result<KePayrollRates> rates = ke_payroll_rates_on(c.date);
    ASSERT_TRUE(rates) << c.date;
    EXPECT_EQ(rates->start_date, c.start) << c.date;
    EXPECT_EQ(rates->verified, c.verified) << c.date;
    EXPECT_EQ(rates->nssf.lower_limit, c.lower) << c.date;
    EXPECT_EQ(rates->nssf.upper_limit, c.upper) << c.date;
  }
}

// Covers the day before the first set, an empty date, and a much earlier year with the same month
// and day as a start date. The message must repeat each as given, so the empty one ends in "asked
// for )".
TEST(PayrollStatutory, RefusesAPayDateBeforeTheFirstSetNamingTheDateAsGiven) {
  for (std::string_view date : {"2025-01-31", "2024-12-31", "", "1999-02-01"}) {
    const core::Result<KePayrollRates> rates = ke_payroll_rates_on(date);
    ASSERT_FALSE(rates) << date;
    EXPECT_EQ(rates.error().code, "INVALID_PAYROLL_INPUT");
    EXPECT_EQ(rates.error().message,
              "No Kenyan payroll rates before 2025-02-01 (asked for " + std::string(date) + ")");
  }
}

// Compares whole sets, so a change to any figure, the law text or the flag fails here. The
// expected values are written out again rather than taken from the code under test.
TEST(PayrollStatutory, TheTwoSetsHoldTheStatutoryFigures) {
  const std::vector<KePayeBandRate> bands = {{kes(24'000), 1000},
                                             {kes(32'333), 2500},
                                             {kes(500'000), 3000},
                                             {kes(800'000), 3250},
                                             {std::nullopt, 3500}};
  KePayrollRates first{
      .start_date = "2025-02-01",
      .paye_bands = bands,
      .personal_relief = kes(2'400),
      .insurance_relief = {.cap = kes(5'000), .rate_bps = 1500},
      .shif = {.minimum = kes(300), .rate_bps = 275},
      .nssf = {.lower_limit = kes(8'000), .upper_limit = kes(72'000), .rate_bps = 600},
      .nita = kes(50),
      .pension_cap = {.cap = kes(30'000), .rate_bps = 3000},
      .mortgage_interest_cap = kes(30'000),
      .ahl_rate_bps = 150,
      .law =
          "ITA Third Schedule (FA 2023); Tax Laws (Amendment) Act 2024; SHI Regulations 2024; "
          "Affordable Housing Act 2024; NSSF Act Year 3",
      .verified = false,
  };
  EXPECT_EQ(rates_on("2025-02-01"), first);

  // Starting from a copy of the first set states that only the date, NSSF limits, law and flag
  // change between the two.
  KePayrollRates second = first;
  second.start_date = "2026-02-01";
  second.nssf = {.lower_limit = kes(9'000), .upper_limit = kes(108'000), .rate_bps = 600};
  second.law =
      "ITA as at 1 Jul 2026 (Finance Act 2026 left bands and reliefs unchanged); SHI Regulations "
      "2024; Affordable Housing Act 2024; NSSF Year 4 notice (Feb 2026)";
  second.verified = true;
  EXPECT_EQ(rates_on("2026-02-01"), second);

  // The shared amounts alone, with nothing of a dated row filled in.
  KePayrollRates undated = ke_payroll_rates(9'000, 108'000);
  EXPECT_EQ(undated.start_date, "");
  EXPECT_EQ(undated.law, "");
  EXPECT_FALSE(undated.verified);
  // Filling in the three dated fields must give exactly the second set, which proves that nothing
  // else is left for the dated table to supply.
  undated.start_date = second.start_date;
  undated.law = second.law;
  undated.verified = true;
  EXPECT_EQ(undated, second);
}

// The three pays end in different places. At 15,000 the tax of 1,346.25 is below the personal
// relief, so PAYE is 0. At 50,000 the taxable 44,875 is taxed 8,245.85, less 2,400 is 5,845.85. At
// 100,000 the gross is above the upper NSSF limit, so tier II stops at 6% of 64,000 = 3,840.
TEST(PayrollStatutory, WorksOutAResidentsMonthlyPayUnderTheFirstSet) {
  struct Case {
    core::Amount gross, tier_i, tier_ii, shif, ahl, taxable, paye, net_pay, employer_cost;
  };
  const KePayrollRates rates = rates_on("2025-02-01");
  for (const Case& c : {Case{kes(15'000), kes(480), kes(420), kes(412, 50), kes(225),
                             kes(13'462, 50), 0, kes(13'462, 50), kes(16'175)},
                        Case{kes(50'000), kes(480), kes(2'520), kes(1'375), kes(750), kes(44'875),
                             kes(5'845, 85), kes(39'029, 15), kes(53'800)},
                        Case{kes(100'000), kes(480), kes(3'840), kes(2'750), kes(1'500),
                             kes(91'430), kes(19'812, 35), kes(71'617, 65), kes(105'870)}}) {
    const core::Result<KePayrollResult> pay = plain_pay(c.gross, rates);
    ASSERT_TRUE(pay) << c.gross;
    const KePayrollResult& r = *pay;
    EXPECT_EQ(r.gross, c.gross);
    EXPECT_EQ(r.nssf, (KePayrollResultNssf{c.tier_i, c.tier_ii, c.tier_i + c.tier_ii,
                                           c.tier_i + c.tier_ii}))
        << c.gross;
    EXPECT_EQ(r.shif, c.shif) << c.gross;
    EXPECT_EQ(r.ahl, (KePayrollResultAhl{c.ahl, c.ahl})) << c.gross;
    EXPECT_EQ(r.pension, (KePayrollResultPension{0, 0})) << c.gross;
    EXPECT_EQ(r.taxable_pay, c.taxable) << c.gross;
    EXPECT_EQ(r.personal_relief, kes(2'400)) << c.gross;
    EXPECT_EQ(r.insurance_relief, 0) << c.gross;
    EXPECT_EQ(r.paye, c.paye) << c.gross;
    // With PAYE at 0 the tax cannot be derived from it, as the relief was larger than the tax.
    if (c.paye > 0) {
      EXPECT_EQ(r.tax_before_relief, c.paye + kes(2'400)) << c.gross;
    }
    EXPECT_EQ(r.net_pay, c.net_pay) << c.gross;
    // With no pension paid, everything between gross and net is a statutory deduction.
    EXPECT_EQ(r.total_deductions, c.gross - c.net_pay) << c.gross;
    EXPECT_EQ(r.employer, (KePayrollResultEmployer{c.tier_i + c.tier_ii, c.ahl, kes(50),
                                                   c.tier_i + c.tier_ii + c.ahl + kes(50)}))
        << c.gross;
    EXPECT_EQ(r.employer_cost, c.employer_cost) << c.gross;
    EXPECT_EQ(r.bands.size(), 5u) << c.gross;
  }
}

TEST(PayrollStatutory, TheSecondSetWidensBothNssfTiers) {
  const core::Result<KePayrollResult> pay = plain_pay(kes(100'000), rates_on("2026-02-01"));
  ASSERT_TRUE(pay);
  EXPECT_EQ(pay->nssf, (KePayrollResultNssf{kes(540), kes(5'460), kes(6'000), kes(6'000)}));
  EXPECT_EQ(pay->taxable_pay, kes(89'750));
  EXPECT_EQ(pay->paye, kes(19'308, 35));
  EXPECT_EQ(pay->employer_cost, kes(107'550));
}

TEST(PayrollStatutory, ResultRecordKeepsItsKeysInOrderWithTheOpenBandUnbounded) {
  const core::Result<KePayrollResult> pay = plain_pay(kes(50'000), rates_on("2025-02-01"));
  ASSERT_TRUE(pay);
  // The expected text is parsed and dumped again, so its line breaks and spaces do not count.
  // Amounts are cents: 5000000 is 50,000 shillings. The two bands above the taxable pay are
  // present with zeros.
  EXPECT_EQ(serialize_ke_payroll_result(*pay).dump(), core::parse_json(R"({"gross":5000000,
      "nssf":{"tierI":48000,"tierII":252000,"employee":300000,"employer":300000},
      "shif":137500,"ahl":{"employee":75000,"employer":75000},
      "pension":{"paid":0,"deductible":0},"taxablePay":4487500,
      "bands":[
        {"from":0,"upTo":2400000,"rateBps":1000,"amount":2400000,"tax":240000},
        {"from":2400000,"upTo":3233300,"rateBps":2500,"amount":833300,"tax":208325},
        {"from":3233300,"upTo":50000000,"rateBps":3000,"amount":1254200,"tax":376260},
        {"from":50000000,"upTo":80000000,"rateBps":3250,"amount":0,"tax":0},
        {"from":80000000,"upTo":null,"rateBps":3500,"amount":0,"tax":0}],
      "taxBeforeRelief":824585,"personalRelief":240000,"insuranceRelief":0,"paye":584585,
      "totalDeductions":1097085,"netPay":3902915,
      "employer":{"nssf":300000,"ahl":75000,"nita":5000,"total":380000},
      "employerCost":5380000})")
                                                          .dump());
}

// On 10,000 the share is 275 and is raised; a single cent of pay already owes the full 300; 11,000
// gives 302.50, just above the minimum. Zero pay is the one case that escapes it.
TEST(PayrollStatutory, ShifIsRaisedToItsMinimumButNothingIsDueOnNoPay) {
  struct Case {
    core::Amount gross, shif;
  };
  const KePayrollRates rates = rates_on("2025-02-01");
  for (const Case& c :
       {Case{kes(10'000), kes(300)}, Case{1, kes(300)},
        // 2.75 % of 10,909.09 is 299.999975, which rounds to the minimum.
        Case{kes(10'909, 9), kes(300)}, Case{kes(11'000), kes(302, 50)}, Case{0, 0}}) {
    const core::Result<KePayrollResult> pay = plain_pay(c.gross, rates);
    ASSERT_TRUE(pay) << c.gross;
    EXPECT_EQ(pay->shif, c.shif) << c.gross;
  }
  // NITA is a flat amount and the personal relief exceeds the tax, so both could show up on no
  // pay: one as a cost, the other as negative PAYE. Neither may.
  const core::Result<KePayrollResult> nothing = plain_pay(0, rates);
  ASSERT_TRUE(nothing);
  EXPECT_EQ(nothing->employer, (KePayrollResultEmployer{0, 0, 0, 0}));
  EXPECT_EQ(nothing->paye, 0);
  EXPECT_EQ(nothing->net_pay, 0);
  EXPECT_EQ(nothing->employer_cost, 0);
}

// NSSF is 4,320 on 200,000, so the fixed cap leaves 30,000 - 4,320 = 25,680. On 10,000 the 30%
// share is 3,000 and NSSF 600, leaving 2,400. A cap of 1,000 is below the NSSF of 4,320, so
// nothing is deductible although 5,000 is paid.
TEST(PayrollStatutory, PensionIsDeductibleUpToTheCapLessTheEmployeeNssf) {
  struct Case {
    std::string_view why;
    core::Amount gross;
    std::optional<core::Amount> pension;
    core::Amount pension_cap;
    core::Amount paid, deductible;
  };
  for (const Case& c : {
           Case{"fixed cap binds", kes(200'000), kes(40'000), kes(30'000), kes(40'000),
                kes(25'680)},
           Case{"contribution under the cap", kes(200'000), kes(10'000), kes(30'000), kes(10'000),
                kes(10'000)},
           Case{"share of gross binds", kes(50'000), kes(40'000), kes(30'000), kes(40'000),
                kes(12'000)},
           Case{"small pay", kes(10'000), kes(5'000), kes(30'000), kes(5'000), kes(2'400)},
           Case{"NSSF above the cap", kes(100'000), kes(5'000), kes(1'000), kes(5'000), 0},
           Case{"none paid", kes(100'000), std::nullopt, kes(30'000), 0, 0},
       }) {
    // A fresh set for each case, so the changed cap does not reach the next one.
    KePayrollRates rates = rates_on("2025-02-01");
    rates.pension_cap.cap = c.pension_cap;
    const core::Result<KePayrollResult> pay =
        ke_statutory_deductions(KeStatutoryInput{.gross = c.gross, .pension = c.pension}, rates,
                                c.gross, c.gross, KeResidency::Resident, 0);
    ASSERT_TRUE(pay) << c.why;
    EXPECT_EQ(pay->pension, (KePayrollResultPension{c.paid, c.deductible})) << c.why;
    // Rebuilt from the result's own figures, which ties the deductible part, not the paid one, to
    // taxable pay.
    EXPECT_EQ(pay->taxable_pay,
              c.gross - pay->nssf.employee - pay->shif - pay->ahl.employee - c.deductible)
        << c.why;
    // The whole contribution leaves the pay, whatever part of it is deductible.
    EXPECT_EQ(pay->total_deductions,
              pay->nssf.employee + pay->shif + pay->ahl.employee + pay->paye + c.paid)
        << c.why;
  }
}

// Premiums of 10,000 earn 15%, that is 1,500. Premiums of 50,000 would earn 7,500 and are held to
// the cap of 5,000. A non-resident gets neither relief, even with premiums given.
TEST(PayrollStatutory, ReliefsGoToResidentsOnly) {
  struct Case {
    KeResidency residency;
    std::optional<core::Amount> premiums;
    core::Amount personal_relief, insurance_relief, paye;
  };
  const KePayrollRates rates = rates_on("2025-02-01");
  // The tax on a taxable pay of 91,430: 2,400 + 2,083.25 + 30% of 59,097 = 22,212.35.
  const core::Amount tax = kes(22'212, 35);
  for (const Case& c : {
           Case{KeResidency::Resident, std::nullopt, kes(2'400), 0, tax - kes(2'400)},
           Case{KeResidency::Resident, kes(10'000), kes(2'400), kes(1'500),
                tax - kes(2'400) - kes(1'500)},
           Case{KeResidency::Resident, kes(50'000), kes(2'400), kes(5'000),
                tax - kes(2'400) - kes(5'000)},
           Case{KeResidency::NonResident, kes(10'000), 0, 0, tax},
           Case{KeResidency::NonResident, std::nullopt, 0, 0, tax},
       }) {
    const core::Result<KePayrollResult> pay = ke_statutory_deductions(
        KeStatutoryInput{.gross = kes(100'000), .insurance_premiums = c.premiums}, rates,
        kes(100'000), kes(100'000), c.residency, 0);
    ASSERT_TRUE(pay);
    // The same for every case, since residency and premiums change only what is taken off the tax.
    EXPECT_EQ(pay->tax_before_relief, tax);
    EXPECT_EQ(pay->personal_relief, c.personal_relief);
    EXPECT_EQ(pay->insurance_relief, c.insurance_relief);
    EXPECT_EQ(pay->paye, c.paye);
  }
}

// Each case moves one input away from the plain pay of 100,000. A taxable gross of 110,000 raises
// taxable pay by 10,000 and leaves NSSF alone. An NSSF gross of 60,000 gives 480 + 3,120 = 3,600,
// and taxable pay rises by the 720 saved. An exemption of 150,000 exceeds what is left, so taxable
// pay stops at 0.
TEST(PayrollStatutory, TaxableAndNssfGrossAndTheDisabilityExemptionShapeTheirOwnFigures) {
  struct Case {
    std::string_view why;
    core::Amount taxable_gross, nssf_gross, exempt;
    core::Amount nssf_employee, taxable_pay;
  };
  const KePayrollRates rates = rates_on("2025-02-01");
  // Gross 100,000 fixes SHIF at 2,750 and AHL at 1,500.
  for (const Case& c : {
           Case{"benefit taxed, not paid", kes(110'000), kes(100'000), 0, kes(4'320), kes(101'430)},
           Case{"allowance outside NSSF", kes(100'000), kes(60'000), 0, kes(3'600), kes(92'150)},
           Case{"part exempt", kes(100'000), kes(100'000), kes(50'000), kes(4'320), kes(41'430)},
           Case{"wholly exempt", kes(100'000), kes(100'000), kes(150'000), kes(4'320), 0},
       }) {
    const core::Result<KePayrollResult> pay =
        ke_statutory_deductions(KeStatutoryInput{.gross = kes(100'000)}, rates, c.taxable_gross,
                                c.nssf_gross, KeResidency::Resident, c.exempt);
    ASSERT_TRUE(pay) << c.why;
    EXPECT_EQ(pay->nssf.employee, c.nssf_employee) << c.why;
    EXPECT_EQ(pay->shif, kes(2'750)) << c.why;
    EXPECT_EQ(pay->taxable_pay, c.taxable_pay) << c.why;
    if (c.taxable_pay == 0) {
      EXPECT_EQ(pay->tax_before_relief, 0) << c.why;
      EXPECT_EQ(pay->paye, 0) << c.why;
    }
  }
}

TEST(PayrollStatutory, TheFirstNegativeInputIsNamedBeforeAnyFigureIsWorkedOut) {
  // Valid as it stands, so a refusal can come only from what the test breaks.
  struct Input {
    KeStatutoryInput pay{.gross = kes(50'000), .insurance_premiums = 0, .pension = 0};
    KePayrollRates rates = ke_payroll_rates(8'000, 72'000);
    core::Amount taxable_gross = kes(50'000);
    core::Amount nssf_gross = kes(50'000);
    core::Amount exempt = 0;
  };
  struct Check {
    std::string_view message;
    // A plain function pointer is enough because the lambdas capture nothing.
    void (*breaks)(Input&);
  };
  // Each case breaks its own check and every later one, so only the order of
  // the checks decides which is reported.
  const std::vector<Check> checks = {
      {"taxableGross must be a whole, non-negative number of cents",
       [](Input& in) { in.taxable_gross = -1; }},
      {"nssfGross must be a whole, non-negative number of cents",
       [](Input& in) { in.nssf_gross = -1; }},
      {"disabilityExempt must be a whole, non-negative number of cents",
       [](Input& in) { in.exempt = -1; }},
      {"gross must be a whole, non-negative number of cents", [](Input& in) { in.pay.gross = -1; }},
      {"insurancePremiums must be a whole, non-negative number of cents",
       [](Input& in) { in.pay.insurance_premiums = -1; }},
      {"pension must be a whole, non-negative number of cents",
       [](Input& in) { in.pay.pension = -1; }},
      {"personalRelief must be a whole, non-negative number of cents",
       [](Input& in) { in.rates.personal_relief = -1; }},
      {"insuranceRelief.cap must be a whole, non-negative number of cents",
       [](Input& in) { in.rates.insurance_relief.cap = -1; }},
      {"pensionCap.cap must be a whole, non-negative number of cents",
       [](Input& in) { in.rates.pension_cap.cap = -1; }},
      {"nita must be a whole, non-negative number of cents", [](Input& in) { in.rates.nita = -1; }},
      {"lowerLimit must be a whole, non-negative number of cents",
       [](Input& in) { in.rates.nssf.lower_limit = -1; }},
      {"upperLimit must be a whole, non-negative number of cents",
       [](Input& in) { in.rates.nssf.upper_limit = -1; }},
      {"NSSF limits must be ordered",
       [](Input& in) {
         // Only acts when the limits are still in order. On its own it sets the upper limit one
         // cent below the lower, which stays positive, so no sign check fires. After both limits
         // were set to -1 it makes the upper one -2; an upper limit already below the lower is
         // left alone.
         if (in.rates.nssf.upper_limit >= in.rates.nssf.lower_limit) {
           in.rates.nssf.upper_limit = in.rates.nssf.lower_limit - 1;
         }
       }},
      {"minimum must be a whole, non-negative number of cents",
       [](Input& in) { in.rates.shif.minimum = -1; }},
  };
  // Starts one check later each time, so every check gets a turn as the first to fail.
  for (std::size_t first = 0; first < checks.size(); ++first) {
    Input in;
    for (std::size_t i = first; i < checks.size(); ++i) checks[i].breaks(in);
    // Bands and rates no check looks at would fail later, once figures are worked out.
    in.rates.paye_bands = {{kes(10), 1000}, {kes(5), 1000}};
    in.rates.ahl_rate_bps = 10'001;
    const core::Result<KePayrollResult> pay = ke_statutory_deductions(
        in.pay, in.rates, in.taxable_gross, in.nssf_gross, KeResidency::Resident, in.exempt);
    ASSERT_FALSE(pay) << checks[first].message;
    EXPECT_EQ(pay.error().code, "INVALID_PAYROLL_INPUT");
    EXPECT_EQ(pay.error().message, checks[first].message);
  }
}

// Both failures carry the amount code rather than the payroll one, since they come from the range
// check and not from input checks.
TEST(PayrollStatutory, AFigureOutOfTheSafeRangeFailsTheWholePay) {
  const KePayrollRates rates = rates_on("2025-02-01");
  // Every share of the largest gross is in range; gross plus the employer's part is not.
  const core::Result<KePayrollResult> pay = plain_pay(core::kMaxSafeAmount, rates);
  ASSERT_FALSE(pay);
  EXPECT_EQ(pay.error().code, "INVALID_AMOUNT");
  EXPECT_EQ(pay.error().message, "Amount must be a safe integer of minor units");

  // The largest 64-bit gross passes the sign checks, which set no upper bound, and NSSF is held by
  // its limits. Figures taken from the whole gross then leave the safe range.
  const core::Result<KePayrollResult> share =
      plain_pay(std::numeric_limits<core::Amount>::max(), rates);
  ASSERT_FALSE(share);
  EXPECT_EQ(share.error().code, "INVALID_AMOUNT");
}

// Covers a gross below, at and between the limits, at the upper one and above it; the last two
// give the same tiers. A gross of 40,000 gives 480 and 6% of 32,000 = 1,920. Equal limits leave
// tier II empty, and limits of 0 leave nothing to charge.
TEST(PayrollStatutory, SplitsNssfIntoItsTwoTiers) {
  struct Case {
    core::Amount gross, lower, upper, tier_i, tier_ii;
  };
  for (const Case& c : {
           Case{kes(100'000), kes(8'000), kes(72'000), kes(480), kes(3'840)},
           Case{kes(5'000), kes(8'000), kes(72'000), kes(300), 0},
           Case{kes(8'000), kes(8'000), kes(72'000), kes(480), 0},
           Case{kes(72'000), kes(8'000), kes(72'000), kes(480), kes(3'840)},
           Case{kes(40'000), kes(8'000), kes(72'000), kes(480), kes(1'920)},
           Case{0, kes(8'000), kes(72'000), 0, 0},
           // 6 % of 25 cents is 1.5 cents, which rounds up.
           Case{25, kes(8'000), kes(72'000), 2, 0},
           Case{kes(100'000), kes(8'000), kes(8'000), kes(480), 0},
           Case{kes(100'000), 0, 0, 0, 0},
       }) {
    const core::Result<KeNssfTiers> tiers = ke_nssf_tiers(c.gross, c.lower, c.upper, 600);
    ASSERT_TRUE(tiers) << c.gross;
    EXPECT_EQ(*tiers, (KeNssfTiers{c.tier_i, c.tier_ii})) << c.gross << " " << c.upper;
  }
}

// The first three rows also break the checks that follow their own, so the message shows which is
// made first. The last row is wrong only in its order, by one cent.
TEST(PayrollStatutory, RefusesNegativeOrCrossedNssfLimitsInOrder) {
  struct Case {
    core::Amount gross, lower, upper;
    std::string_view message;
  };
  for (const Case& c : {
           Case{-1, -1, -2, "gross must be a whole, non-negative number of cents"},
           Case{0, -1, -2, "lowerLimit must be a whole, non-negative number of cents"},
           Case{0, 0, -1, "upperLimit must be a whole, non-negative number of cents"},
           Case{0, kes(8'000), kes(8'000) - 1, "NSSF limits must be ordered"},
       }) {
    const core::Result<KeNssfTiers> tiers = ke_nssf_tiers(c.gross, c.lower, c.upper, 600);
    ASSERT_FALSE(tiers) << c.message;
    EXPECT_EQ(tiers.error().code, "INVALID_PAYROLL_INPUT");
    EXPECT_EQ(tiers.error().message, c.message);
  }
  // Gross and limits are valid here, so the refusal comes from the share calculation.
  EXPECT_EQ(ke_nssf_tiers(kes(100), 0, kes(100), 10'001).error().message,
            "Payroll rate must be between 0 and 100%");
}

TEST(PayrollStatutory, ListsEveryBandUpToTheOpenOne) {
  const std::vector<KePayeBandRate> bands = rates_on("2025-02-01").paye_bands;
  // Pay equal to a bound belongs wholly to the band below it: all 24,000 is taxed at 10% and the
  // next band gets nothing.
  const core::Result<std::vector<KePayeBand>> at_first_top = ke_paye_bands(kes(24'000), bands);
  ASSERT_TRUE(at_first_top);
  EXPECT_EQ(*at_first_top, (std::vector<KePayeBand>{
                               {0, kes(24'000), 1000, kes(24'000), kes(2'400)},
                               {kes(24'000), kes(32'333), 2500, 0, 0},
                               {kes(32'333), kes(500'000), 3000, 0, 0},
                               {kes(500'000), kes(800'000), 3250, 0, 0},
                               {kes(800'000), std::nullopt, 3500, 0, 0},
                           }));

  // Pay above the last bound fills every bounded band. The third holds 500,000 - 32,333 = 467,667,
  // and the open one the remaining 200,000.
  const core::Result<std::vector<KePayeBand>> top = ke_paye_bands(kes(1'000'000), bands);
  ASSERT_TRUE(top);
  ASSERT_EQ(top->size(), 5u);
  EXPECT_EQ((*top)[2],
            (KePayeBand{kes(32'333), kes(500'000), 3000, kes(467'667), kes(140'300, 10)}));
  EXPECT_EQ((*top)[4], (KePayeBand{kes(800'000), std::nullopt, 3500, kes(200'000), kes(70'000)}));

  for (core::Amount nothing : {core::Amount{0}, core::Amount{-500}}) {
    const core::Result<std::vector<KePayeBand>> none = ke_paye_bands(nothing, bands);
    ASSERT_TRUE(none);
    ASSERT_EQ(none->size(), 5u);
    // Neither figure can be negative here, so a sum of 0 means that both are 0, for a taxable pay
    // below zero as well.
    for (const KePayeBand& band : *none) EXPECT_EQ(band.amount + band.tax, 0) << nothing;
  }
}

// The taxable pay is 1,000 cents throughout. With the bound 400 given twice, the second band has
// no width and its 50% rate taxes nothing; the open band takes the other 600. Without an open band
// the list ends at the last bound, here with 300 cents taxed. After an open band neither the
// falling bound nor the excessive rate is read.
TEST(PayrollStatutory, BandsStopAtTheFirstOpenOneAndMayBeEmpty) {
  struct Case {
    std::string_view why;
    std::vector<KePayeBandRate> bands;
    std::vector<KePayeBand> listed;
  };
  for (const Case& c : {
           Case{"no bands", {}, {}},
           Case{"later bands ignored, even unordered ones",
                {{std::nullopt, 1000}, {5, 10'001}},
                {{0, std::nullopt, 1000, 1'000, 100}}},
           Case{"a band of no width",
                {{400, 1000}, {400, 5000}, {std::nullopt, 2000}},
                {{0, 400, 1000, 400, 40},
                 {400, 400, 5000, 0, 0},
                 {400, std::nullopt, 2000, 600, 120}}},
           Case{"no open band", {{300, 1000}}, {{0, 300, 1000, 300, 30}}},
       }) {
    const core::Result<std::vector<KePayeBand>> listed = ke_paye_bands(1'000, c.bands);
    ASSERT_TRUE(listed) << c.why;
    EXPECT_EQ(*listed, c.listed) << c.why;
  }
}

TEST(PayrollStatutory, RefusesBandsThatAreTooManyUnorderedOrOverAWholeRate) {
  struct Case {
    std::vector<KePayeBandRate> bands;
    std::string_view message;
  };
  // Exactly the permitted number of bands, all with the same bound, so this also shows that equal
  // bounds count as ordered. One more band is then refused.
  std::vector<KePayeBandRate> most(kMaxPayeBands, KePayeBandRate{.up_to = 10, .rate_bps = 100});
  ASSERT_TRUE(ke_paye_bands(1'000, most));
  std::vector<KePayeBandRate> too_many = most;
  too_many.push_back({std::nullopt, 100});
  // A first bound of -1 is out of order against the starting point of 0. The excessive rate sits
  // in the second band and is still found, because the walk reaches it.
  for (const Case& c : {
           Case{too_many, "Too many PAYE bands"},
           Case{{{100, 1000}, {99, 1000}}, "PAYE bands must be ordered"},
           Case{{{-1, 1000}}, "PAYE bands must be ordered"},
           Case{{{100, 1000}, {std::nullopt, 10'001}}, "Payroll rate must be between 0 and 100%"},
       }) {
    const core::Result<std::vector<KePayeBand>> listed = ke_paye_bands(1'000, c.bands);
    ASSERT_FALSE(listed) << c.message;
    EXPECT_EQ(listed.error().code, "INVALID_PAYROLL_INPUT");
    EXPECT_EQ(listed.error().message, c.message);
  }
}

// The cases lie on either side of a half: 0.5 gives 1 and 0.4999 gives 0, while -1.5 gives -1 and
// -0.5001 gives -1. In the last case the amount itself is far beyond the safe range but its share,
// 922,337,203,685,477.58, is not.
TEST(PayrollStatutory, RateShareRoundsHalfUpToTheCent) {
  struct Case {
    core::Amount amount;
    std::uint32_t rate_bps;
    core::Amount share;
  };
  for (const Case& c : {
           Case{1, 5000, 1},
           Case{1, 4999, 0},
           Case{3, 5000, 2},
           Case{12'345, 10'000, 12'345},
           Case{12'345, 0, 0},
           Case{0, 10'000, 0},
           // Half up is towards plus infinity, also below zero.
           Case{-1, 5000, 0},
           Case{-3, 5000, -1},
           Case{-1, 5001, -1},
           Case{-1, 4999, 0},
           // The product passes 64 bits while the share does not.
           Case{core::kMaxSafeAmount, 10'000, core::kMaxSafeAmount},
           Case{std::numeric_limits<core::Amount>::max(), 1, 922'337'203'685'478},
       }) {
    const core::Result<core::Amount> share = payroll_rate_share(c.amount, c.rate_bps);
    ASSERT_TRUE(share) << c.amount << " at " << c.rate_bps;
    EXPECT_EQ(*share, c.share) << c.amount << " at " << c.rate_bps;
  }
}

// The two kinds of failure keep separate codes: a rate above 10,000 is a payroll refusal, while a
// share one past the safe range, on either side of zero, is an amount error.
TEST(PayrollStatutory, RateShareRefusesARateOverAWholeAndAShareOutOfRange) {
  struct Case {
    core::Amount amount;
    std::uint32_t rate_bps;
    std::string_view code, message;
  };
  for (const Case& c : {
           Case{1, 10'001, "INVALID_PAYROLL_INPUT", "Payroll rate must be between 0 and 100%"},
           Case{1, std::numeric_limits<std::uint32_t>::max(), "INVALID_PAYROLL_INPUT",
                "Payroll rate must be between 0 and 100%"},
           Case{core::kMaxSafeAmount + 1, 10'000, "INVALID_AMOUNT",
                "Amount must be a safe integer of minor units"},
           Case{-core::kMaxSafeAmount - 1, 10'000, "INVALID_AMOUNT",
                "Amount must be a safe integer of minor units"},
       }) {
    const core::Result<core::Amount> share = payroll_rate_share(c.amount, c.rate_bps);
    ASSERT_FALSE(share) << c.amount << " at " << c.rate_bps;
    EXPECT_EQ(share.error().code, c.code);
    EXPECT_EQ(share.error().message, c.message);
  }
}

TEST(PayrollStatutory, PayeIsWorkedOutAgainFromATrueUpOfTaxablePay) {
  const KePayrollRates rates = rates_on("2025-02-01");
  const core::Result<KePayrollResult> computed = plain_pay(kes(100'000), rates);
  ASSERT_TRUE(computed);
  KePayrollResult pay = *computed;
  // Lowers only the taxable pay and keeps the reliefs. The tax on 24,000 is 2,400, exactly the
  // personal relief, so PAYE reaches 0 without being cut off.
  pay.taxable_pay = kes(24'000);
  ASSERT_TRUE(ke_paye_from_taxable(pay, rates.paye_bands));
  EXPECT_EQ(pay.bands[0].amount, kes(24'000));
  EXPECT_EQ(pay.bands[1].amount, 0);
  EXPECT_EQ(pay.tax_before_relief, kes(2'400));
  EXPECT_EQ(pay.paye, 0);

  // Reliefs larger than the tax leave no PAYE rather than a negative one.
  pay.taxable_pay = kes(10'000);
  // Reliefs now come to 2,900 against a tax of 1,000.
  pay.insurance_relief = kes(500);
  ASSERT_TRUE(ke_paye_from_taxable(pay, rates.paye_bands));
  EXPECT_EQ(pay.tax_before_relief, kes(1'000));
  EXPECT_EQ(pay.paye, 0);

  pay.taxable_pay = kes(50'000);
  // Copied after the new taxable pay is set, so the comparison below catches only what the failing
  // call itself writes.
  const KePayrollResult asked = pay;
  const std::vector<KePayeBandRate> crossed = {{kes(30'000), 1000}, {kes(20'000), 1000}};
  const core::Status failed = ke_paye_from_taxable(pay, crossed);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message, "PAYE bands must be ordered");
  EXPECT_EQ(pay, asked);
}

// Changes one figure that feeds the deductions, the paid pension, and one for the employer,
// without touching the totals, so only the call can bring them into line. Deductions become 29,570
// and the employer's part 5,920.
TEST(PayrollStatutory, TotalsAreWorkedOutAgainFromTheOtherFigures) {
  const core::Result<KePayrollResult> computed = plain_pay(kes(100'000), rates_on("2025-02-01"));
  ASSERT_TRUE(computed);
  KePayrollResult pay = *computed;
  pay.paye = kes(20'000);
  pay.pension.paid = kes(1'000);
  pay.employer.nita = kes(100);
  ASSERT_TRUE(ke_payroll_totals(pay));
  // The sum is made in shillings inside the call and turned into cents once.
  EXPECT_EQ(pay.total_deductions, kes(4'320 + 2'750 + 1'500 + 20'000 + 1'000));
  EXPECT_EQ(pay.net_pay, kes(100'000 - 29'570));
  EXPECT_EQ(pay.employer.total, kes(4'320 + 1'500 + 100));
  EXPECT_EQ(pay.employer_cost, kes(105'920));

  // A figure out of range changes nothing.
  pay.gross = core::kMaxSafeAmount;
  // With gross at the largest safe amount, deductions and net pay still work out, and adding the
  // employer's part then fails. The copy shows that the figures already worked out were not
  // stored.
  const KePayrollResult asked = pay;
  const core::Status failed = ke_payroll_totals(pay);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().code, "INVALID_AMOUNT");
  EXPECT_EQ(pay, asked);
}

// The name goes into the message exactly as passed, dots included, which is how a nested rate is
// told from a top-level one.
TEST(PayrollStatutory, WholeCentsMayBeZeroButNotNegative) {
  EXPECT_TRUE(require_whole_cents("gross", 0));
  EXPECT_TRUE(require_whole_cents("gross", core::kMaxSafeAmount));
  const core::Status negative = require_whole_cents("insuranceRelief.cap", -1);
  ASSERT_FALSE(negative);
  EXPECT_EQ(negative.error().code, "INVALID_PAYROLL_INPUT");
  EXPECT_EQ(negative.error().message,
            "insuranceRelief.cap must be a whole, non-negative number of cents");
}

}  // namespace
}  // namespace tavoro::pack_ke
