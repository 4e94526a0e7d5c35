// The Kenyan workings: each takes its dated rows on the period's end, reads its
// tagged totals and lays out lines, warnings and the due date. Any refusal
// leaves as the pack's OUT_OF_COVERAGE, so every caller reports it alike.
#include "pack-ke/tax_workings.hpp"

#include <algorithm>
#include <array>
#include <iterator>
#include <map>
#include <span>
#include <unordered_map>
#include <utility>

#include "core/arg_record.hpp"
#include "core/dates.hpp"
#include "core/money_text.hpp"
#include "core/result.hpp"
#include "core/vat_rates.hpp"
#include "pack-ke/itax_files.hpp"

namespace tavoro::pack_ke {
namespace {

using core::Amount;
using core::amount_line;
using core::rate_line;
using core::Result;
using core::result_line;
using core::TaxWorkingInput;
using core::TaxWorkingResult;
using core::whole_unit_band;
using core::WorkingLine;

// Cents in a shilling. Limits in the law are written in shillings and multiplied by this, since
// amounts are kept in cents.
constexpr Amount kShilling = 100;
// From this day KRA's due dates stand whatever the weekday.
constexpr std::string_view kDueDatesFixedFrom = "2021-07-01";
constexpr std::uint32_t kDueDay = 20;

// Tags that accounts carry in the chart. ke_vat_side compares the VAT ones by equality, so a tag
// that differs in one letter belongs to no side.
constexpr std::string_view kTurnoverTag = "ke.turnover";
constexpr std::string_view kOutputTag = "ke.vat.output";
constexpr std::string_view kInputTag = "ke.vat.input";
constexpr std::string_view kWithheldTag = "ke.vat.withheld";
constexpr std::string_view kRentalTag = "ke.rental";

// Month and day without a year, so each entry holds every year; the list after it holds full dates
// for holidays that move.
constexpr std::string_view kFixedHolidays[] = {"01-01", "05-01", "06-01", "10-10",
                                               "10-20", "12-12", "12-25", "12-26"};
constexpr std::string_view kDatedHolidays[] = {"2026-03-20", "2027-03-10"};

// Builds one dated row from limits in whole shillings: 5,000,000 becomes 500,000,000 cents. Each
// row made here is marked verified, so a rate still to be confirmed can't be added through it as
// it stands.
KeBandedRate banded_row(std::string_view start, Amount lower_shillings, Amount upper_shillings,
                        std::uint32_t rate_bps, std::string_view law) {
  return {std::string(start),          std::string(law), lower_shillings * kShilling,
          upper_shillings * kShilling, rate_bps,         true};
}

// Carries over the period alone. A working that sets no due date, as the income tax estimate does,
// leaves it empty.
TaxWorkingResult empty_result(const TaxWorkingInput& input) {
  TaxWorkingResult result;
  result.period = input.period;
  return result;
}

// ---- ke.tot ---------------------------------------------------------------

Result<TaxWorkingResult> turnover_tax(const TaxWorkingInput& input) {
  // The period's last day picks the row, and that one rate applies to the whole period. A March
  // 2024 period ending on the 31st is taxed at the 1.5% that began on 22 March, for sales before
  // that day too.
  const std::string& to = input.period.to;
  const KeTotRate row = TAVORO_TRY(core::row_in_effect(ke_tot_rates(), to));
  const core::KeVatRate vat = TAVORO_TRY(core::row_in_effect(core::ke_vat_rates(), to));
  const Amount turnover = TAVORO_TRY(core::tax_tag_total(input, kTurnoverTag));
  // Taken over the 365 days that end with the period. It decides the warnings, while the tax
  // itself comes from the period's own turnover.
  const Amount last_year = TAVORO_TRY(core::tax_tag_total_12m(input, kTurnoverTag));

  TaxWorkingResult result = empty_result(input);
  const std::string last_year_text = TAVORO_TRY(format_ksh(last_year));
  // Both band limits belong to the band: with the 2024 row, exactly 25,000,000 or exactly
  // 1,000,000 shillings gives no band warning. A warning doesn't stop the working, and the tax is
  // still worked out.
  if (row.upper < last_year) {
    result.warnings.push_back("Last 12 months' turnover (" + last_year_text +
                              ") is above the TOT band. TOT may no longer apply.");
  }
  if (last_year < row.lower) {
    result.warnings.push_back("Last 12 months' turnover (" + last_year_text +
                              ") is below the TOT band.");
  }
  // Reaching the threshold is enough here, unlike the band limits. Turnover of 25,000,100
  // shillings gets this warning and the one about the band, in that order.
  if (last_year >= vat.registration_threshold) {
    const std::string threshold = TAVORO_TRY(format_ksh(vat.registration_threshold));
    result.warnings.push_back("Turnover has reached the VAT registration threshold (" + threshold +
                              "). Check whether you must register for VAT.");
  }
  // 200,000 shillings at 150 basis points gives 3,000.
  const Amount payable = TAVORO_TRY(core::apply_rate_bps(turnover, row.rate_bps));
  result.title = "Turnover Tax working";
  result.lines.push_back(amount_line("Gross turnover for the period", turnover));
  result.lines.push_back(
      rate_line("TOT rate", core::percent_text(row.rate_bps) + "% (" + row.law + ")"));
  result.lines.push_back(result_line("TOT payable", payable));
  result.due_date = TAVORO_TRY(ke_due_date(to));
  // The VAT row counts as well, because its threshold decides one of the warnings above.
  result.uses_unverified_rules = !(row.verified && vat.verified);
  return result;
}

// ---- ke.vat ---------------------------------------------------------------

struct MonthVat {
  // Both sides are kept positive in the ordinary case: input as posted, output with its sign
  // turned.
  Amount input = 0;
  Amount output = 0;
};

// An absent list reads as an empty one. The span points into the input, so it must not outlive it.
std::span<const core::VatLeftOut> left_out_purchases(const TaxWorkingInput& input) {
  if (!input.input_vat_left_out) return {};
  return *input.input_vat_left_out;
}

// The credit carried into the period: month by month before it, the input VAT
// its return could claim (less what it left out for want of eTIMS evidence) less
// output, never carried below zero.
Result<Amount> vat_credit_brought_forward(const TaxWorkingInput& input) {
  // Without a start there is no earlier period to carry from; the return's own totals then take in
  // the older entries.
  if (!input.period.from) return 0;
  const std::string& from = *input.period.from;
  // The keys are views of the account ids in the input, which stays unchanged here. The map is
  // built once so that each entry line needs one look-up instead of a search of the chart.
  std::unordered_map<std::string_view, KeVatSide> sides;
  const auto end = input.accounts.end();
  for (auto at = match_ke_vat_tag(input.accounts.begin(), end); at != end;
       at = match_ke_vat_tag(std::next(at), end)) {
    // Reading the side without a test is sound because match_ke_vat_tag stops at accounts that
    // have one.
    sides.emplace(at->id, *ke_vat_side(*at));
  }
  // Ordered by "YYYY-MM", which is also order in time. The carry below depends on it, so an
  // unordered map would give wrong credits.
  std::map<std::string, MonthVat> months;
  for (const core::WorkingEntry& entry : input.entries) {
    // Skips entries on or after the period's first day; those belong to the return itself.
    if (core::text_le(from, entry.date)) continue;
    for (const core::WorkingEntryLine& line : entry.lines) {
      const auto side = sides.find(line.account_id);
      if (side == sides.end()) continue;
      MonthVat& month = months[entry.date.substr(0, 7)];
      if (side->second == KeVatSide::Input) {
        month.input = TAVORO_TRY(core::add_amounts(month.input, line.amount));
      } else {
        // Output VAT is posted as a negative amount, so the sign is turned to make sales add up.
        month.output = TAVORO_TRY(core::add_amounts(month.output, -line.amount));
      }
    }
  }
  // A purchase without evidence is taken off the month it is dated in, so it can't raise a later
  // credit. With 100,000 cents of input in February and 60,000 of it left out, 40,000 is carried
  // into March.
  for (const core::VatLeftOut& purchase : left_out_purchases(input)) {
    if (core::text_le(from, purchase.date)) continue;
    MonthVat& month = months[purchase.date.substr(0, 7)];
    month.input = TAVORO_TRY(core::add_amounts(month.input, -purchase.vat));
  }
  Amount carried = 0;
  for (const auto& [key, month] : months) {
    const Amount with_input = TAVORO_TRY(core::add_amounts(carried, month.input));
    const Amount less_output = TAVORO_TRY(core::add_amounts(with_input, -month.output));
    // The floor applies month by month, not once at the end. Input of 100 and then output of 150
    // carries 0, but output of 150 and then input of 100 carries 100, where one sum over both
    // months would carry nothing. A month with no postings isn't in the map and leaves the credit
    // as it was.
    carried = std::max<Amount>(less_output, 0);
  }
  return carried;
}

// What each evidence check a purchase can fail says is missing.
constexpr std::array<std::pair<std::string_view, std::string_view>, 4> kLeftOutReasons = {{
    {"missing-invoice", "no eTIMS invoice number yet"},
    {"missing-pin", "no supplier PIN yet"},
    {"invalid-pin", "the supplier PIN is not a KRA PIN"},
    {"invalid-invoice", "the eTIMS invoice number does not read"},
}};

// A word outside the table, "ok" among them, is refused, so a purchase that passed its checks
// can't be reported as left out.
Result<std::string_view> left_out_reason(std::string_view word) {
  for (const auto& [check, text] : kLeftOutReasons) {
    if (check == word) return text;
  }
  return std::unexpected(core::fields_error());
}

struct LeftOutInput {
  // The sum the return takes off input VAT and the lines that explain it. Both stay empty when
  // nothing in the period was left out.
  Amount vat = 0;
  std::vector<WorkingLine> lines;
};

// What the return leaves out of input VAT: a line of the total it would add once
// the purchases of the period have their evidence, then a line per purchase saying
// what it lacks. Those of earlier months are the credit brought forward's.
Result<LeftOutInput> left_out_input(const TaxWorkingInput& input) {
  LeftOutInput out;
  const std::span<const core::VatLeftOut> all = left_out_purchases(input);
  // The whole list is measured before it is copied, including purchases the period will drop.
  TAVORO_TRY(core::check_input_size(all.size(), core::kMaxWorkingEntries));
  std::vector<core::VatLeftOut> purchases;
  // Both ends of the period count. Without a start, everything up to the end is kept, which
  // matches the totals of such a period.
  std::ranges::copy_if(all, std::back_inserter(purchases), [&](const core::VatLeftOut& purchase) {
    return (!input.period.from || core::text_le(*input.period.from, purchase.date)) &&
           core::text_le(purchase.date, input.period.to);
  });
  if (purchases.empty()) return out;
  // Collected apart because the summary goes first but needs the total, which is known after the
  // loop.
  std::vector<WorkingLine> each;
  for (const core::VatLeftOut& purchase : purchases) {
    out.vat = TAVORO_TRY(core::add_amounts(out.vat, purchase.vat));
    // One reason that isn't known refuses the whole working instead of leaving a purchase out of
    // the list.
    const std::string_view reason = TAVORO_TRY(left_out_reason(purchase.reason));
    const std::string vat = TAVORO_TRY(format_ksh(purchase.vat));
    // Read on screen, the day is written as the screens write days; the iTax files
    // keep KRA's own form.
    const std::string date = TAVORO_TRY(core::day_month_year_text(purchase.date));
    each.push_back(rate_line(purchase.name + ", " + date, vat + " VAT: " + std::string(reason)));
  }
  const std::string total = TAVORO_TRY(format_ksh(out.vat));
  const bool one = purchases.size() == 1;
  // For one purchase with 896,552 cents of VAT this reads "1 purchase left out: ... It would add
  // KSh 8,965.52 of input VAT."
  out.lines.push_back(rate_line(
      "Input VAT left out", std::to_string(purchases.size()) + (one ? " purchase" : " purchases") +
                                " left out: no eTIMS invoice or supplier PIN yet. " +
                                (one ? "It would add " : "They would add ") + total +
                                " of input VAT."));
  std::move(each.begin(), each.end(), std::back_inserter(out.lines));
  return out;
}

// Net VAT is output less claimable input, less VAT withheld by customers, less the credit from
// earlier months. Each step goes through add_amounts, so a sum beyond the safe range is refused on
// the way.
Result<TaxWorkingResult> vat_return(const TaxWorkingInput& input) {
  const std::string& to = input.period.to;
  const core::KeVatRate vat = TAVORO_TRY(core::row_in_effect(core::ke_vat_rates(), to));
  const Amount output = TAVORO_TRY(core::tax_tag_total(input, kOutputTag));
  const Amount booked_input = TAVORO_TRY(core::tax_tag_total(input, kInputTag));
  // Only what the purchases file can claim counts; the rest waits for its evidence.
  const LeftOutInput left_out = TAVORO_TRY(left_out_input(input));
  // The booked total still holds the purchases left out, so they come off here: 2,096,552 less
  // 896,552 claims 1,200,000 cents.
  const Amount input_vat = TAVORO_TRY(core::add_amounts(booked_input, -left_out.vat));
  const Amount withheld = TAVORO_TRY(core::tax_tag_total(input, kWithheldTag));
  const Amount credit = TAVORO_TRY(vat_credit_brought_forward(input));
  const Amount less_input = TAVORO_TRY(core::add_amounts(output, -input_vat));
  const Amount less_withheld = TAVORO_TRY(core::add_amounts(less_input, -withheld));
  const Amount net = TAVORO_TRY(core::add_amounts(less_withheld, -credit));

  TaxWorkingResult result = empty_result(input);
  result.title = "VAT working";
  result.lines.push_back(amount_line("Output VAT (on sales)", output));
  result.lines.push_back(amount_line("Input VAT (on purchases)", input_vat));
  result.lines.insert(result.lines.end(), left_out.lines.begin(), left_out.lines.end());
  result.lines.push_back(amount_line("VAT withheld by customers", withheld));
  // The credit line appears when there is a credit, while withheld VAT is listed even at zero.
  if (credit != 0) result.lines.push_back(amount_line("VAT credit brought forward", credit));
  // A negative net is shown as a positive credit: output of 244,000 less input of 1,200,000 reads
  // as 956,000 to carry forward. A net of zero reads as VAT payable of 0.
  result.lines.push_back(net < 0 ? result_line("VAT credit carried forward", -net)
                                 : result_line("VAT payable", net));
  result.warnings.push_back(
      "Input VAT is only claimable when the purchase is backed by a valid eTIMS invoice. Check "
      "the eTIMS evidence report.");
  result.due_date = TAVORO_TRY(ke_due_date(to));
  result.uses_unverified_rules = !vat.verified;
  return result;
}

// ---- ke.mri ---------------------------------------------------------------

Result<TaxWorkingResult> rental_income(const TaxWorkingInput& input) {
  const std::string& to = input.period.to;
  const KeMriRate row = TAVORO_TRY(core::row_in_effect(ke_mri_rates(), to));
  const Amount rent = TAVORO_TRY(core::tax_tag_total(input, kRentalTag));
  const Amount last_year = TAVORO_TRY(core::tax_tag_total_12m(input, kRentalTag));

  TaxWorkingResult result = empty_result(input);
  result.title = "Monthly Rental Income working";
  result.warnings.push_back(
      "Record rent in the month you receive it, including part payments and payments from "
      "relatives' phones.");
  const std::string last_year_text = TAVORO_TRY(format_ksh(last_year));
  // The upper limit itself is still in the band.
  if (row.upper < last_year) {
    result.warnings.push_back("Rent over the last 12 months (" + last_year_text +
                              ") is above the MRI band, so it is taxed under normal income tax "
                              "instead.");
  }
  // The lower limit counts as below the band, so exactly 288,000 shillings warns and one cent more
  // doesn't. No rent in twelve months stays silent. income_tax draws its band at the same edges,
  // and the two must change together.
  if (last_year > 0 && last_year <= row.lower) {
    result.warnings.push_back("Rent over the last 12 months (" + last_year_text +
                              ") is below the MRI threshold. You may not owe this tax; confirm "
                              "with KRA.");
  }
  // The flat rate falls on gross rent, with no expenses taken off: 20,000 shillings at 7.5% is
  // 1,500. It is worked out even when a warning says the band doesn't fit.
  const Amount payable = TAVORO_TRY(core::apply_rate_bps(rent, row.rate_bps));
  result.lines.push_back(amount_line("Residential rent received", rent));
  result.lines.push_back(rate_line(
      "MRI rate", core::percent_text(row.rate_bps) + "% of gross rent (" + row.law + ")"));
  result.lines.push_back(result_line("MRI payable", payable));
  result.due_date = TAVORO_TRY(ke_due_date(to));
  result.uses_unverified_rules = !row.verified;
  return result;
}

// ---- ke.income-tax ----------------------------------------------------------

Result<TaxWorkingResult> income_tax(const TaxWorkingInput& input) {
  const std::string& to = input.period.to;
  const KeIncomeTaxBands bands = TAVORO_TRY(core::row_in_effect(ke_income_tax_bands(), to));
  const KeMriRate mri = TAVORO_TRY(core::row_in_effect(ke_mri_rates(), to));
  const Amount rent = TAVORO_TRY(core::tax_tag_total(input, kRentalTag));
  const Amount rent_last_year = TAVORO_TRY(core::tax_tag_total_12m(input, kRentalTag));
  // Rent leaves the estimate when the period has some and the twelve-month total lies in the MRI
  // band, above the lower limit and up to the upper one. Outside the band it stays in profit and
  // is taxed with the rest.
  const bool rent_excluded = rent > 0 && rent_last_year > mri.lower && rent_last_year <= mri.upper;
  const Amount profit_before = TAVORO_TRY(core::period_profit(input));
  // Rent is already in the period's profit as income, so it is taken off before the projection;
  // otherwise it would be scaled up to a year too.
  const Amount profit = TAVORO_TRY(core::add_amounts(profit_before, rent_excluded ? -rent : 0));
  const core::Annualised projected = TAVORO_TRY(core::project_to_full_year(input, profit));
  const Amount tax = TAVORO_TRY(core::banded_tax(projected.amount, bands.bands));
  // Relief is capped at the tax. A tax of 10,000 shillings shows relief of 10,000, not 28,800, so
  // the lines add up to the estimate of 0.
  const Amount relief = std::min(bands.personal_relief, tax);
  const Amount estimate = std::max<Amount>(tax - relief, 0);

  TaxWorkingResult result = empty_result(input);
  result.title = "Income tax estimate";
  if (rent_excluded) {
    result.lines.push_back(amount_line("Residential rent excluded (taxed under MRI)", -rent));
  }
  // The label says which stretch the profit covers. Profit of 184,000 shillings over 184 days is
  // shown beside its projection of 365,000, and the tax lines below rest on the projected figure.
  if (projected.annualised) {
    result.lines.push_back(amount_line(projected.from_alt_start
                                           ? "Net business profit since your books started"
                                           : "Net business profit so far",
                                       profit));
    result.lines.push_back(amount_line("Projected profit for the full year", projected.amount));
    result.warnings.emplace_back(core::projection_warning(projected.from_alt_start));
  } else {
    result.lines.push_back(amount_line("Net business profit", profit));
  }
  result.lines.push_back(amount_line("Tax on profit (resident bands)", tax));
  result.lines.push_back(amount_line("Less personal relief", -relief));
  result.lines.push_back(result_line("Estimated income tax", estimate));
  result.warnings.emplace_back(
      "Estimate only. Expenses without eTIMS invoices may be disallowed, which would increase "
      "taxable profit.");
  result.warnings.emplace_back(
      "Instalment tax may apply. Confirm your obligations with a tax adviser.");
  // The rental row matters to this result when it led to rent being left out, so its mark counts
  // in that case alone.
  result.uses_unverified_rules = !(bands.verified && (!rent_excluded || mri.verified));
  return result;
}

// The ids must stay the same as those in ke_tax_workings, or a working on offer would be refused
// as unknown.
Result<TaxWorkingResult> working_by_id(std::string_view id, const TaxWorkingInput& input) {
  if (id == "ke.tot") return turnover_tax(input);
  if (id == "ke.vat") return vat_return(input);
  if (id == "ke.mri") return rental_income(input);
  if (id == "ke.income-tax") return income_tax(input);
  return std::unexpected(core::invalid_input(kUnknownKenyanWorking));
}

}  // namespace

// Each row holds from its start until the next row starts, so 21 March 2024 still takes the 3%
// row. A period that ends before the first start is refused. A new rate is a new row; changing an
// old one would alter past periods.
std::vector<KeTotRate> ke_tot_rates() {
  constexpr std::string_view kLaw = "Income Tax Act s.12C and Third Schedule para 9";
  const std::string law(kLaw);
  return {
      banded_row("2020-01-01", 0, 5'000'000, 300, law + " (Finance Act 2019)"),
      banded_row("2020-04-25", 1'000'000, 50'000'000, 100,
                 law + " (Tax Laws (Amendment) Act 2020)"),
      banded_row("2023-07-01", 1'000'000, 25'000'000, 300, law + " (Finance Act 2023)"),
      banded_row("2024-03-22", 1'000'000, 25'000'000, 150,
                 law + " (Affordable Housing Act 2024, in force 22 Mar 2024)"),
  };
}

std::vector<KeMriRate> ke_mri_rates() {
  const std::string law = "Income Tax Act s.6A and Third Schedule para 10";
  return {
      banded_row("2021-01-01", 288'000, 15'000'000, 1000, law + " (Finance Act 2020)"),
      banded_row("2024-01-01", 288'000, 15'000'000, 750, law + " (Finance Act 2023)"),
  };
}

// Limits are running totals of yearly income in shillings, not widths: the second band covers the
// 100,000 between 288,000 and 388,000. The last band has no limit, so high incomes are covered.
std::vector<KeIncomeTaxBands> ke_income_tax_bands() {
  // Equal to 10% of the first 288,000 shillings, so income up to that limit ends at no tax.
  constexpr Amount kRelief = 28'800 * kShilling;
  return {
      {"2021-01-01",
       "Income Tax Act Third Schedule (Tax Laws (Amendment) (No. 2) Act 2020)",
       {whole_unit_band(288'000, 1000), whole_unit_band(388'000, 2500),
        whole_unit_band(std::nullopt, 3000)},
       kRelief,
       true},
      {"2023-07-01",
       "Income Tax Act Third Schedule as amended by Finance Act 2023",
       {whole_unit_band(288'000, 1000), whole_unit_band(388'000, 2500),
        whole_unit_band(6'000'000, 3000), whole_unit_band(9'600'000, 3250),
        whole_unit_band(std::nullopt, 3500)},
       kRelief,
       true},
  };
}

std::span<const core::TaxWorkingKind> ke_tax_workings() {
  // Static, because the span handed back must outlive the call.
  static constexpr core::TaxWorkingKind kWorkings[] = {
      {"ke.tot", "month"}, {"ke.vat", "month"}, {"ke.mri", "month"}, {"ke.income-tax", "year"}};
  return kWorkings;
}

// The one way in to the workings above. Their errors are rewrapped here and nowhere else, so a
// helper may return its own kind of error.
Result<TaxWorkingResult> ke_tax_working(std::string_view id, const TaxWorkingInput& input) {
  Result<TaxWorkingResult> worked = working_by_id(id, input);
  if (!worked) return std::unexpected(core::tax_working_failure(worked.error()));
  return worked;
}

// The month of the period's end is what counts, not its day: an end of 2024-12-31 is due on
// 2025-01-20. Called on its own, a bad date comes back as the plain error, since the rewrapping
// belongs to ke_tax_working.
Result<std::string> ke_due_date(std::string_view period_end) {
  const core::YearMonth end = TAVORO_TRY(core::period_end_month(period_end));
  const core::YearMonth due = TAVORO_TRY(core::month_after(end));
  std::string date = core::format_date(core::CalendarDay{due.year, due.month, kDueDay});
  // Dates in this form sort as text. The test looks at the due date, not the period's end, so the
  // June 2021 period, due on 20 July, is already fixed.
  if (!core::text_le(kDueDatesFixedFrom, date)) {
    // 20 June 2020 was a Saturday, so the May 2020 period was due on Friday the 19th.
    date = TAVORO_TRY(core::back_to_working_day(std::move(date), kFixedHolidays, kDatedHolidays));
  }
  return date;
}

Result<std::string> format_ksh(Amount amount) {
  return core::format_money(amount, core::CurrencyStyle{"KES", "KSh", 2}, true);
}

std::optional<KeVatSide> ke_vat_side(const core::WorkingAccount& account) {
  // Withheld VAT reduces what is owed just as input VAT does, so it adds to the credit carried
  // forward. An account with no tag equals none of these and falls through to no side.
  if (account.tax_tag == kInputTag || account.tax_tag == kWithheldTag) return KeVatSide::Input;
  if (account.tax_tag == kOutputTag) return KeVatSide::Output;
  return std::nullopt;
}

// The search includes the account at the starting position, so a caller that wants the next match
// must step past the last one first. The iterators hold while the chart is unchanged.
std::vector<core::WorkingAccount>::const_iterator match_ke_vat_tag(
    std::vector<core::WorkingAccount>::const_iterator at,
    std::vector<core::WorkingAccount>::const_iterator end) {
  return std::find_if(at, end, [](const core::WorkingAccount& account) {
    return ke_vat_side(account).has_value();
  });
}

}  // namespace tavoro::pack_ke
