#include "db/payroll/result/line_calculation.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "db/payroll/testing/payroll_fixture.hpp"

namespace tavoro::db {
namespace {

using test_support::month_of;
using test_support::one_of;
using test_support::pay_item;
using test_support::pay_record;
using K = PayItemKind;
using T = PayItemTreatment;

// The figures of a result worth checking by hand, in cents.
struct Figures {
  core::Amount tier_i, tier_ii, shif, housing, taxable, tax_before_relief, personal_relief, paye,
      total_deductions, net, employer_total, employer_cost;
};

Figures figures_of(const KePayrollResult& r) {
  return {r.nssf.tier_i,       r.nssf.tier_ii,    r.shif, r.ahl.employee,     r.taxable_pay,
          r.tax_before_relief, r.personal_relief, r.paye, r.total_deductions, r.net_pay,
          r.employer.total,    r.employer_cost};
}

void expect_figures(const KePayrollResult& r, const Figures& want) {
  const Figures got = figures_of(r);
  EXPECT_EQ(got.tier_i, want.tier_i) << "tier I";
  EXPECT_EQ(got.tier_ii, want.tier_ii) << "tier II";
  EXPECT_EQ(got.shif, want.shif) << "SHIF";
  EXPECT_EQ(got.housing, want.housing) << "housing levy";
  EXPECT_EQ(got.taxable, want.taxable) << "taxable pay";
  EXPECT_EQ(got.tax_before_relief, want.tax_before_relief) << "tax before relief";
  EXPECT_EQ(got.personal_relief, want.personal_relief) << "personal relief";
  EXPECT_EQ(got.paye, want.paye) << "PAYE";
  EXPECT_EQ(got.total_deductions, want.total_deductions) << "total deductions";
  EXPECT_EQ(got.net, want.net) << "net pay";
  EXPECT_EQ(got.employer_total, want.employer_total) << "employer total";
  EXPECT_EQ(got.employer_cost, want.employer_cost) << "employer cost";
}

bool has_warning(const PayrollLine& line, std::string_view text) {
  for (const std::string& one : line.warnings) {
    if (one == text) return true;
  }
  return false;
}

struct ResultCase {
  const char* name;
  std::function<void(EmployeeInput&)> person;  // changes to the standard record
  PayrollLineInput input;
  const char* period_start;
  const char* period_end;
  Figures want;
  const char* rates_from;
  std::vector<std::string> warnings;  // each must be among the line's
};

PayrollLineInput basic(core::Amount pay, std::vector<PayrollItem> items = {}) {
  PayrollLineInput input;
  input.basic_pay = pay;
  input.items = std::move(items);
  return input;
}

constexpr std::string_view kUnverified =
    "This dated rate table has not been verified against primary sources.";

// Each case worked by hand below; amounts in shillings, cents after the point.
// The 2025 set (from 2025-02-01): PAYE bands 24,000 @10%, to 32,333 @25%, to
// 500,000 @30%, to 800,000 @32.5%, above @35%; personal relief 2,400; SHIF
// 2.75% (at least 300); housing levy 1.5% each side; NSSF 6% on each tier with
// limits 8,000 and 72,000; NITA 50. The 2026 set (from 2026-02-01) moves the
// NSSF limits to 9,000 and 108,000.
std::vector<ResultCase> result_cases() {
  const auto none = [](EmployeeInput&) {};
  return {
      // 100,000 in 2025: NSSF 6% x 8,000 = 480 and 6% x 64,000 = 3,840; SHIF 2,750;
      // housing 1,500; taxable 100,000 - 4,320 - 2,750 - 1,500 = 91,430; tax 2,400
      // + 8,333 x 25% = 2,083.25 + 59,097 x 30% = 17,729.10 = 22,212.35; PAYE
      // 19,812.35 after the 2,400 relief; deductions 28,382.35, net 71,617.65;
      // employer 4,320 + 1,500 + 50 = 5,870, cost 105,870.
      {"gross 100,000 in 2025",
       none,
       basic(10'000'000),
       "2025-06-01",
       "2025-06-30",
       {48'000, 384'000, 275'000, 150'000, 9'143'000, 2'221'235, 240'000, 1'981'235, 2'838'235,
        7'161'765, 587'000, 10'587'000},
       "2025-02-01",
       {std::string(kUnverified)}},
      // 6,000, under the NSSF lower limit: tier I 360, no tier II; SHIF 2.75% is
      // 165, raised to the 300 minimum; housing 90; taxable 5,250 taxed 525, below
      // the relief, so PAYE 0; deductions 750, net 5,250; employer 360 + 90 + 50.
      {"gross under the NSSF lower limit",
       none,
       basic(600'000),
       "2025-06-01",
       "2025-06-30",
       {36'000, 0, 30'000, 9'000, 525'000, 52'500, 240'000, 0, 75'000, 525'000, 50'000, 650'000},
       "2025-02-01",
       {}},
      // 200,000 in 2026, over the upper limit: tier I 540, tier II 6% x 99,000 =
      // 5,940; SHIF 5,500; housing 3,000; taxable 185,020 taxed 2,400 + 2,083.25 +
      // 152,687 x 30% = 45,806.10 = 50,289.35; PAYE 47,889.35; deductions
      // 62,869.35, net 137,130.65; employer 6,480 + 3,000 + 50 = 9,530. A verified
      // set: no warning about it.
      {"gross over the NSSF upper limit in 2026",
       none,
       basic(20'000'000),
       "2026-03-01",
       "2026-03-31",
       {54'000, 594'000, 550'000, 300'000, 18'502'000, 5'028'935, 240'000, 4'788'935, 6'286'935,
        13'713'065, 953'000, 20'953'000},
       "2026-02-01",
       {}},
      // 100,000 in 2026: NSSF 6% x 9,000 = 540 and 6% x 91,000 = 5,460; taxable
      // 100,000 - 6,000 - 2,750 - 1,500 = 89,750 taxed 2,400 + 2,083.25 + 57,417 x
      // 30% = 17,225.10 = 21,708.35; PAYE 19,308.35; deductions 29,558.35.
      {"gross 100,000 in 2026",
       none,
       basic(10'000'000),
       "2026-03-01",
       "2026-03-31",
       {54'000, 546'000, 275'000, 150'000, 8'975'000, 2'170'835, 240'000, 1'930'835, 2'955'835,
        7'044'165, 755'000, 10'755'000},
       "2026-02-01",
       {}},
      // No pay at all: no SHIF minimum and no NITA; the relief stands unused.
      {"gross 0",
       none,
       basic(0),
       "2026-03-01",
       "2026-03-31",
       {0, 0, 0, 0, 0, 0, 240'000, 0, 0, 0, 0, 0},
       "2026-02-01",
       {}},
      // January 2026 still runs on the 2025 set (the run's last day decides):
      // 100,000 gives the first case's figures.
      {"a run ending 2026-01-31 takes the 2025 set",
       none,
       basic(10'000'000),
       "2026-01-01",
       "2026-01-31",
       {48'000, 384'000, 275'000, 150'000, 9'143'000, 2'221'235, 240'000, 1'981'235, 2'838'235,
        7'161'765, 587'000, 10'587'000},
       "2025-02-01",
       {std::string(kUnverified)}},
      // Basic 50,000 with a house allowance of 20,000 (taxable, pensionable), a car
      // benefit of 5,000 (taxable, kept out of both levy bases) and a per diem of
      // 3,000 (not taxable, out of both bases): gross 78,000, taxable earnings
      // 75,000, pensionable 70,000. NSSF 480 + 6% x 62,000 = 3,720; SHIF and
      // housing on 70,000: 1,925 and 1,050; taxable 75,000 - 4,200 - 1,925 - 1,050 =
      // 67,825 taxed 2,400 + 2,083.25 + 35,492 x 30% = 10,647.60 = 15,130.85; PAYE
      // 12,730.85; deductions 19,905.85, net 58,094.15; employer 4,200 + 1,050 + 50.
      {"allowances and non-cash benefits",
       none,
       [] {
         PayItemDefinition car = pay_item("car_benefit", K::Earning, T::Ordinary, true, false);
         car.shif = false;
         car.ahl = false;
         PayItemDefinition per_diem = pay_item("per_diem", K::Earning, T::Ordinary, false, false);
         per_diem.shif = false;
         per_diem.ahl = false;
         return basic(5'000'000,
                      {one_of(pay_item("house", K::Earning, T::Ordinary, true, true), 2'000'000),
                       one_of(car, 500'000), one_of(per_diem, 300'000)});
       }(),
       "2025-06-01",
       "2025-06-30",
       {48'000, 372'000, 192'500, 105'000, 6'782'500, 1'513'085, 240'000, 1'273'085, 1'990'585,
        5'809'415, 530'000, 8'330'000},
       "2025-02-01",
       {}},
      // A disabled employee with a certificate valid past the period end: 150,000
      // a month off taxable pay. 200,000 in 2025: NSSF 4,320, SHIF 5,500, housing
      // 3,000; taxable 200,000 - 12,820 - 150,000 = 37,180 taxed 2,400 + 2,083.25 +
      // 4,847 x 30% = 1,454.10 = 5,937.35; PAYE 3,537.35; deductions 16,357.35.
      {"disability exemption with a valid certificate",
       [](EmployeeInput& e) {
         e.disability_exemption = true;
         e.disability_expiry = "2026-12-31";
       },
       basic(20'000'000),
       "2025-06-01",
       "2025-06-30",
       {48'000, 384'000, 550'000, 300'000, 3'718'000, 593'735, 240'000, 353'735, 1'635'735,
        18'364'265, 737'000, 20'737'000},
       "2025-02-01",
       {}},
      // The same claim with a certificate that expired before the period end: no
      // exemption, taxable 200,000 - 12,820 = 187,180 taxed 4,483.25 + 154,847 x 30%
      // = 46,454.10 = 50,937.35; PAYE 48,537.35; deductions 61,357.35.
      {"disability certificate expired",
       [](EmployeeInput& e) {
         e.disability_exemption = true;
         e.disability_expiry = "2025-06-29";
       },
       basic(20'000'000),
       "2025-06-01",
       "2025-06-30",
       {48'000, 384'000, 550'000, 300'000, 18'718'000, 5'093'735, 240'000, 4'853'735, 6'135'735,
        13'864'265, 737'000, 20'737'000},
       "2025-02-01",
       {"Disability certificate is missing an expiry or has expired; no exemption applied."}},
      // A joiner of 16 June paid for half the month (500 thousandths of 100,000):
      // gross 50,000; NSSF 480 + 6% x 42,000 = 2,520; SHIF 1,375; housing 750;
      // taxable 44,875 taxed 4,483.25 + 12,542 x 30% = 3,762.60 = 8,245.85; PAYE
      // 5,845.85; deductions 10,970.85, net 39,029.15; employer 3,000 + 750 + 50.
      {"mid-month joiner paid for half the month",
       [](EmployeeInput& e) { e.start_date = "2025-06-16"; },
       [] {
         PayrollLineInput input = basic(10'000'000);
         input.basic_units_milli = 500;
         return input;
       }(),
       "2025-06-01",
       "2025-06-30",
       {48'000, 252'000, 137'500, 75'000, 4'487'500, 824'585, 240'000, 584'585, 1'097'085,
        3'902'915, 380'000, 5'380'000},
       "2025-02-01",
       {"Started 16 Jun 2025: basic pay covers the whole period unless you change it."}},
      // Not resident: no relief, PAYE is the whole 22,212.35 of the first case.
      {"a non-resident gets no relief",
       [](EmployeeInput& e) { e.resident = false; },
       basic(10'000'000),
       "2025-06-01",
       "2025-06-30",
       {48'000, 384'000, 275'000, 150'000, 9'143'000, 2'221'235, 0, 2'221'235, 3'078'235, 6'921'765,
        587'000, 10'587'000},
       "2025-02-01",
       {}},
  };
}

TEST(KenyanResult, TheStatutoryFiguresOfEachEmployeeAndPayDate) {
  for (const ResultCase& c : result_cases()) {
    SCOPED_TRACE(c.name);
    Employee employee{
        .id = "e-1", .data = pay_record("Wanjiru", c.input.basic_pay), .warnings = {}};
    c.person(employee.data);
    const auto line = compute_payroll_line("l-1", "r-1", employee, c.input,
                                           month_of(c.period_start, c.period_end));
    ASSERT_TRUE(line) << line.error().message;
    expect_figures(line->result, c.want);
    EXPECT_EQ(line->calculated, line->result) << "no override, so nothing differs";
    EXPECT_EQ(line->rates_effective_from, c.rates_from);
    EXPECT_EQ(line->result.bands.size(), 5U) << "every band is listed";
    for (const std::string& warning : c.warnings) {
      EXPECT_TRUE(has_warning(*line, warning)) << warning;
    }
    EXPECT_EQ(has_warning(*line, kUnverified), c.rates_from == std::string("2025-02-01"));
  }
}

TEST(KenyanResult, PayBeforeTheFirstStatutorySetIsRefused) {
  // The tables hold no 2024 set: a 2024 pay date, and January 2025, are refused.
  const Employee employee{.id = "e-1", .data = pay_record("Wanjiru", 10'000'000), .warnings = {}};
  for (const char* end : {"2024-06-30", "2025-01-31"}) {
    const auto line = compute_payroll_line("l-1", "r-1", employee, basic(10'000'000),
                                           month_of("2024-06-01", end));
    ASSERT_FALSE(line);
    EXPECT_EQ(line.error().code, "INVALID_PAYROLL_INPUT");
    EXPECT_EQ(line.error().message,
              std::string("No Kenyan payroll rates before 2025-02-01 (asked for ") + end + ")");
  }
}

PayrollOverride override_of(PayrollFigure figure, core::Amount amount,
                            std::string reason = "Agreed with the employee") {
  return PayrollOverride{.figure = figure, .amount = amount, .reason = std::move(reason)};
}

core::Result<PayrollLine> hundred_thousand_with(std::vector<PayrollOverride> overrides) {
  const Employee employee{.id = "e-1", .data = pay_record("Wanjiru", 10'000'000), .warnings = {}};
  PayrollLineInput input = basic(10'000'000);
  input.overrides = std::move(overrides);
  input.hr_note = "Tier I agreed with NSSF";
  return compute_payroll_line("l-1", "r-1", employee, input, month_of("2025-06-01", "2025-06-30"));
}

TEST(KenyanResult, AnOverrideReplacesItsFigureAndWhatDependsOnItIsWorkedAgain) {
  // Tier I 400 instead of 480: employee and employer NSSF 4,240; taxable 80 more,
  // 91,510, so PAYE 19,812.35 + 80 x 30% = 19,836.35; deductions 4,240 + 2,750 +
  // 1,500 + 19,836.35 = 28,326.35; employer 4,240 + 1,500 + 50 = 5,790.
  const auto line = hundred_thousand_with({override_of(PayrollFigure::NssfTierI, 40'000)});
  ASSERT_TRUE(line) << line.error().message;
  EXPECT_EQ(line->result.nssf.employee, 424'000);
  EXPECT_EQ(line->result.nssf.employer, 424'000);
  EXPECT_EQ(line->result.employer.nssf, 424'000);
  expect_figures(line->result, {40'000, 384'000, 275'000, 150'000, 9'151'000, 2'223'635, 240'000,
                                1'983'635, 2'832'635, 7'167'365, 579'000, 10'579'000});
  EXPECT_EQ(line->calculated.paye, 1'981'235) << "the calculated figures stay";
  EXPECT_EQ(line->input.overrides.front().reason, "Agreed with the employee");
  EXPECT_EQ(line->input.hr_note, "Tier I agreed with NSSF");
  EXPECT_FALSE(has_warning(*line, "NSSF total overridden; calculated tier breakdown is retained."));
}

TEST(KenyanResult, OverrideWarningsAndTheMortgageInterestCap) {
  // The employee NSSF alone: the tiers stay, the total differs from them.
  const auto total = hundred_thousand_with({override_of(PayrollFigure::NssfEmployee, 400'000)});
  ASSERT_TRUE(total) << total.error().message;
  EXPECT_EQ(total->result.nssf.tier_i + total->result.nssf.tier_ii, 432'000);
  EXPECT_TRUE(has_warning(*total, "NSSF total overridden; calculated tier breakdown is retained."));

  const auto negative = hundred_thousand_with({override_of(PayrollFigure::Nita, -500)});
  ASSERT_TRUE(negative) << negative.error().message;
  EXPECT_TRUE(has_warning(*negative, "Negative statutory adjustment recorded."));

  // 40,000 of interest asked, 30,000 allowed: taxable 61,430 taxed 4,483.25 +
  // 29,097 x 30% = 8,729.10; PAYE 10,812.35.
  const auto interest =
      hundred_thousand_with({override_of(PayrollFigure::OwnerOccupiedInterest, 4'000'000)});
  ASSERT_TRUE(interest) << interest.error().message;
  EXPECT_EQ(interest->owner_occupied_interest, 3'000'000);
  EXPECT_EQ(interest->result.taxable_pay, 6'143'000);
  EXPECT_EQ(interest->result.paye, 1'081'235);
  EXPECT_TRUE(has_warning(*interest,
                          "Mortgage interest deduction capped at 30000.00 for this run. The "
                          "requested excess remains in the noted override."));

  const auto paye = hundred_thousand_with({override_of(PayrollFigure::Paye, 1'900'000)});
  ASSERT_TRUE(paye) << paye.error().message;
  EXPECT_EQ(paye->result.paye, 1'900'000);
  EXPECT_EQ(paye->result.net_pay, 10'000'000 - 432'000 - 275'000 - 150'000 - 1'900'000);
}

// Overtime approved for someone not marked as eligible says so on the line
// that pays it; other earnings, or an eligible person's overtime, do not.
TEST(KenyanResult, ALinePayingOvertimeOfSomeoneNotEligibleSaysSo) {
  constexpr std::string_view kWarning = "Wanjiru is not marked as eligible for overtime.";
  struct Case {
    const char* what;
    const char* item;
    std::optional<bool> eligible;
    bool warned;
  };
  const Case cases[] = {
      {"overtime, eligibility never set", "overtime:ot-1", std::nullopt, true},
      {"overtime, not eligible", "overtime:ot-1", false, true},
      {"overtime, eligible", "overtime:ot-1", true, false},
      {"another earning, not eligible", "bonus", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EmployeeInput person = pay_record("Wanjiru", 10'000'000);
    person.overtime_eligible = c.eligible;
    const Employee employee{.id = "e-1", .data = person, .warnings = {}};
    PayrollLineInput input = basic(10'000'000);
    input.items.push_back(one_of(pay_item(c.item, K::Earning, T::Ordinary, true, true), 500'000));
    const auto line =
        compute_payroll_line("l-1", "r-1", employee, input, month_of("2025-06-01", "2025-06-30"));
    ASSERT_TRUE(line) << line.error().message;
    EXPECT_EQ(has_warning(*line, kWarning), c.warned);
  }
}

TEST(KenyanResult, RefusedInputs) {
  struct Refusal {
    const char* name;
    std::vector<PayrollOverride> overrides;
    const char* message;
  };
  const Refusal refusals[] = {
      {"two overrides of one figure",
       {override_of(PayrollFigure::Shif, 1), override_of(PayrollFigure::Shif, 2)},
       "Use one override per calculated figure"},
      {"a blank reason",
       {override_of(PayrollFigure::Shif, 1, "   ")},
       "Add a reason for each override"},
      {"a reason over 2,048 bytes",
       {override_of(PayrollFigure::Shif, 1, std::string(2049, 'r'))},
       "This text is too long. Shorten it and try again."},
      {"33 overrides", std::vector<PayrollOverride>(33, override_of(PayrollFigure::Shif, 1)),
       "Too many payroll items or overrides"},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.name);
    const auto line = hundred_thousand_with(r.overrides);
    ASSERT_FALSE(line);
    EXPECT_EQ(line.error().code, "INVALID_INPUT");
    EXPECT_EQ(line.error().message, r.message);
  }

  const Employee employee{.id = "e-1", .data = pay_record("Wanjiru", 0), .warnings = {}};
  const auto june = month_of("2025-06-01", "2025-06-30");
  PayrollLineInput many = basic(10'000'000);
  many.items.assign(101, one_of(pay_item("bonus", K::Earning, T::Ordinary, true, true), 100));
  EXPECT_EQ(compute_payroll_line("l", "r", employee, many, june).error().message,
            "Too many payroll items or overrides");
  many.items.resize(100);
  EXPECT_TRUE(compute_payroll_line("l", "r", employee, many, june));

  // Unpaid leave larger than the taxable earnings.
  const PayrollLineInput leave = basic(
      100'000, {one_of(pay_item("unpaid_leave", K::Deduction, T::Ordinary, true, true), 200'000)});
  const auto refused = compute_payroll_line("l", "r", employee, leave, june);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, "INVALID_PAYROLL_INPUT");
  EXPECT_EQ(refused.error().message, "taxableGross must be a whole, non-negative number of cents");
}

TEST(KenyanResult, ALineReckonedMonthToDateTakesOffWhatEarlierLinesTook) {
  const Employee employee{.id = "e-1", .data = pay_record("Wanjiru", 10'000'000), .warnings = {}};
  const auto regular = compute_payroll_line("l-1", "r-1", employee, basic(10'000'000),
                                            month_of("2025-06-01", "2025-06-30"));
  ASSERT_TRUE(regular) << regular.error().message;
  // A one-off bonus of 50,000 later in June: the month has 150,000. NSSF is full
  // already (0 more); SHIF 4,125 - 2,750 = 1,375; housing 2,250 - 1,500 = 750;
  // taxable 150,000 - 4,320 - 4,125 - 2,250 = 139,305, less 91,430 = 47,875; PAYE
  // of the month 34,174.85 less 19,812.35 = 14,362.50; relief and NITA were taken.
  PayrollLineContext context = month_of("2025-06-01", "2025-06-30");
  context.earlier_lines = {*regular};
  const auto bonus = compute_payroll_line(
      "l-2", "r-2", employee,
      basic(0, {one_of(pay_item("bonus", K::Earning, T::Ordinary, true, true), 5'000'000)}),
      context);
  ASSERT_TRUE(bonus) << bonus.error().message;
  expect_figures(bonus->result, {0, 0, 137'500, 75'000, 4'787'500, 1'436'250, 0, 1'436'250,
                                 1'648'750, 3'351'250, 75'000, 5'075'000});
  EXPECT_EQ(bonus->prior_line_ids, std::vector<std::string>{"l-1"});
  EXPECT_TRUE(has_warning(
      *bonus,
      "Includes earlier recorded pay in this month; monthly caps and reliefs are applied once."));
}

TEST(KenyanResult, AWeeklyRunReckonedPerPeriodScalesTheMonthlyLimits) {
  PayrollLineContext context = month_of("2025-06-02", "2025-06-08");
  context.frequency = PayFrequency::Weekly;
  context.month_to_date = false;
  const Employee employee{.id = "e-1", .data = pay_record("Otieno", 2'000'000), .warnings = {}};
  const auto line = compute_payroll_line("l-1", "r-1", employee, basic(2'000'000), context);
  ASSERT_TRUE(line) << line.error().message;
  // 2,400 x 12 / 52 = 553.846... rounds to 553.85.
  EXPECT_EQ(line->result.personal_relief, 55'385);
  EXPECT_TRUE(has_warning(*line,
                          "Rates use 52 pay periods per year. Review cumulative monthly "
                          "deductions; override where needed."));
  context.settings.weekly_periods = 0;
  EXPECT_EQ(compute_payroll_line("l-1", "r-1", employee, basic(2'000'000), context).error().message,
            "Periods per year must be greater than zero");
}

TEST(PayrollArithmetic, RoundsHalvesTowardsPlusInfinity) {
  EXPECT_EQ(mul_div_round(5, 1, 2), 3);
  EXPECT_EQ(mul_div_round(-5, 1, 2), -2);
  EXPECT_EQ(mul_div_round(-3, 1, 2), -1);
  EXPECT_EQ(mul_div_round(100'001, 500, 1000), 50'001);
  EXPECT_EQ(mul_div_round(core::kMaxSafeAmount, 2, 1).error().code, "INVALID_AMOUNT");
}

}  // namespace
}  // namespace tavoro::db
