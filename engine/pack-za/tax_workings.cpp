// The South African workings: dated rows on the period's end, tagged totals,
// the part-year projection shared with the Kenyan pack, and the VAT201 due date.
#include "pack-za/tax_workings.hpp"

#include <algorithm>

#include "core/dates.hpp"
#include "core/result.hpp"
#include "core/vat_rates.hpp"

namespace tavoro::pack_za {
namespace {

using core::Amount;
using core::amount_line;
using core::Result;
using core::result_line;
using core::TaxWorkingInput;
using core::TaxWorkingResult;
using core::whole_unit_band;
using core::WorkingLine;

// Amounts here are in cents. Ceilings and the rebate are written in rand and multiplied by this.
constexpr Amount kRand = 100;
// Cents in a tenth of a million rand, the step the ceiling is shown in.
constexpr Amount kTenthMillionCents = 100'000 * kRand;

constexpr std::string_view kOutputTag = "za.vat.output";
constexpr std::string_view kInputTag = "za.vat.input";
constexpr std::string_view kTurnoverTag = "za.turnover";

// Month and day without a year, so one list serves every year.
constexpr std::string_view kFixedHolidays[] = {"01-01", "03-21", "04-27", "05-01", "06-16",
                                               "08-09", "09-24", "12-16", "12-25", "12-26"};

TaxWorkingResult empty_result(const TaxWorkingInput& input) {
  TaxWorkingResult result;
  result.period = input.period;
  return result;
}

// "1", "2.3": the ceiling in millions of rand to one decimal.
std::string millions_text(Amount cents) {
  // Adding half a step before dividing rounds to the nearest tenth: R2,300,000 is 230,000,000
  // cents, which gives 23 tenths and the text "2.3". R1,000,000 gives 10 tenths and, with the zero
  // decimal dropped, "1".
  const Amount tenths = (cents + kTenthMillionCents / 2) / kTenthMillionCents;
  std::string text = std::to_string(tenths / 10);
  if (tenths % 10 != 0) text += "." + std::to_string(tenths % 10);
  return text;
}

// The lines of a figure that may be projected: the figure so far with the
// projection warning and the projected figure, or the plain figure alone.
struct ProjectionLabels {
  std::string_view since_books_started;
  std::string_view so_far;
  std::string_view projected;
  std::string_view plain;
};

// `before` is the figure as booked and `projected` its full-year version. Without annualising, one
// plain line is added and no warning. Otherwise the same flag picks both the first label and the
// warning, so the two agree on whether the count runs from the start of the books.
void add_projected_lines(TaxWorkingResult& result, const core::Annualised& projected, Amount before,
                         const ProjectionLabels& labels) {
  if (!projected.annualised) {
    result.lines.push_back(amount_line(labels.plain, before));
    return;
  }
  result.lines.push_back(
      amount_line(projected.from_alt_start ? labels.since_books_started : labels.so_far, before));
  result.warnings.emplace_back(za_projection_warning(projected.from_alt_start));
  result.lines.push_back(amount_line(labels.projected, projected.amount));
}

// ---- za.vat201 --------------------------------------------------------------

Result<TaxWorkingResult> vat201(const TaxWorkingInput& input) {
  const std::string& to = input.period.to;
  // The rate row is chosen by the last day of the period, so a period that spans a rate change is
  // worked wholly on the row in effect at its end.
  const core::ZaVatRate vat = TAVORO_TRY(core::row_in_effect(core::za_vat_rates(), to));
  const Amount output = TAVORO_TRY(core::tax_tag_total(input, kOutputTag));
  const Amount input_vat = TAVORO_TRY(core::tax_tag_total(input, kInputTag));
  // This twelve-month total serves the registration warning alone and doesn't enter the net VAT.
  const Amount supplies = TAVORO_TRY(core::tax_tag_total_12m(input, kTurnoverTag));
  const Amount net = TAVORO_TRY(core::add_amounts(output, -input_vat));

  TaxWorkingResult result = empty_result(input);
  if (supplies <= vat.compulsory_threshold) {
    result.warnings.emplace_back(
        "Taxable supplies in the last 12 months are below the compulsory VAT registration "
        "threshold.");
  }
  result.title = "VAT201 working";
  result.lines.push_back(amount_line("Output tax", output));
  result.lines.push_back(amount_line("Input tax", input_vat));
  // The label carries the direction and the amount is shown positive: output 1,000 less input
  // 1,500 reads as 500 refundable. A net of zero is shown as payable.
  result.lines.push_back(net < 0 ? result_line("VAT refundable", -net)
                                 : result_line("VAT payable to SARS", net));
  result.due_date = TAVORO_TRY(za_vat201_due_date(to));
  result.uses_unverified_rules = !vat.verified;
  return result;
}

// ---- za.turnover-tax --------------------------------------------------------

Result<TaxWorkingResult> turnover_tax(const TaxWorkingInput& input) {
  const ZaTurnoverTaxRate row =
      TAVORO_TRY(core::row_in_effect(za_turnover_tax_rates(), input.period.to));
  const Amount turnover = TAVORO_TRY(core::tax_tag_total(input, kTurnoverTag));
  const core::Annualised projected = TAVORO_TRY(core::project_to_full_year(input, turnover));
  // Bands and ceiling are for a whole year, so the tax is worked on the projected turnover, not on
  // the part-year figure.
  const Amount tax = TAVORO_TRY(core::banded_tax(projected.amount, row.bands));

  TaxWorkingResult result = empty_result(input);
  result.title = "Turnover tax working";
  add_projected_lines(result, projected, turnover,
                      {"Qualifying turnover since your books started", "Qualifying turnover so far",
                       "Projected turnover for the full year", "Qualifying turnover"});
  result.lines.push_back(result_line("Turnover tax for the year", tax));
  // The projection is tested too, so a part-year can warn before the booked turnover passes the
  // ceiling. Turnover exactly at the ceiling doesn't warn.
  if (projected.amount > row.ceiling) {
    result.warnings.push_back("Turnover is above R" + millions_text(row.ceiling) +
                              " million, so the business no longer qualifies for turnover tax.");
  }
  result.uses_unverified_rules = !row.verified;
  return result;
}

// ---- za.provisional ---------------------------------------------------------

Result<TaxWorkingResult> provisional_tax(const TaxWorkingInput& input) {
  const ZaIndividualTaxRate row =
      TAVORO_TRY(core::row_in_effect(za_individual_tax_rates(), input.period.to));
  const Amount profit = TAVORO_TRY(core::period_profit(input));
  const core::Annualised projected = TAVORO_TRY(core::project_to_full_year(input, profit));
  const Amount tax = TAVORO_TRY(core::banded_tax(projected.amount, row.bands));
  // The rebate shown is capped at the tax so that the printed lines add up. Tax of R10,000 shows a
  // rebate of R10,000 and annual tax of zero; tax of R20,000 shows the full R17,235 and leaves
  // R2,765.
  const Amount rebate = std::min(row.primary_rebate, tax);
  // The type is spelled out because the literal 0 is an int and would not deduce together with an
  // Amount.
  const Amount annual = std::max<Amount>(tax - row.primary_rebate, 0);

  TaxWorkingResult result = empty_result(input);
  result.title = "Provisional tax estimate";
  add_projected_lines(
      result, projected, profit,
      {"Taxable business profit since your books started", "Taxable business profit so far",
       "Projected profit for the full year", "Taxable business profit"});
  result.lines.push_back(amount_line("Tax per individual tables", tax));
  result.lines.push_back(amount_line("Less primary rebate", -rebate));
  result.lines.push_back(result_line("Estimated annual tax", annual));
  // The odd cent of an uneven half goes to the first payment.
  result.lines.push_back(amount_line("First IRP6 payment (half)", (annual + 1) / 2));
  // Added on every run, after the projection warning when there is one.
  result.warnings.emplace_back(
      "Estimate only. Ignores other income, medical credits and age rebates.");
  result.uses_unverified_rules = !row.verified;
  return result;
}

// These ids are repeated in the list that za_tax_workings returns, so a new working has to be
// added in both places.
Result<TaxWorkingResult> working_by_id(std::string_view id, const TaxWorkingInput& input) {
  if (id == "za.vat201") return vat201(input);
  if (id == "za.turnover-tax") return turnover_tax(input);
  if (id == "za.provisional") return provisional_tax(input);
  return std::unexpected(core::invalid_input(kUnknownSouthAfricanWorking));
}

}  // namespace

// Each row starts with the date it takes effect. Band limits are in whole rand and rates in basis
// points, and the band without a limit takes everything above the last one. A year ending in
// February 2026 uses the first row and its R1 million ceiling; one ending in February 2027 uses
// the second and R2.3 million.
std::vector<ZaTurnoverTaxRate> za_turnover_tax_rates() {
  return {
      {"2023-03-01",
       "Income Tax Act Sixth Schedule (micro businesses)",
       {whole_unit_band(335'000, 0), whole_unit_band(500'000, 100), whole_unit_band(750'000, 200),
        whole_unit_band(std::nullopt, 300)},
       1'000'000 * kRand,
       false},
      {"2026-03-01",
       "Income Tax Act Sixth Schedule (micro businesses), Budget 2026 rates for 2026/27 (SARS "
       "Budget 2026 FAQ)",
       {whole_unit_band(600'000, 0), whole_unit_band(950'000, 100), whole_unit_band(1'400'000, 200),
        whole_unit_band(std::nullopt, 300)},
       2'300'000 * kRand,
       false},
  };
}

// Limits rise from band to band, from 1800 (18%) up to 4500 (45%) in the open last band. The row
// is marked unverified, so the provisional estimate reports that it uses unverified rules.
std::vector<ZaIndividualTaxRate> za_individual_tax_rates() {
  return {
      {"2025-03-01",
       "SARS rates of tax for individuals, 2026 year of assessment",
       {whole_unit_band(237'100, 1800), whole_unit_band(370'500, 2600),
        whole_unit_band(512'800, 3100), whole_unit_band(673'000, 3600),
        whole_unit_band(857'900, 3900), whole_unit_band(1'817'000, 4100),
        whole_unit_band(std::nullopt, 4500)},
       17'235 * kRand,
       false},
  };
}

std::span<const core::TaxWorkingKind> za_tax_workings() {
  // Static storage keeps the array alive after the return; the span only points at it.
  static constexpr core::TaxWorkingKind kWorkings[] = {
      {"za.vat201", "bimonth"}, {"za.turnover-tax", "year"}, {"za.provisional", "year"}};
  return kWorkings;
}

Result<TaxWorkingResult> za_tax_working(std::string_view id, const TaxWorkingInput& input) {
  Result<TaxWorkingResult> worked = working_by_id(id, input);
  // Failures from the workings, an unknown id included, pass through this one conversion, so a new
  // working can return its errors unconverted.
  if (!worked) return std::unexpected(core::tax_working_failure(worked.error()));
  return worked;
}

std::string_view za_projection_warning(bool books_started_inside) {
  return core::projection_warning(books_started_inside);
}

// Takes the last day of the month after the period's end, then steps back if that isn't a working
// day. A period ending 31 December 2025 gives 31 January 2026, a Saturday, so the date becomes
// Friday 30 January.
Result<std::string> za_vat201_due_date(std::string_view period_end) {
  const core::YearMonth end = TAVORO_TRY(core::period_end_month(period_end));
  const core::YearMonth due = TAVORO_TRY(core::month_after(end));
  // The year is passed along with the month because the length of February depends on it.
  const core::CalendarDay last{due.year, due.month, core::days_in_month(due.year, due.month)};
  return core::back_to_working_day(core::format_date(last), kFixedHolidays, {});
}

}  // namespace tavoro::pack_za
