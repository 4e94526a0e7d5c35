// Kenya's statutory payroll figures (PAYE bands and reliefs, NSSF, SHIF, the
// housing levy, NITA, the pension and mortgage-interest caps) as dated sets
// fixed in the program, and one pay's statutory deductions worked out from a
// set. Pure arithmetic on whole cents: shares round half up, every sum and
// difference is range-checked, nothing is stored. The monthly amounts are
// scaled to other pay frequencies by the payroll line, not here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/json.hpp"
#include "core/money.hpp"

namespace tavoro::pack_ke {

inline constexpr std::size_t kMaxPayeBands = 100;

// One PAYE band of a set: the upper bound counted from zero (absent for the
// open top band) and its rate.
struct KePayeBandRate {
  std::optional<core::Amount> up_to{};
  std::uint32_t rate_bps = 0;

  bool operator==(const KePayeBandRate&) const = default;
};

struct KeInsuranceRelief {
  core::Amount cap = 0;
  std::uint32_t rate_bps = 0;

  bool operator==(const KeInsuranceRelief&) const = default;
};

struct KeShifRate {
  core::Amount minimum = 0;
  std::uint32_t rate_bps = 0;

  bool operator==(const KeShifRate&) const = default;
};

// The rate applies to each tier: tier I up to the lower limit, tier II from
// there up to the upper limit.
struct KeNssfRate {
  core::Amount lower_limit = 0;
  core::Amount upper_limit = 0;
  std::uint32_t rate_bps = 0;

  bool operator==(const KeNssfRate&) const = default;
};

// The deductible pension is the smaller of the fixed cap and the rate's share
// of gross pay.
struct KePensionCap {
  core::Amount cap = 0;
  std::uint32_t rate_bps = 0;

  bool operator==(const KePensionCap&) const = default;
};

// One statutory set; amounts are monthly cents.
struct KePayrollRates {
  std::string start_date{};
  std::vector<KePayeBandRate> paye_bands{};
  core::Amount personal_relief = 0;
  KeInsuranceRelief insurance_relief{};
  KeShifRate shif{};
  KeNssfRate nssf{};
  core::Amount nita = 0;
  KePensionCap pension_cap{};
  // Not used here: the payroll line caps owner-occupied mortgage interest with it.
  core::Amount mortgage_interest_cap = 0;
  // The same rate for the employee's share and the employer's.
  std::uint32_t ahl_rate_bps = 0;
  std::string law{};
  // False puts a warning on every payslip computed from the set.
  bool verified = false;

  bool operator==(const KePayrollRates&) const = default;
};

// The amounts every set shares, with the NSSF limits given in whole shillings;
// the start date, law and flag are left for the dated table to fill.
KePayrollRates ke_payroll_rates(std::uint32_t nssf_lower_limit_shillings,
                                std::uint32_t nssf_upper_limit_shillings);

// Put on every pay worked out from a set whose `verified` is false.
inline constexpr std::string_view kUnverifiedPayrollRatesWarning =
    "This dated rate table has not been verified against primary sources.";

// The set in effect on the pay date (the latest start not after it), or
// INVALID_PAYROLL_INPUT "No Kenyan payroll rates before 2025-02-01 (asked for
// <date>)" with the date as given.
core::Result<KePayrollRates> ke_payroll_rates_on(std::string_view pay_date);

// Premiums and pension absent count as 0.
struct KeStatutoryInput {
  core::Amount gross = 0;
  std::optional<core::Amount> insurance_premiums{};
  std::optional<core::Amount> pension{};
};

enum class KeResidency : std::uint8_t { Resident, NonResident };

struct KePayeBand {
  core::Amount from = 0;
  std::optional<core::Amount> up_to{};
  std::uint32_t rate_bps = 0;
  core::Amount amount = 0;
  core::Amount tax = 0;

  bool operator==(const KePayeBand&) const = default;
};

struct KePayrollResultNssf {
  core::Amount tier_i = 0;
  core::Amount tier_ii = 0;
  core::Amount employee = 0;
  core::Amount employer = 0;

  bool operator==(const KePayrollResultNssf&) const = default;
};

struct KePayrollResultAhl {
  core::Amount employee = 0;
  core::Amount employer = 0;

  bool operator==(const KePayrollResultAhl&) const = default;
};

struct KePayrollResultPension {
  core::Amount paid = 0;
  core::Amount deductible = 0;

  bool operator==(const KePayrollResultPension&) const = default;
};

struct KePayrollResultEmployer {
  core::Amount nssf = 0;
  core::Amount ahl = 0;
  core::Amount nita = 0;
  core::Amount total = 0;

  bool operator==(const KePayrollResultEmployer&) const = default;
};

struct KePayrollResult {
  core::Amount gross = 0;
  KePayrollResultNssf nssf{};
  core::Amount shif = 0;
  KePayrollResultAhl ahl{};
  KePayrollResultPension pension{};
  core::Amount taxable_pay = 0;
  std::vector<KePayeBand> bands{};
  core::Amount tax_before_relief = 0;
  core::Amount personal_relief = 0;
  core::Amount insurance_relief = 0;
  core::Amount paye = 0;
  core::Amount total_deductions = 0;
  core::Amount net_pay = 0;
  KePayrollResultEmployer employer{};
  core::Amount employer_cost = 0;

  bool operator==(const KePayrollResult&) const = default;
};

// One pay's statutory result. Every amount is checked not to be negative first,
// in a fixed order, so the failure names the first bad one. The taxable gross
// and NSSF gross may differ from gross (benefits, exempt allowances).
core::Result<KePayrollResult> ke_statutory_deductions(
    const KeStatutoryInput& input, const KePayrollRates& rates, core::Amount taxable_gross,
    core::Amount nssf_gross, KeResidency residency, core::Amount disability_exempt);

struct KeNssfTiers {
  core::Amount tier_i = 0;
  core::Amount tier_ii = 0;

  bool operator==(const KeNssfTiers&) const = default;
};

// Refusals come in a fixed order (gross, lower limit, upper limit, crossed
// limits), so the one reported is the first input to mend.
core::Result<KeNssfTiers> ke_nssf_tiers(core::Amount gross, core::Amount lower_limit,
                                        core::Amount upper_limit, std::uint32_t rate_bps);

// Every band up to and including the first open one, those above the taxable
// pay with amount and tax 0, so a payslip always shows the whole scale.
core::Result<std::vector<KePayeBand>> ke_paye_bands(core::Amount taxable_pay,
                                                    std::span<const KePayeBandRate> bands);

// amount x rate / 10,000 rounded half up (towards plus infinity) to the cent.
core::Result<core::Amount> payroll_rate_share(core::Amount amount, std::uint32_t rate_bps);

// Recompute the bands, tax before relief and PAYE from the result's taxable pay
// and reliefs, after the payroll line has trued them up for the month. On a
// failure the result is left as it was.
core::Status ke_paye_from_taxable(KePayrollResult& result, std::span<const KePayeBandRate> bands);

// Recompute the total deductions, net pay, employer total and employer cost from
// the other figures. On a failure the result is left as it was.
core::Status ke_payroll_totals(KePayrollResult& result);

// INVALID_PAYROLL_INPUT "<name> must be a whole, non-negative number of cents"
// for an amount below 0.
core::Status require_whole_cents(std::string_view name, core::Amount amount);

// The result record with its camelCase keys in their order; `upTo` is null for
// the open band.
core::Json serialize_ke_payroll_result(const KePayrollResult& result);

}  // namespace tavoro::pack_ke
