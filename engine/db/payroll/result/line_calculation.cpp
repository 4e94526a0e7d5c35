/*
 * Works out one employee's payroll line: gross, statutory deductions, reliefs, PAYE, net pay and
 * the warnings that go with them. The line's items are summed first, and on a month-to-date basis
 * the earlier lines of the month are added, so that caps, bands and reliefs are applied to the
 * whole month. Taking off what the earlier lines already hold leaves this line's share, kept as
 * `calculated`. The overrides are then applied to a copy, the figures that depend on them are
 * worked again in a fixed order, and the copy becomes `result`. Nothing is stored here, and the
 * first error ends the work.
 */
#include "db/payroll/result/line_calculation.hpp"

#include <algorithm>
#include <array>
#include <bitset>
#include <utility>

#include "core/dates.hpp"
#include "core/result.hpp"
#include "core/unicode_text.hpp"
#include "db/payroll/payroll_money.hpp"
#include "pack-ke/payroll_statutory.hpp"

namespace tavoro::db {
namespace {

// A stored date as people read it; one that does not read shows as it stands.
std::string people_date(const std::string& date) {
  return core::day_month_year_text(date).value_or(date);
}

using pack_ke::KePayrollRates;

// For shorter periods this is scaled like the other limits: at 52 periods a year, 150,000.00 x 12
// / 52 gives about 34,615.38.
constexpr core::Amount kMonthlyDisabilityExemption = 15'000'000;  // 150,000.00 a month

// Line warnings, raised in this order.
constexpr std::string_view kEarlierPayWarning =
    "Includes earlier recorded pay in this month; monthly caps and reliefs are applied once.";
constexpr std::string_view kEarlierPerPeriodWarning =
    "Earlier weekly or daily pay this month used per-period caps; this line trues up NSSF, "
    "reliefs and NITA to monthly totals.";
constexpr std::string_view kDisabilityWarning =
    "Disability certificate is missing an expiry or has expired; no exemption applied.";
constexpr std::string_view kNegativeOverrideWarning = "Negative statutory adjustment recorded.";
constexpr std::string_view kNetBelowZeroWarning = "Deductions exceed gross pay.";
constexpr std::string_view kTwoThirdsWarning =
    "Deductions are above two-thirds of pay. Spread the advance or loan over more runs.";
constexpr std::string_view kRefundWarning =
    "Earlier pay this month exceeded monthly caps; negative figures refund the difference.";
constexpr std::string_view kNssfOverriddenWarning =
    "NSSF total overridden; calculated tier breakdown is retained.";

// Keeps the message of a statutory error but reports it as invalid payroll input, the kind of
// error callers of the line calculation get for it.
core::EngineError as_payroll_input_error(const core::EngineError& error) {
  return core::invalid_payroll_input(error.message);
}

// The amount as whole units, a point and two digits of cents, no grouping.
std::string format_cents(core::Amount amount) {
  const bool negative = amount < 0;
  // Widened before the sign is turned, because the lowest 64-bit amount has no positive
  // counterpart. The sign is written separately since a whole part of zero would lose it: -5
  // becomes "-0.05".
  const core::Wide magnitude = negative ? -static_cast<core::Wide>(amount) : amount;
  const auto whole = static_cast<std::int64_t>(magnitude / 100);
  const auto cents = static_cast<int>(magnitude % 100);
  std::string out = negative ? "-" : "";
  out += std::to_string(whole);
  out += cents < 10 ? ".0" : ".";
  out += std::to_string(cents);
  return out;
}

std::uint32_t periods_per_year(const PayrollLineContext& context) {
  // Month to date wins over the frequency: the figures are then worked on the month so far, and
  // the monthly limits must stay whole even for a weekly run.
  if (context.month_to_date) return 12;
  switch (context.frequency) {
    case PayFrequency::Weekly:
      return context.settings.weekly_periods;
    case PayFrequency::Daily:
      return context.settings.daily_periods;
    case PayFrequency::Monthly:
    case PayFrequency::AdHoc:
      break;
  }
  return 12;
}

core::Result<core::Amount> scaled(core::Amount limit, std::uint32_t periods) {
  // A limit of 150,000.00 at 52 periods becomes about 34,615.38 a week; at 12 periods it comes
  // back unchanged.
  return mul_div_round(limit, 12, periods);
}

// Every money limit of the monthly set scaled by 12 over the periods a year;
// rates are left as they are.
core::Result<KePayrollRates> scale_rates(KePayrollRates rates, std::uint32_t periods) {
  for (pack_ke::KePayeBandRate& band : rates.paye_bands) {
    // A band without an upper end stays open at any period length.
    if (band.up_to) band.up_to = TAVORO_TRY(scaled(*band.up_to, periods));
  }
  rates.personal_relief = TAVORO_TRY(scaled(rates.personal_relief, periods));
  rates.insurance_relief.cap = TAVORO_TRY(scaled(rates.insurance_relief.cap, periods));
  rates.pension_cap.cap = TAVORO_TRY(scaled(rates.pension_cap.cap, periods));
  rates.mortgage_interest_cap = TAVORO_TRY(scaled(rates.mortgage_interest_cap, periods));
  rates.nssf.lower_limit = TAVORO_TRY(scaled(rates.nssf.lower_limit, periods));
  rates.nssf.upper_limit = TAVORO_TRY(scaled(rates.nssf.upper_limit, periods));
  // Scaled because the minimum is compared with a share worked on the pay of one period; left
  // monthly, it would be charged in full on a weekly line.
  rates.shif.minimum = TAVORO_TRY(scaled(rates.shif.minimum, periods));
  rates.nita = TAVORO_TRY(scaled(rates.nita, periods));
  return rates;
}

// What the items of one input add to the line's sums.
struct ItemSums {
  core::Amount gross = 0;
  core::Amount taxable = 0;
  core::Amount pensionable = 0;
  core::Amount pension_paid = 0;
  // Insurance premiums are counted here as well as in `insurance`, which only feeds the relief.
  // Adding both to the deductions would take a premium twice. Pension payments are kept out, as
  // they have their own figure in the result.
  core::Amount voluntary = 0;
  core::Amount insurance = 0;
};

core::Result<ItemSums> sum_items(const PayrollLineInput& input, core::Amount basic) {
  // Basic pay counts in full towards gross, taxable and pensionable pay before the items are
  // looked at. Example: basic 50,000, a taxable but not pensionable earning of 10,000, a taxable
  // and pensionable deduction of 2,000 and insurance of 1,000 give gross 58,000, taxable 58,000,
  // pensionable 48,000, voluntary 1,000 and insurance 1,000.
  ItemSums sums{.gross = basic, .taxable = basic, .pensionable = basic};
  for (const PayrollItem& item : input.items) {
    TAVORO_TRY(check_pay_item(item.definition));
    const core::Amount amount = TAVORO_TRY(payroll_item_amount(item));
    const PayItemDefinition& definition = item.definition;
    if (definition.kind == PayItemKind::Earning) {
      sums.gross = TAVORO_TRY(money_add(sums.gross, amount));
      if (definition.taxable) sums.taxable = TAVORO_TRY(money_add(sums.taxable, amount));
      if (definition.pensionable) {
        sums.pensionable = TAVORO_TRY(money_add(sums.pensionable, amount));
      }
    } else if (definition.taxable) {
      // A taxable deduction lowers the pay itself, so it comes off gross and is not added to the
      // voluntary deductions; in both places it would reduce net pay twice.
      sums.gross = TAVORO_TRY(money_sub(sums.gross, amount));
      sums.taxable = TAVORO_TRY(money_sub(sums.taxable, amount));
      if (definition.pensionable) {
        sums.pensionable = TAVORO_TRY(money_sub(sums.pensionable, amount));
      }
    } else {
      if (definition.treatment == PayItemTreatment::Pension) {
        sums.pension_paid = TAVORO_TRY(money_add(sums.pension_paid, amount));
      } else {
        sums.voluntary = TAVORO_TRY(money_add(sums.voluntary, amount));
      }
      if (definition.treatment == PayItemTreatment::Insurance) {
        sums.insurance = TAVORO_TRY(money_add(sums.insurance, amount));
      }
    }
  }
  return sums;
}

core::Status add_into(core::Amount& target, core::Amount other, bool subtract) {
  // A sum out of range returns before the assignment, so the target keeps its old value.
  target = TAVORO_TRY(subtract ? money_sub(target, other) : money_add(target, other));
  return {};
}

// Deducted-in-full figures total deductions and net pay include besides the
// statutory ones.
core::Status finish_totals(KePayrollResult& result, core::Amount voluntary) {
  // The statutory totals must come first, because voluntary deductions are added on top of them.
  // The total has to be set afresh there: after the overrides this runs on a copy whose total
  // already includes the voluntary part. Net pay is worked last, from the complete total.
  TAVORO_TRY(pack_ke::ke_payroll_totals(result));
  result.total_deductions = TAVORO_TRY(money_add(result.total_deductions, voluntary));
  result.net_pay = TAVORO_TRY(money_sub(result.gross, result.total_deductions));
  return {};
}

bool before_zero_warns(const KePayrollResult& c, const std::bitset<kPayrollFigureCount>& seen) {
  using F = PayrollFigure;
  const std::pair<core::Amount, F> figures[] = {{c.nssf.tier_i, F::NssfTierI},
                                                {c.nssf.tier_ii, F::NssfTierII},
                                                {c.nssf.employee, F::NssfEmployee},
                                                {c.nssf.employer, F::NssfEmployer},
                                                {c.shif, F::Shif},
                                                {c.ahl.employee, F::HousingEmployee},
                                                {c.ahl.employer, F::HousingEmployer},
                                                {c.employer.nita, F::Nita},
                                                {c.personal_relief, F::PersonalRelief},
                                                {c.insurance_relief, F::InsuranceRelief},
                                                {c.paye, F::Paye}};
  for (const auto& [amount, figure] : figures) {
    // A negative figure the user entered is not a refund found by the calculation and has a
    // warning of its own, so overridden figures are passed over.
    if (amount < 0 && !seen.test(static_cast<std::size_t>(figure))) return true;
  }
  return false;
}

}  // namespace

bool month_to_date_applies(PayFrequency frequency, PayrollRunKind kind,
                           const PayrollSettings& settings) {
  // Only weekly and daily runs that are not one-offs are left to the setting. The others use the
  // month whatever it says, since an extra run beside a regular one must not get a second set of
  // reliefs and caps.
  if (frequency == PayFrequency::Monthly || frequency == PayFrequency::AdHoc) return true;
  if (kind == PayrollRunKind::OneOff) return true;
  return settings.short_run_basis == ShortRunBasis::MonthToDate;
}

core::Result<LevyBases> line_levy_bases(const PayrollLineInput& input) {
  const core::Amount basic = TAVORO_TRY(line_basic_amount(input));
  LevyBases bases{.shif = basic, .housing = basic};
  for (const PayrollItem& item : input.items) {
    const PayItemDefinition& definition = item.definition;
    // A deduction that is not taxable comes out of net pay and leaves the pay the levies are
    // charged on as it is.
    if (definition.kind == PayItemKind::Deduction && !definition.taxable) continue;
    const core::Amount amount = TAVORO_TRY(payroll_item_amount(item));
    const core::Amount signed_amount = definition.kind == PayItemKind::Earning ? amount : -amount;
    // An unset flag means the item counts. Example: basic 50,000 with an allowance of 10,000
    // marked as outside SHIF gives a SHIF base of 50,000 and a housing base of 60,000.
    if (definition.shif.value_or(true)) {
      bases.shif = TAVORO_TRY(money_add(bases.shif, signed_amount));
    }
    if (definition.ahl.value_or(true)) {
      bases.housing = TAVORO_TRY(money_add(bases.housing, signed_amount));
    }
  }
  // A base may be negative here. It is not raised to zero yet, because in a month-to-date
  // calculation it still has to offset the bases of earlier lines.
  return bases;
}

core::Result<std::vector<core::Amount>> line_item_amounts(const std::vector<PayrollItem>& items) {
  std::vector<core::Amount> amounts;
  // One amount per item in the same order, so a position in this list matches the same position in
  // the line's items.
  amounts.reserve(items.size());
  for (const PayrollItem& item : items) {
    const core::Amount amount = TAVORO_TRY(payroll_item_amount(item));
    amounts.push_back(amount);
  }
  return amounts;
}

core::Status add_ke_result(KePayrollResult& target, const KePayrollResult& other, bool subtract) {
  // Used both to gather the earlier lines and to take them off the month again. A money figure
  // added to the result type needs a row here too; without one, the line would keep the month's
  // figure instead of its own share.
  const std::pair<core::Amount*, core::Amount> figures[] = {
      {&target.gross, other.gross},
      {&target.nssf.tier_i, other.nssf.tier_i},
      {&target.nssf.tier_ii, other.nssf.tier_ii},
      {&target.nssf.employee, other.nssf.employee},
      {&target.nssf.employer, other.nssf.employer},
      {&target.shif, other.shif},
      {&target.ahl.employee, other.ahl.employee},
      {&target.ahl.employer, other.ahl.employer},
      {&target.pension.paid, other.pension.paid},
      {&target.pension.deductible, other.pension.deductible},
      {&target.taxable_pay, other.taxable_pay},
      {&target.tax_before_relief, other.tax_before_relief},
      {&target.personal_relief, other.personal_relief},
      {&target.insurance_relief, other.insurance_relief},
      {&target.paye, other.paye},
      {&target.total_deductions, other.total_deductions},
      {&target.net_pay, other.net_pay},
      {&target.employer.nssf, other.employer.nssf},
      {&target.employer.ahl, other.employer.ahl},
      {&target.employer.nita, other.employer.nita},
      {&target.employer.total, other.employer.total},
      {&target.employer_cost, other.employer_cost},
  };
  // An error partway leaves the target half changed, so a caller has to discard it;
  // compute_payroll_line does so by returning the error.
  for (const auto& [figure, amount] : figures) TAVORO_TRY(add_into(*figure, amount, subtract));
  // Bands are matched by position, and those beyond the shorter list are ignored. The target
  // therefore needs its bands in place before anything is added to it.
  const std::size_t shared = std::min(target.bands.size(), other.bands.size());
  for (std::size_t i = 0; i < shared; ++i) {
    TAVORO_TRY(add_into(target.bands[i].amount, other.bands[i].amount, subtract));
    TAVORO_TRY(add_into(target.bands[i].tax, other.bands[i].tax, subtract));
  }
  return {};
}

// Steps 1 to 14 give the figures by the rules alone and steps 15 to 21 apply the overrides. Later
// steps read what earlier ones wrote, so the order is part of the calculation. The earlier lines
// in the context are used only on a month-to-date basis.
core::Result<PayrollLine> compute_payroll_line(std::string_view line_id, std::string_view run_id,
                                               const Employee& employee,
                                               const PayrollLineInput& input,
                                               const PayrollLineContext& context) {
  const EmployeeInput& person = employee.data;
  // 1-2. Basic amount and the size limits.
  const core::Amount basic = TAVORO_TRY(line_basic_amount(input));
  // Checked before the items are summed, so an oversized input is refused without working through
  // it.
  if (input.items.size() > kMaxLineItems || input.overrides.size() > kMaxLineOverrides) {
    return std::unexpected(core::invalid_input("Too many payroll items or overrides"));
  }
  // 3-5. The set in force on the run's last day, its limits scaled to the period.
  const std::uint32_t periods = periods_per_year(context);
  // One set serves the whole line. On a month-to-date basis the earlier lines' pay is worked again
  // with this set too, and any difference falls on this line.
  auto in_force = pack_ke::ke_payroll_rates_on(context.period_end);
  if (!in_force) return std::unexpected(as_payroll_input_error(in_force.error()));
  const KePayrollRates rates = TAVORO_TRY(scale_rates(*in_force, periods));

  // 6. This line's own sums.
  const ItemSums line = TAVORO_TRY(sum_items(input, basic));

  // 7. The month's sums and the earlier lines' figures (E).
  ItemSums month = line;
  // A result worked on no pay supplies the bands that add_ke_result needs to match; without them
  // the earlier lines' band figures would be dropped. Non-resident keeps personal relief out of
  // this starting point, where it would look like relief already given and be taken from this
  // line.
  auto zero =
      pack_ke::ke_statutory_deductions({}, rates, 0, 0, pack_ke::KeResidency::NonResident, 0);
  if (!zero) return std::unexpected(as_payroll_input_error(zero.error()));
  KePayrollResult earlier = std::move(*zero);
  LevyBases bases = TAVORO_TRY(line_levy_bases(input));
  core::Amount earlier_interest = 0;
  std::vector<std::string> prior_ids;
  if (context.month_to_date) {
    for (const PayrollLine& prior : context.earlier_lines) {
      // Gross and pension come from the earlier line's result, but its taxable, pensionable and
      // insurance sums are worked again from its items.
      month.gross = TAVORO_TRY(money_add(month.gross, prior.result.gross));
      month.pension_paid = TAVORO_TRY(money_add(month.pension_paid, prior.result.pension.paid));
      const core::Amount prior_basic = TAVORO_TRY(line_basic_amount(prior.input));
      const ItemSums prior_sums = TAVORO_TRY(sum_items(prior.input, prior_basic));
      month.taxable = TAVORO_TRY(money_add(month.taxable, prior_sums.taxable));
      month.pensionable = TAVORO_TRY(money_add(month.pensionable, prior_sums.pensionable));
      month.insurance = TAVORO_TRY(money_add(month.insurance, prior_sums.insurance));
      // Adds the earlier result and not its `calculated`, so overrides on that line count as what
      // was really taken, and this line makes up the rest.
      TAVORO_TRY(add_ke_result(earlier, prior.result, false));
      const LevyBases prior_bases = TAVORO_TRY(line_levy_bases(prior.input));
      bases.shif = TAVORO_TRY(money_add(bases.shif, prior_bases.shif));
      bases.housing = TAVORO_TRY(money_add(bases.housing, prior_bases.housing));
      // The interest the earlier line was allowed, not what was asked for; it uses up part of the
      // month's cap in step 18.
      earlier_interest = TAVORO_TRY(money_add(earlier_interest, prior.owner_occupied_interest));
      prior_ids.push_back(prior.id);
    }
  }

  // 8. The first warnings.
  std::vector<std::string> warnings = employee.warnings;
  if (context.month_to_date && !context.earlier_lines.empty()) {
    warnings.emplace_back(kEarlierPayWarning);
  }
  if (context.month_to_date && context.earlier_per_period) {
    warnings.emplace_back(kEarlierPerPeriodWarning);
  }
  // Dates are year-month-day text, so comparing the text compares the days. For a period of 1 to
  // 31 March, a start on the 1st raises nothing, while a start on the 2nd or the 31st does.
  if (person.start_date > context.period_start && person.start_date <= context.period_end) {
    warnings.push_back(employee.rehired
                           ? "Rehired " + people_date(person.start_date) +
                                 ": basic pay covers the period from that day."
                           : "Started " + people_date(person.start_date) +
                                 ": basic pay covers the whole period unless you change it.");
  }
  // Leaving on the period's last day raises nothing, as the whole period was worked; in a period
  // of 1 to 31 March this covers the 1st to the 30th.
  if (person.end_date && *person.end_date >= context.period_start &&
      *person.end_date < context.period_end) {
    // The line the exit's dues were put into has its leave and notice in already.
    const bool dues_in = std::ranges::any_of(input.items, [](const PayrollItem& item) {
      return item.definition.id.starts_with("exit:");
    });
    // A period begun in an earlier month is not the final pay, which settles
    // the last day's month on its own line.
    const std::string final_month = person.end_date->substr(0, 7) + "-01";
    std::string said = ": final pay. Add leave days or notice pay if due.";
    // Dues already on the line settle the matter, so they are looked at before the month.
    // Otherwise, a last day of 2 March in a period of 26 February to 4 March gives a final month
    // of 2026-03-01; the period began before it, so the warning says the final pay settles the
    // days from 1 March.
    if (dues_in) {
      said = ": final pay from the exit's dues.";
    } else if (context.period_start < final_month) {
      said = ": the final pay settles the days from " + people_date(final_month) + ".";
    }
    warnings.push_back("Leaves " + people_date(*person.end_date) + said);
  }
  // Overtime is approved with this warning; the line that pays it says so too.
  const bool pays_overtime = std::ranges::any_of(input.items, [](const PayrollItem& item) {
    return item.definition.id.starts_with("overtime:");
  });
  // Eligibility that was never set counts as not eligible.
  if (pays_overtime && !person.overtime_eligible.value_or(false)) {
    warnings.push_back(overtime_not_eligible_text(person.name));
  }
  if (!rates.verified) warnings.emplace_back(pack_ke::kUnverifiedPayrollRatesWarning);
  // Monthly pay uses 12 periods, which leave the limits as they are, so there is nothing to point
  // out.
  if (!context.month_to_date && context.frequency != PayFrequency::Monthly) {
    warnings.push_back("Rates use " + std::to_string(periods) +
                       " pay periods per year. Review cumulative monthly deductions; override "
                       "where needed.");
  }

  // 9. The disability exemption, only on a certificate valid to the period end.
  core::Amount exemption = 0;
  if (person.disability_exemption) {
    // The certificate must last through the period's last day, and expiring on that day is enough.
    // Without an expiry date there is no exemption, only the warning.
    if (person.disability_expiry && *person.disability_expiry >= context.period_end) {
      exemption = TAVORO_TRY(scaled(kMonthlyDisabilityExemption, periods));
    } else {
      warnings.emplace_back(kDisabilityWarning);
    }
  }

  // 10. The statutory figures of the month.
  const pack_ke::KeStatutoryInput statutory{
      .gross = month.gross, .insurance_premiums = month.insurance, .pension = month.pension_paid};
  // Fed with the month's sums, so on a month-to-date basis the figures cover the whole month until
  // the earlier lines are taken off in step 14.
  auto worked = pack_ke::ke_statutory_deductions(
      statutory, rates, month.taxable, month.pensionable,
      person.resident ? pack_ke::KeResidency::Resident : pack_ke::KeResidency::NonResident,
      exemption);
  if (!worked) return std::unexpected(as_payroll_input_error(worked.error()));
  KePayrollResult r = std::move(*worked);

  // 11. SHIF and the housing levy on their own bases.
  if (bases.shif <= 0) {
    // The minimum does not apply when there is nothing to charge on; taking it here would charge
    // someone without pay.
    r.shif = 0;
  } else {
    const core::Amount share =
        TAVORO_TRY(pack_ke::payroll_rate_share(bases.shif, rates.shif.rate_bps));
    // Any positive base costs at least the minimum. On 100,000.00 the share of 2,750.00 is the
    // larger.
    r.shif = std::max(share, rates.shif.minimum);
  }
  // A negative base is charged as zero. Unlike SHIF, the housing levy has no minimum.
  const core::Amount housing = TAVORO_TRY(
      pack_ke::payroll_rate_share(std::max<core::Amount>(bases.housing, 0), rates.ahl_rate_bps));
  r.ahl.employee = housing;
  // The employer's levy is held in two places, among the levy figures and in the employer's costs;
  // both must be set or they disagree.
  r.ahl.employer = housing;
  r.employer.ahl = housing;

  // 12-13. Taxable pay, PAYE and the totals of the month.
  core::Amount taxable = month.taxable;
  // Worked again because SHIF and the housing levy were just replaced. With 100,000.00 of pay, no
  // pension and no exemption: 100,000.00 - 6,000.00 - 2,750.00 - 1,500.00 = 89,750.00.
  for (const core::Amount less :
       {r.nssf.employee, r.shif, housing, r.pension.deductible, exemption}) {
    taxable = TAVORO_TRY(money_sub(taxable, less));
  }
  r.taxable_pay = std::max<core::Amount>(taxable, 0);
  // Reads the taxable pay set just above, so it must follow it; the totals in turn need the PAYE
  // it writes.
  TAVORO_TRY(pack_ke::ke_paye_from_taxable(r, rates.paye_bands));
  TAVORO_TRY(pack_ke::ke_payroll_totals(r));

  // 14. This line's share of the month: `calculated`.
  TAVORO_TRY(add_ke_result(r, earlier, true));
  // Gross and pension paid are set from the line's own items, which are known exactly. The other
  // figures remain the month less the earlier lines and may be negative when those took too much.
  r.gross = line.gross;
  r.pension.paid = line.pension_paid;
  TAVORO_TRY(finish_totals(r, line.voluntary));
  // Copied before the overrides, so the line can show what the rules gave beside what was finally
  // used.
  const KePayrollResult calculated = r;

  // 15. The overrides, each figure once.
  KePayrollResult c = r;
  std::bitset<kPayrollFigureCount> seen;
  // These three are held back instead of being written at once. Interest is a request that a cap
  // may cut, and taxable pay and PAYE are worked again below, which would overwrite them.
  std::optional<core::Amount> requested_interest;
  std::optional<core::Amount> taxable_override;
  std::optional<core::Amount> paye_override;
  for (const PayrollOverride& one : input.overrides) {
    TAVORO_TRY(core::check_text_length(one.reason.size(), kMaxOverrideReasonBytes));
    // A reason made only of blanks is refused like an empty one.
    if (core::trim_ascii_blanks(one.reason).empty()) {
      return std::unexpected(core::invalid_input("Add a reason for each override"));
    }
    if (one.amount < -kMaxOverrideMinorUnits || one.amount > kMaxOverrideMinorUnits) {
      return std::unexpected(core::invalid_input(
          "Enter overrides from -1,000,000,000.00 to 1,000,000,000.00 for " + person.name));
    }
    if (one.amount < 0) warnings.emplace_back(kNegativeOverrideWarning);
    // The figure's number is its position in the bitset, so kPayrollFigureCount must cover a newly
    // added figure; testing a position beyond it throws.
    const auto index = static_cast<std::size_t>(one.figure);
    // A second override of the same figure is refused, so the outcome does not depend on the order
    // of the list.
    if (seen.test(index)) {
      return std::unexpected(core::invalid_input("Use one override per calculated figure"));
    }
    seen.set(index);
    switch (one.figure) {
      case PayrollFigure::OwnerOccupiedInterest:
        requested_interest = one.amount;
        break;
      case PayrollFigure::Paye:
        paye_override = one.amount;
        break;
      case PayrollFigure::TaxablePay:
        taxable_override = one.amount;
        break;
      case PayrollFigure::NssfTierI:
        c.nssf.tier_i = one.amount;
        break;
      case PayrollFigure::NssfTierII:
        c.nssf.tier_ii = one.amount;
        break;
      case PayrollFigure::NssfEmployee:
        c.nssf.employee = one.amount;
        break;
      case PayrollFigure::NssfEmployer:
        c.nssf.employer = one.amount;
        // The employer's NSSF is held twice, like the housing levy, so both places take the
        // override.
        c.employer.nssf = one.amount;
        break;
      case PayrollFigure::Shif:
        c.shif = one.amount;
        break;
      case PayrollFigure::HousingEmployee:
        c.ahl.employee = one.amount;
        break;
      case PayrollFigure::HousingEmployer:
        c.ahl.employer = one.amount;
        c.employer.ahl = one.amount;
        break;
      case PayrollFigure::Nita:
        c.employer.nita = one.amount;
        break;
      case PayrollFigure::PersonalRelief:
        c.personal_relief = one.amount;
        break;
      case PayrollFigure::InsuranceRelief:
        c.insurance_relief = one.amount;
        break;
      case PayrollFigure::PensionDeductible:
        c.pension.deductible = one.amount;
        break;
    }
  }
  const auto overridden = [&](PayrollFigure figure) {
    return seen.test(static_cast<std::size_t>(figure));
  };

  // 16. A tier override carries into the NSSF totals unless they are overridden too.
  if (overridden(PayrollFigure::NssfTierI) || overridden(PayrollFigure::NssfTierII)) {
    if (!overridden(PayrollFigure::NssfEmployee)) {
      c.nssf.employee = TAVORO_TRY(money_add(c.nssf.tier_i, c.nssf.tier_ii));
      if (!overridden(PayrollFigure::NssfEmployer)) {
        c.nssf.employer = c.nssf.employee;
        c.employer.nssf = c.nssf.employee;
      }
    }
  }

  // 17. The pension allowed against taxable pay, on the NSSF as it now stands.
  if (!overridden(PayrollFigure::PensionDeductible)) {
    const core::Amount share =
        TAVORO_TRY(pack_ke::payroll_rate_share(month.gross, rates.pension_cap.rate_bps));
    // The room is the smaller of the cap and the share of gross, less the NSSF of the whole month.
    // Example: cap 30,000, share 18,000 and NSSF of 2,000 earlier plus 4,000 now leave 12,000. Of
    // 15,000 pension paid in the month, 12,000 is allowed; if earlier lines used 5,000, this line
    // gets 7,000.
    core::Amount room = std::min(rates.pension_cap.cap, share);
    room = TAVORO_TRY(money_sub(room, earlier.nssf.employee));
    room = TAVORO_TRY(money_sub(room, c.nssf.employee));
    const core::Amount allowed = std::min(std::max<core::Amount>(room, 0), month.pension_paid);
    c.pension.deductible = TAVORO_TRY(money_sub(allowed, earlier.pension.deductible));
  }

  // 18. Owner-occupied interest up to what is left of the month's cap.
  const core::Amount requested = std::max<core::Amount>(requested_interest.value_or(0), 0);
  const core::Amount cap_left =
      TAVORO_TRY(money_sub(rates.mortgage_interest_cap, earlier_interest));
  // A cap already used up leaves no room, never a negative one. With 10,000 left and 12,000
  // requested, 10,000 is deducted and the warning names that amount; a negative request was
  // already raised to zero.
  const core::Amount interest_room = std::max<core::Amount>(cap_left, 0);
  const core::Amount interest = std::min(requested, interest_room);
  if (requested > interest_room) {
    warnings.push_back("Mortgage interest deduction capped at " + format_cents(interest) +
                       " for this run. The requested excess remains in the noted override.");
  }

  // 19. Taxable pay after the overrides.
  if (taxable_override) {
    // An entered taxable pay is this line's share, not the month's; the earlier lines' part is
    // added to it in step 20.
    c.taxable_pay = *taxable_override;
  } else {
    core::Amount after = month.taxable;
    // Month pay needs month deductions: `earlier` holds those already taken and `c` this line's
    // share after the overrides, so the two together cover the month. Leaving one out would tax
    // pay that had been deducted.
    for (const KePayrollResult* part : {&earlier, &c}) {
      for (const core::Amount less :
           {part->nssf.employee, part->shif, part->ahl.employee, part->pension.deductible}) {
        after = TAVORO_TRY(money_sub(after, less));
      }
    }
    after = TAVORO_TRY(money_sub(after, exemption));
    const core::Amount all_interest = TAVORO_TRY(money_add(earlier_interest, interest));
    after = TAVORO_TRY(money_sub(after, all_interest));
    // Raised to zero for the month as a whole before the earlier part is taken off, so the line's
    // own share may still be negative. Example: 89,750 for the month less 60,000 taxed earlier
    // leaves 29,750; less 95,000 it would be -5,250.
    after = std::max<core::Amount>(after, 0);
    c.taxable_pay = TAVORO_TRY(money_sub(after, earlier.taxable_pay));
  }

  // 20. PAYE on the month's figures, less what earlier lines took.
  KePayrollResult w = c;
  // The bands are progressive, so two parts taxed separately would each start again in the lowest
  // band. Example: 40,000 earlier and 49,750 now must be taxed as 89,750, and only then is the
  // earlier PAYE taken off.
  w.taxable_pay = TAVORO_TRY(money_add(w.taxable_pay, earlier.taxable_pay));
  w.personal_relief = TAVORO_TRY(money_add(w.personal_relief, earlier.personal_relief));
  w.insurance_relief = TAVORO_TRY(money_add(w.insurance_relief, earlier.insurance_relief));
  TAVORO_TRY(pack_ke::ke_paye_from_taxable(w, rates.paye_bands));
  c.paye = TAVORO_TRY(money_sub(w.paye, earlier.paye));
  c.tax_before_relief = TAVORO_TRY(money_sub(w.tax_before_relief, earlier.tax_before_relief));
  // The month's bands replace the line's, and the loop below brings them back to the line's share.
  // They are moved out only after the other figures of `w` have been read.
  c.bands = std::move(w.bands);
  for (std::size_t i = 0; i < std::min(c.bands.size(), earlier.bands.size()); ++i) {
    c.bands[i].amount = TAVORO_TRY(money_sub(c.bands[i].amount, earlier.bands[i].amount));
    c.bands[i].tax = TAVORO_TRY(money_sub(c.bands[i].tax, earlier.bands[i].tax));
  }
  // Comes last because the calculation above sets PAYE itself. The tax before relief and the bands
  // keep their worked figures, so they need not add up to an entered PAYE.
  if (paye_override) c.paye = *paye_override;

  // 21. The totals after the overrides: `result`.
  TAVORO_TRY(finish_totals(c, line.voluntary));

  // 22. The last warnings.
  if (c.net_pay < 0) {
    warnings.emplace_back(kNetBelowZeroWarning);
  } else if (core::Wide{3} * c.total_deductions > core::Wide{2} * c.gross) {
    // Compared by multiplying, which avoids the rounding of a division, and in the wide type so
    // that the products cannot overflow. On a gross of 30,000.00, deductions of 20,000.00 raise
    // nothing and 20,000.01 does. When net pay is below zero, only the stronger warning is given.
    warnings.emplace_back(kTwoThirdsWarning);
  }
  if (before_zero_warns(c, seen)) warnings.emplace_back(kRefundWarning);
  // A tier override alone does not raise this, since step 16 brings the total into line with the
  // tiers; a total entered beside different tiers does.
  if (c.nssf.employee != static_cast<core::Wide>(c.nssf.tier_i) + c.nssf.tier_ii) {
    warnings.emplace_back(kNssfOverriddenWarning);
  }

  // 23. Assembly.
  PayrollLine out;
  out.id = std::string(line_id);
  out.run_id = std::string(run_id);
  // The line keeps its own copy of the employee as given here, with payment details and identity
  // number, so a later change to the employee's record does not alter it.
  out.employee = employee;
  out.input = input;
  out.basic_amount = basic;
  // The line's own sums, not the month's, even on a month-to-date basis.
  out.taxable_earnings = line.taxable;
  out.pensionable_earnings = line.pensionable;
  // Stores what was allowed after the cap, because later lines of the month read this figure to
  // see how much of the cap is used.
  out.owner_occupied_interest = interest;
  out.item_amounts = TAVORO_TRY(line_item_amounts(input.items));
  // Names the earlier lines this one was worked against; the list is empty when the line is not
  // month to date.
  out.prior_line_ids = std::move(prior_ids);
  out.calculated = calculated;
  out.result = std::move(c);
  out.voluntary_deductions = line.voluntary;
  out.rates_effective_from = rates.start_date;
  out.warnings = std::move(warnings);
  return out;
}

}  // namespace tavoro::db
