/*
 * Picks the dated rate set for a pay date and works one pay's deductions, PAYE and employer cost
 * out of it. The main calculation checks its inputs, then fills one result step by step, each step
 * reading figures stored earlier: NSSF, SHIF, the housing levy and the deductible pension come
 * before taxable pay, then the reliefs, PAYE and last the totals. The PAYE and totals steps can
 * also be run alone on a finished result. The first failure ends the work, so no partly filled
 * result is returned.
 */
#include "pack-ke/payroll_statutory.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>

#include "core/result.hpp"
#include "core/vat_rates.hpp"

namespace tavoro::pack_ke {
namespace {

constexpr core::Amount kCentsPerShilling = 100;
// Serves both as the first set's start and in the refusal of earlier dates, so the two cannot
// drift apart.
constexpr std::string_view kFirstRatesDate = "2025-02-01";

// The parameter is 64-bit, so a 32-bit limit is widened before the multiplication: 72,000 becomes
// 7,200,000 cents.
constexpr core::Amount shillings(std::int64_t whole) {
  return whole * kCentsPerShilling;
}

core::EngineError payroll_refusal(std::string_view message) {
  return core::invalid_payroll_input(message);
}

// Both sides are widened before subtracting, so the subtraction cannot overflow and safe_amount
// judges the true difference.
core::Result<core::Amount> difference(core::Amount a, core::Amount b) {
  return core::safe_amount(static_cast<core::Wide>(a) - static_cast<core::Wide>(b));
}

// Floor division for a positive divisor; C++ division truncates towards zero,
// which would round a negative half the other way.
core::Wide floor_div(core::Wide numerator, core::Wide divisor) {
  // A share of -1 at 5,001 basis points arrives as -2 / 20,000: the quotient is 0 with a
  // remainder, so 1 is taken off and the share is -1.
  const core::Wide q = numerator / divisor;
  return (numerator % divisor != 0 && numerator < 0) ? q - 1 : q;
}

// Builds both sets afresh on each call, oldest first. They differ only in NSSF limits, start date,
// law and flag. A figure changed in ke_payroll_rates therefore changes past pays too; one that
// changes from a date on has to be set on its own row.
std::vector<KePayrollRates> ke_payroll_rate_sets() {
  std::vector<KePayrollRates> sets;
  sets.reserve(2);
  KePayrollRates year_three = ke_payroll_rates(8'000, 72'000);
  year_three.start_date = std::string(kFirstRatesDate);
  year_three.law =
      "ITA Third Schedule (FA 2023); Tax Laws (Amendment) Act 2024; SHI Regulations 2024; "
      "Affordable Housing Act 2024; NSSF Act Year 3";
  year_three.verified = false;
  sets.push_back(std::move(year_three));
  KePayrollRates year_four = ke_payroll_rates(9'000, 108'000);
  year_four.start_date = "2026-02-01";
  year_four.law =
      "ITA as at 1 Jul 2026 (Finance Act 2026 left bands and reliefs unchanged); SHI Regulations "
      "2024; Affordable Housing Act 2024; NSSF Year 4 notice (Feb 2026)";
  year_four.verified = true;
  sets.push_back(std::move(year_four));
  return sets;
}

// The order of these checks decides which bad input is reported, so a new check belongs at a
// chosen place. Rates in basis points and the PAYE bands are not looked at here; they are refused
// where they are used.
core::Status check_inputs(const KeStatutoryInput& input, const KePayrollRates& rates,
                          core::Amount taxable_gross, core::Amount nssf_gross,
                          core::Amount disability_exempt) {
  TAVORO_TRY(require_whole_cents("taxableGross", taxable_gross));
  TAVORO_TRY(require_whole_cents("nssfGross", nssf_gross));
  TAVORO_TRY(require_whole_cents("disabilityExempt", disability_exempt));
  TAVORO_TRY(require_whole_cents("gross", input.gross));
  TAVORO_TRY(require_whole_cents("insurancePremiums", input.insurance_premiums.value_or(0)));
  TAVORO_TRY(require_whole_cents("pension", input.pension.value_or(0)));
  TAVORO_TRY(require_whole_cents("personalRelief", rates.personal_relief));
  TAVORO_TRY(require_whole_cents("insuranceRelief.cap", rates.insurance_relief.cap));
  TAVORO_TRY(require_whole_cents("pensionCap.cap", rates.pension_cap.cap));
  TAVORO_TRY(require_whole_cents("nita", rates.nita));
  TAVORO_TRY(require_whole_cents("lowerLimit", rates.nssf.lower_limit));
  TAVORO_TRY(require_whole_cents("upperLimit", rates.nssf.upper_limit));
  if (rates.nssf.upper_limit < rates.nssf.lower_limit) {
    return std::unexpected(payroll_refusal("NSSF limits must be ordered"));
  }
  return require_whole_cents("minimum", rates.shif.minimum);
}

// The exit on zero comes first because the minimum would otherwise be charged on no pay. On 10,000
// shillings the 2.75% share is 275 and is raised to 300; on 50,000 it is 1,375 and stands.
core::Result<core::Amount> shif_contribution(core::Amount gross, const KeShifRate& shif) {
  if (gross == 0) return 0;
  const core::Amount share = TAVORO_TRY(payroll_rate_share(gross, shif.rate_bps));
  return std::max(share, shif.minimum);
}

// NSSF uses up part of the same allowance. On a gross of 50,000 the 30% share, 15,000, is below
// the fixed cap of 30,000; less NSSF of 3,000 it leaves room for 12,000. NSSF above the cap gives
// no room rather than a negative deduction.
core::Result<core::Amount> deductible_pension(core::Amount paid, core::Amount gross,
                                              core::Amount employee_nssf, const KePensionCap& cap) {
  const core::Amount share_of_gross = TAVORO_TRY(payroll_rate_share(gross, cap.rate_bps));
  const core::Amount room =
      TAVORO_TRY(difference(std::min(cap.cap, share_of_gross), employee_nssf));
  return std::min(paid, std::max<core::Amount>(room, 0));
}

// Reads NSSF, SHIF, the levy and the deductible pension from the result, so all four must be
// stored before the call. Only the end figure is raised to 0. For 100,000 without pension: 100,000
// - 4,320 - 2,750 - 1,500 = 91,430.
core::Result<core::Amount> taxable_pay_of(const KePayrollResult& result, core::Amount taxable_gross,
                                          core::Amount disability_exempt) {
  core::Amount taxable = TAVORO_TRY(difference(taxable_gross, result.nssf.employee));
  taxable = TAVORO_TRY(difference(taxable, result.shif));
  taxable = TAVORO_TRY(difference(taxable, result.ahl.employee));
  taxable = TAVORO_TRY(difference(taxable, result.pension.deductible));
  taxable = TAVORO_TRY(difference(taxable, disability_exempt));
  return std::max<core::Amount>(taxable, 0);
}

core::Json band_json(const KePayeBand& band) {
  core::Json out = core::Json::object();
  out["from"] = band.from;
  // Both arms are wrapped in Json because an amount and nullptr have no common type for the
  // conditional.
  out["upTo"] = band.up_to ? core::Json(*band.up_to) : core::Json(nullptr);
  out["rateBps"] = band.rate_bps;
  out["amount"] = band.amount;
  out["tax"] = band.tax;
  return out;
}

}  // namespace

KePayrollRates ke_payroll_rates(std::uint32_t nssf_lower_limit_shillings,
                                std::uint32_t nssf_upper_limit_shillings) {
  KePayrollRates rates;
  // Bounds count from zero, so the widths are 24,000, 8,333, 467,667 and 300,000 shillings, then
  // no limit. They must not fall, and the open band must be last, since ke_paye_bands stops there.
  rates.paye_bands = {
      KePayeBandRate{.up_to = shillings(24'000), .rate_bps = 1000},
      KePayeBandRate{.up_to = shillings(32'333), .rate_bps = 2500},
      KePayeBandRate{.up_to = shillings(500'000), .rate_bps = 3000},
      KePayeBandRate{.up_to = shillings(800'000), .rate_bps = 3250},
      KePayeBandRate{.up_to = std::nullopt, .rate_bps = 3500},
  };
  rates.personal_relief = shillings(2'400);
  rates.insurance_relief = KeInsuranceRelief{.cap = shillings(5'000), .rate_bps = 1500};
  rates.shif = KeShifRate{.minimum = shillings(300), .rate_bps = 275};
  rates.nssf = KeNssfRate{.lower_limit = shillings(nssf_lower_limit_shillings),
                          .upper_limit = shillings(nssf_upper_limit_shillings),
                          .rate_bps = 600};
  rates.nita = shillings(50);
  rates.pension_cap = KePensionCap{.cap = shillings(30'000), .rate_bps = 3000};
  rates.mortgage_interest_cap = shillings(30'000);
  rates.ahl_rate_bps = 150;
  return rates;
}

core::Result<KePayrollRates> ke_payroll_rates_on(std::string_view pay_date) {
  core::Result<KePayrollRates> in_effect = core::row_in_effect(ke_payroll_rate_sets(), pay_date);
  // Whatever failure the lookup gives is replaced by this one, so callers see a payroll refusal.
  if (!in_effect) {
    return std::unexpected(payroll_refusal("No Kenyan payroll rates before " +
                                           std::string(kFirstRatesDate) + " (asked for " +
                                           std::string(pay_date) + ")"));
  }
  return in_effect;
}

core::Result<core::Amount> payroll_rate_share(core::Amount amount, std::uint32_t rate_bps) {
  if (rate_bps > core::kBasisPointsWhole) {
    return std::unexpected(payroll_refusal("Payroll rate must be between 0 and 100%"));
  }
  // |2 x amount x rate| stays below 2^78, far inside 128 bits.
  const core::Wide doubled = core::Wide{2} * amount * rate_bps;
  // Adding half the divisor before flooring rounds half up without fractions: 25 cents at 600
  // gives (30,000 + 10,000) / 20,000 = 2. Only the share is range-checked, so an amount beyond the
  // safe range passes if its share is within it.
  return core::safe_amount(
      floor_div(doubled + core::kBasisPointsWhole, core::Wide{2} * core::kBasisPointsWhole));
}

// The type already makes the amount whole, so only the sign is tested. There is no upper bound
// here; oversized amounts fail later, in the range-checked sums and shares.
core::Status require_whole_cents(std::string_view name, core::Amount amount) {
  if (amount >= 0) return {};
  return std::unexpected(
      payroll_refusal(std::string(name) + " must be a whole, non-negative number of cents"));
}

// Repeats checks that ke_statutory_deductions has already made, because it can be called on its
// own.
core::Result<KeNssfTiers> ke_nssf_tiers(core::Amount gross, core::Amount lower_limit,
                                        core::Amount upper_limit, std::uint32_t rate_bps) {
  TAVORO_TRY(require_whole_cents("gross", gross));
  TAVORO_TRY(require_whole_cents("lowerLimit", lower_limit));
  TAVORO_TRY(require_whole_cents("upperLimit", upper_limit));
  if (upper_limit < lower_limit) {
    return std::unexpected(payroll_refusal("NSSF limits must be ordered"));
  }
  KeNssfTiers tiers;
  // Each tier is rounded by itself. A gross of 50,000 with limits 8,000 and 72,000 gives 6% of
  // 8,000 = 480 and 6% of 42,000 = 2,520.
  tiers.tier_i = TAVORO_TRY(payroll_rate_share(std::min(gross, lower_limit), rate_bps));
  // Both operands are non-negative, so the difference cannot overflow.
  const core::Amount above_lower =
      std::max<core::Amount>(std::min(gross, upper_limit) - lower_limit, 0);
  tiers.tier_ii = TAVORO_TRY(payroll_rate_share(above_lower, rate_bps));
  return tiers;
}

// Walks the scale upwards, taxing only the slice of pay inside each band. For 44,875: 24,000 at
// 10% is 2,400, 8,333 at 25% is 2,083.25 and 12,542 at 30% is 3,762.60.
core::Result<std::vector<KePayeBand>> ke_paye_bands(core::Amount taxable_pay,
                                                    std::span<const KePayeBandRate> bands) {
  if (bands.size() > kMaxPayeBands) {
    return std::unexpected(payroll_refusal("Too many PAYE bands"));
  }
  std::vector<KePayeBand> out;
  out.reserve(bands.size());
  core::Amount lower = 0;
  for (const KePayeBandRate& rate : bands) {
    // Equal bounds pass and give a band of no width. As the walk starts at 0, a negative first
    // bound is refused too.
    if (rate.up_to && *rate.up_to < lower) {
      return std::unexpected(payroll_refusal("PAYE bands must be ordered"));
    }
    const core::Amount top = rate.up_to ? std::min(taxable_pay, *rate.up_to) : taxable_pay;
    // Negative once the pay ends below this band; the amount is then raised to 0 and the band
    // still listed.
    const core::Amount width = TAVORO_TRY(difference(top, lower));
    KePayeBand band;
    band.from = lower;
    band.up_to = rate.up_to;
    band.rate_bps = rate.rate_bps;
    band.amount = std::max<core::Amount>(width, 0);
    band.tax = TAVORO_TRY(payroll_rate_share(band.amount, rate.rate_bps));
    out.push_back(band);
    if (!rate.up_to) break;
    lower = *rate.up_to;
  }
  return out;
}

// Works in locals and writes to the result only after the last step that can fail. The reliefs are
// read as they stand, so they must be set first. Reliefs beyond the tax leave PAYE at 0 and are
// not carried anywhere.
core::Status ke_paye_from_taxable(KePayrollResult& result, std::span<const KePayeBandRate> bands) {
  std::vector<KePayeBand> walked = TAVORO_TRY(ke_paye_bands(result.taxable_pay, bands));
  core::Amount tax_before_relief = 0;
  for (const KePayeBand& band : walked) {
    tax_before_relief = TAVORO_TRY(core::add_amounts(tax_before_relief, band.tax));
  }
  core::Amount paye = TAVORO_TRY(difference(tax_before_relief, result.personal_relief));
  paye = TAVORO_TRY(difference(paye, result.insurance_relief));
  result.bands = std::move(walked);
  result.tax_before_relief = tax_before_relief;
  result.paye = std::max<core::Amount>(paye, 0);
  return {};
}

// Takes off the whole pension paid, not just its deductible part. Net pay, unlike PAYE, is not
// raised to 0. The employer's part is added to gross and never touches net pay: 50,000 + 3,000 +
// 750 + 50 = 53,800.
core::Status ke_payroll_totals(KePayrollResult& result) {
  core::Amount deductions = TAVORO_TRY(core::add_amounts(result.nssf.employee, result.shif));
  deductions = TAVORO_TRY(core::add_amounts(deductions, result.ahl.employee));
  deductions = TAVORO_TRY(core::add_amounts(deductions, result.paye));
  deductions = TAVORO_TRY(core::add_amounts(deductions, result.pension.paid));
  const core::Amount net_pay = TAVORO_TRY(difference(result.gross, deductions));
  core::Amount employer_total =
      TAVORO_TRY(core::add_amounts(result.employer.nssf, result.employer.ahl));
  employer_total = TAVORO_TRY(core::add_amounts(employer_total, result.employer.nita));
  const core::Amount employer_cost = TAVORO_TRY(core::add_amounts(result.gross, employer_total));
  result.total_deductions = deductions;
  result.net_pay = net_pay;
  result.employer.total = employer_total;
  result.employer_cost = employer_cost;
  return {};
}

// Each figure has its own base: NSSF uses the NSSF gross, taxable pay starts from the taxable
// gross, and SHIF, the levy, the pension limit and the totals use the plain gross.
core::Result<KePayrollResult> ke_statutory_deductions(
    const KeStatutoryInput& input, const KePayrollRates& rates, core::Amount taxable_gross,
    core::Amount nssf_gross, KeResidency residency, core::Amount disability_exempt) {
  TAVORO_TRY(check_inputs(input, rates, taxable_gross, nssf_gross, disability_exempt));
  KePayrollResult result;
  result.gross = input.gross;

  const KeNssfTiers tiers = TAVORO_TRY(ke_nssf_tiers(nssf_gross, rates.nssf.lower_limit,
                                                     rates.nssf.upper_limit, rates.nssf.rate_bps));
  result.nssf.tier_i = tiers.tier_i;
  result.nssf.tier_ii = tiers.tier_ii;
  result.nssf.employee = TAVORO_TRY(core::add_amounts(tiers.tier_i, tiers.tier_ii));
  result.nssf.employer = result.nssf.employee;

  result.shif = TAVORO_TRY(shif_contribution(input.gross, rates.shif));
  result.ahl.employee = TAVORO_TRY(payroll_rate_share(input.gross, rates.ahl_rate_bps));
  result.ahl.employer = result.ahl.employee;

  result.pension.paid = input.pension.value_or(0);
  result.pension.deductible = TAVORO_TRY(deductible_pension(
      result.pension.paid, input.gross, result.nssf.employee, rates.pension_cap));

  result.taxable_pay = TAVORO_TRY(taxable_pay_of(result, taxable_gross, disability_exempt));

  // A non-resident's reliefs keep their default of 0, and premiums have no effect.
  if (residency == KeResidency::Resident) {
    result.personal_relief = rates.personal_relief;
    const core::Amount premium_share = TAVORO_TRY(
        payroll_rate_share(input.insurance_premiums.value_or(0), rates.insurance_relief.rate_bps));
    result.insurance_relief = std::min(premium_share, rates.insurance_relief.cap);
  }
  TAVORO_TRY(ke_paye_from_taxable(result, rates.paye_bands));

  result.employer.nssf = result.nssf.employer;
  result.employer.ahl = result.ahl.employer;
  // A flat amount rather than a share, so no pay has to be ruled out explicitly.
  result.employer.nita = input.gross > 0 ? rates.nita : 0;
  TAVORO_TRY(ke_payroll_totals(result));
  return result;
}

// Amounts stay integer cents, so 5,845.85 is written as 584585. The nested lists of key and value
// pairs become objects because each pair starts with a string.
core::Json serialize_ke_payroll_result(const KePayrollResult& result) {
  core::Json bands = core::Json::array();
  for (const KePayeBand& band : result.bands) bands.push_back(band_json(band));
  core::Json out = core::Json::object();
  out["gross"] = result.gross;
  out["nssf"] = {{"tierI", result.nssf.tier_i},
                 {"tierII", result.nssf.tier_ii},
                 {"employee", result.nssf.employee},
                 {"employer", result.nssf.employer}};
  out["shif"] = result.shif;
  out["ahl"] = {{"employee", result.ahl.employee}, {"employer", result.ahl.employer}};
  out["pension"] = {{"paid", result.pension.paid}, {"deductible", result.pension.deductible}};
  out["taxablePay"] = result.taxable_pay;
  out["bands"] = std::move(bands);
  out["taxBeforeRelief"] = result.tax_before_relief;
  out["personalRelief"] = result.personal_relief;
  out["insuranceRelief"] = result.insurance_relief;
  out["paye"] = result.paye;
  out["totalDeductions"] = result.total_deductions;
  out["netPay"] = result.net_pay;
  out["employer"] = {{"nssf", result.employer.nssf},
                     {"ahl", result.employer.ahl},
                     {"nita", result.employer.nita},
                     {"total", result.employer.total}};
  out["employerCost"] = result.employer_cost;
  return out;
}

}  // namespace tavoro::pack_ke
