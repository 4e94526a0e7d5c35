/*
 * Prices an exit: compute_final_dues checks the input, gathers the employee, country pack and
 * settings into a frame, and has the helpers work out amounts from it. The amounts become seven
 * lines through make_dues_lines, where overrides are applied, and settle_dues_totals then derives
 * recoveries, gross, warnings and net from those lines. Pay is carried as an unrounded monthly
 * fraction, so weekly and daily pay lose nothing before the final division. Points a person must
 * review are collected as warnings, while unusable input ends the calculation with an error.
 */
#include "db/hr/exits/dues/final_dues.hpp"

#include <algorithm>
#include <limits>
#include <string>

#include "core/dates.hpp"
#include "db/base/text_util.hpp"
#include "db/books/company/company.hpp"
#include "db/hr/exits/dues/dues_steps.hpp"
#include "db/hr/exits/dues/prorate.hpp"
#include "db/hr/leave_count/leave_count.hpp"
#include "db/hr_links/effective_pack.hpp"
#include "db/payroll/payroll_money.hpp"

namespace tavoro::db {
namespace {

// In thousandths of a day, so 3,660 days. It bounds a typed override in both directions, not the
// computed balance.
constexpr std::int64_t kMaxLeaveDaysMilli = 3'660'000;

std::string whole_text(std::uint64_t value) {
  return std::to_string(value);
}

bool has_dues_text(const std::optional<std::string>& text) {
  return text && !trim_white_space(*text).empty();
}

// The divisor turns a month's worth into a day's. An override between 1 and 366 takes the place of
// the setting.
core::Result<std::uint32_t> dues_day_rate_divisor(const ExitInput& input,
                                                  const HrSettings& settings) {
  const std::uint32_t divisor = TAVORO_TRY(
      override_u32(input.overrides, "dayRateDivisor", settings.day_rate_divisor, 1, 366));
  // A setting of zero means no divisor has been chosen. It is refused here because notice,
  // severance and the day rate all divide by it.
  if (divisor == 0)
    return std::unexpected(core::invalid_input("Set the statutory day-rate divisor"));
  return divisor;
}

// Counts the weekly working days times 52 unless overridden: two rest days give 5 × 52 = 260, one
// gives 312. At least one working day a week is assumed, which keeps the result above zero for use
// as a divisor.
core::Result<std::uint32_t> dues_working_days(const ExitInput& input, const HrEmployee& employee) {
  const std::int64_t days = 7 - static_cast<std::int64_t>(employee.rest_days.size());
  const auto fallback = static_cast<std::uint32_t>(std::max<std::int64_t>(days, 1) * 52);
  return override_u32(input.overrides, "workingDaysPerYear", fallback, 1, 366);
}

// Keeps the month's worth as a fraction instead of dividing here. Weekly pay of 6,000 becomes
// 312,000 / 12, which is 26,000 a month; dividing early would round once here and again in each
// share taken from it. Monthly and ad hoc pay stand as they are.
MonthlyWorth dues_monthly_equivalent(const HrEmployee& employee, std::uint32_t working_days) {
  const core::Wide basic = employee.input.basic_pay;
  switch (employee.input.frequency) {
    case PayFrequency::Weekly:
      return MonthlyWorth{.numerator = basic * 52, .denominator = 12};
    case PayFrequency::Daily:
      return MonthlyWorth{.numerator = basic * working_days, .denominator = 12};
    case PayFrequency::Monthly:
    case PayFrequency::AdHoc:
      break;
  }
  return MonthlyWorth{.numerator = basic};
}

// The month's worth times `b` over `d`, rounded once.
core::Result<core::Amount> monthly_share(const MonthlyWorth& monthly, core::Wide b, core::Wide d) {
  // The fraction's own denominator joins the divisor, so both divisions happen in one step.
  return prorate_amount(monthly.numerator, b, d * monthly.denominator);
}

// The sign of the pay carries its direction: positive is owed to the leaver, negative is owed back
// by the leaver.
struct NoticeShortfall {
  std::uint64_t shortfall = 0;
  core::Amount pay = 0;
};

// Compares the days from notice to last day with the days required. With 28 required and 10 given,
// 18 are unserved; at 26,000 a month and a divisor of 26 they are worth 18,000.
core::Result<NoticeShortfall> dues_notice(const DuesFrame& frame, std::uint32_t required) {
  std::int64_t given = 0;
  if (frame.input.notice_given_on) {
    const std::int64_t days =
        TAVORO_TRY(core::days_between(*frame.input.notice_given_on, frame.input.last_day));
    // A notice dated after the last day counts as no notice, and so does a missing date.
    given = std::max<std::int64_t>(days, 0);
    if (given > std::numeric_limits<std::uint32_t>::max()) {
      return std::unexpected(core::storage_error());
    }
  }
  NoticeShortfall notice{
      .shortfall = static_cast<std::uint64_t>(std::max<std::int64_t>(required - given, 0))};
  const NoticeMode mode = frame.input.notice_mode;
  // Under other notice modes the shortfall is still reported but carries no pay.
  if (mode == NoticeMode::PaidInLieu || mode == NoticeMode::Waived ||
      mode == NoticeMode::RecoveredFromEmployee) {
    notice.pay = TAVORO_TRY(monthly_share(frame.monthly, notice.shortfall, frame.day_rate_divisor));
    // The negative amount is what settle_dues_totals later turns into a recovery.
    if (mode == NoticeMode::RecoveredFromEmployee) notice.pay = -notice.pay;
  }
  return notice;
}

// Replaces the computed leave with a typed figure in thousandths, so 12500 is 12.5 days. A
// negative figure is accepted and means leave taken beyond what was due; it ends up as a recovery.
core::Result<std::int64_t> leave_days_after_override(const ExitInput& input,
                                                     std::int64_t computed) {
  const core::Json* value = find_override(input.overrides, "leaveDaysMilli");
  if (value == nullptr) return computed;
  // An unsigned JSON number is compared as unsigned, so a huge value is refused rather than
  // wrapping to a negative one. Fractions and text are refused as well.
  const bool fits =
      value->is_number_integer() &&
      (value->is_number_unsigned() ? value->get<std::uint64_t>() <= kMaxLeaveDaysMilli
                                   : std::abs(value->get<std::int64_t>()) <= kMaxLeaveDaysMilli);
  if (!fits) return std::unexpected(core::invalid_input("Check the leave days in thousandths"));
  return value->is_number_unsigned() ? static_cast<std::int64_t>(value->get<std::uint64_t>())
                                     : value->get<std::int64_t>();
}

// The basis a text override names, else the settings'.
std::string dues_basis_word(const ExitInput& input, std::string_view field,
                            const std::string& fallback) {
  const core::Json* value = find_override(input.overrides, field);
  return value != nullptr && value->is_string() ? value->get<std::string>() : fallback;
}

// A leave day is worth the month's pay times the multiplier over the divisor. The text travels
// with the numbers so the explanation names the same rate that was used.
struct DuesLeaveRate {
  std::string text{};
  std::int64_t multiplier = 1;
  std::int64_t divisor = 1;
};

// Two names are accepted for each formula. At 26,000 a month, 260 working days a year give 26,000
// × 12 / 260 = 1,200 a day, while a divisor of 26 gives 1,000.
core::Result<DuesLeaveRate> dues_leave_rate(const DuesFrame& frame) {
  const std::string basis =
      dues_basis_word(frame.input, "leavePayBasis", frame.settings.leave_pay_basis);
  if (basis == "working_days_per_year" || basis == "basic_times_12_over_working_days_per_year") {
    return DuesLeaveRate{.text = "Leave pay: basic × 12 / " +
                                 whole_text(frame.working_days_per_year) + " working days",
                         .multiplier = 12,
                         .divisor = frame.working_days_per_year};
  }
  if (basis == "divisor" || basis == "fixed_divisor") {
    return DuesLeaveRate{
        .text = "Leave pay: basic / " + whole_text(frame.day_rate_divisor) + " days",
        .multiplier = 1,
        .divisor = frame.day_rate_divisor};
  }
  // An unknown basis is an error rather than a default, even when no leave is due.
  return std::unexpected(core::invalid_input("Choose a listed leave-pay basis"));
}

struct SeveranceDue {
  std::string basis{};
  std::uint32_t completed_years = 0;
  core::Amount amount = 0;
};

// Works out the basis, the completed years and the amount. The basis is checked and the years are
// counted for every exit reason, because the severance line explains itself with them even when
// the amount is nil.
core::Result<SeveranceDue> dues_severance(const DuesFrame& frame, const pack_ke::HrPack& pack,
                                          const std::string& service_start) {
  SeveranceDue severance{
      .basis = dues_basis_word(frame.input, "severanceBasis", frame.settings.severance_basis)};
  const bool gross = severance.basis == "gross";
  const bool housing = severance.basis == "basic_plus_housing";
  if (!gross && !housing && severance.basis != "basic") {
    return std::unexpected(core::invalid_input("Choose a listed severance basis"));
  }
  const std::uint32_t months = TAVORO_TRY(months_between(service_start, frame.input.last_day));
  // Whole years only: 59 months count as 4 years.
  severance.completed_years = months / 12;
  MonthlyWorth base = frame.monthly;
  for (const PayrollItem& item : frame.employee.input.recurring_items) {
    if (item.definition.kind != PayItemKind::Earning) continue;
    // On a basic basis this skips every item; with housing it lets through the house allowance
    // alone; on gross it lets through all recurring earnings.
    if (!gross && !(housing && item.definition.id == "house_allowance")) continue;
    const core::Amount earned = TAVORO_TRY(prorate_amount(item.rate, item.units_milli, 1000));
    // Scaled by the denominator so it can join the numerator of the same fraction: 3,000 added to
    // 312,000 / 12 makes 348,000 / 12.
    base.numerator += core::Wide{earned} * base.denominator;
  }
  // For other reasons the amount stays nil. With 15 days a year, 4 completed years and a divisor
  // of 30, the result is 60 / 30, or two months of the base.
  if (frame.input.reason == ExitReason::Redundancy) {
    severance.amount = TAVORO_TRY(monthly_share(
        base, core::Wide{pack.severance.days_per_completed_year} * severance.completed_years,
        frame.day_rate_divisor));
  }
  return severance;
}

// After a death the payee is the estate whatever the input names. A payee of another kind is
// dropped and not relabelled, so its details can't pass for those of a representative.
ExitPayee dues_payee(const ExitInput& input) {
  if (input.reason == ExitReason::Death) {
    if (input.payee && input.payee->kind == PayeeKind::Estate) return *input.payee;
    return ExitPayee{.kind = PayeeKind::Estate};
  }
  return input.payee.value_or(ExitPayee{});
}

// The figures that concern recoveries and review, once the lines are made.
core::Status settle_dues_totals(FinalDues& dues, const pack_ke::HrPack& pack, bool consent) {
  // Read from the finished lines, after overrides, so a typed negative figure becomes a recovery
  // too. The line keeps its negative amount, but gross adds up positive lines alone, so the sum is
  // taken off once.
  for (const DuesLine* line : {&dues.leave_pay, &dues.notice_pay}) {
    if (line->amount < 0) {
      dues.recoveries.push_back({.source = line->item,
                                 .amount = -line->amount,
                                 .note = line->explanation,
                                 .consent_on_file = consent});
    }
  }
  if (std::ranges::any_of(dues.recoveries, [](const DuesRecovery& recovery) {
        return recovery.amount > 0 && !recovery.consent_on_file;
      })) {
    dues.warnings.push_back(overridable_warning(
        "recovery_consent",
        "Record a contract clause or written consent for recoveries. Deductions count toward "
        "the two-thirds cap.",
        "EA s.19 and s.36"));
  }
  const DuesLine* lines[] = {&dues.salary_to_last_day, &dues.leave_pay,   &dues.notice_pay,
                             &dues.severance,          &dues.service_pay, &dues.overtime_due,
                             &dues.reimbursements_due};
  core::Amount recovered = 0;
  for (const DuesLine* line : lines) {
    // Leave and notice are the two lines that may run negative, since they were turned into
    // recoveries above.
    if (line->amount < 0 && line->item != "leave_pay" && line->item != "notice_pay") {
      return std::unexpected(
          core::invalid_input("Earnings must be non-negative; record a recovery instead"));
    }
    if (line->amount > 0) dues.gross = TAVORO_TRY(money_add(dues.gross, line->amount));
  }
  for (const DuesRecovery& recovery : dues.recoveries) {
    recovered = TAVORO_TRY(money_add(recovered, recovery.amount));
  }
  const pack_ke::DeductionCaps& caps = pack.deduction_caps;
  // Cross-multiplied to avoid rounding. With a cap of 2/3 and a gross of 90,000, recoveries of
  // 70,000 compare 180,000 with 210,000 and warn, while exactly 60,000 does not. The recoveries
  // themselves are not reduced.
  if (core::Wide{caps.total_numerator} * dues.gross <
      core::Wide{caps.total_denominator} * recovered) {
    dues.deductions_cap_warning = overridable_warning(
        "deductions_cap",
        "Recoveries exceed two-thirds of wages. Review the amount and record the agreement.",
        "EA s.19(3)");
    dues.warnings.push_back(*dues.deductions_cap_warning);
  }
  // Nil lines are left out, as their tax flags affect no money.
  if (std::ranges::any_of(
          lines, [](const DuesLine* line) { return line->amount != 0 && !line->verified; })) {
    dues.warnings.push_back(
        overridable_warning("dues_tax_flags_unverified",
                            "Check the component tax and statutory flags before settlement.",
                            "ITA s.5; adviser confirmation pending"));
  }
  if (dues.severance.amount > 0 && dues.severance.spreading) {
    dues.warnings.push_back(overridable_warning("dues_spreading_review",
                                                "Severance may require tax-year spreading. "
                                                "Confirm the allocation and record any payroll "
                                                "tax override before recording the payroll.",
                                                "ITA s.5; unverified"));
  }
  dues.net_before_tax = TAVORO_TRY(core::safe_amount(core::Wide{dues.gross} - recovered));
  return {};
}

// Amounts as calculated, before make_dues_lines lets a figure override replace them.
struct DuesAmounts {
  core::Amount salary = 0;
  core::Amount leave = 0;
  NoticeShortfall notice{};
  SeveranceDue severance{};
  bool in_nssf = false;
  core::Amount overtime = 0;
  core::Amount reimbursements = 0;
};

core::Status make_dues_lines(FinalDues& dues, const pack_ke::HrPack& pack, const DuesFrame& frame,
                             const DuesAmounts& amounts, const DuesLeaveRate& rate) {
  const std::vector<pack_ke::ComponentFlags>& rules = pack.dues_component_flags;
  const std::vector<ExitOverride>& overrides = frame.input.overrides;
  const std::string divisor = whole_text(frame.day_rate_divisor);
  dues.salary_to_last_day = TAVORO_TRY(make_dues_line(
      rules, "salary", amounts.salary,
      "Salary earned in the final month, using the in-month day basis and dated pay events",
      overrides));
  dues.leave_pay =
      TAVORO_TRY(make_dues_line(rules, "leave_pay", amounts.leave, rate.text, overrides));
  dues.notice_pay =
      TAVORO_TRY(make_dues_line(rules, "notice_pay", amounts.notice.pay,
                                whole_text(amounts.notice.shortfall) + " unserved days; basic / " +
                                    divisor + ". Employer waiver pays the unserved period (s.38).",
                                overrides));
  dues.severance = TAVORO_TRY(
      make_dues_line(rules, "severance", amounts.severance.amount,
                     whole_text(pack.severance.days_per_completed_year) + " days × " +
                         whole_text(amounts.severance.completed_years) + " completed years; " +
                         amounts.severance.basis + " / " + divisor,
                     overrides));
  // The calculated amount is nil in both cases; service pay gets a figure through an override of
  // the line.
  dues.service_pay = TAVORO_TRY(
      make_dues_line(rules, "service_pay", 0,
                     amounts.in_nssf ? "In NSSF (s.35(6))"
                                     : "Review scheme membership and enter the agreed service pay",
                     overrides));
  dues.overtime_due = TAVORO_TRY(make_dues_line(rules, "overtime", amounts.overtime,
                                                "Approved overtime still unpaid", overrides));
  dues.reimbursements_due = TAVORO_TRY(
      make_dues_line(rules, "reimbursements", amounts.reimbursements,
                     "Approved claims designated for payroll and still unpaid", overrides));
  return {};
}

}  // namespace

// The order matters in places: the frame must be complete before an amount is priced, and the
// lines must exist before the totals are settled.
core::Result<FinalDues> compute_final_dues(BooksContext& books, const ExitInput& input) {
  TAVORO_TRY(check_exit_input(books, input));
  const HrEmployee employee =
      TAVORO_TRY(employee_on_last_day(books, input.employee_id, input.last_day));
  const pack_ke::HrPack pack = TAVORO_TRY(effective_hr_pack(books));
  const HrSettings settings = TAVORO_TRY(load_hr_settings(books));

  DuesFrame frame{.input = input, .employee = employee, .settings = settings};
  frame.day_rate_divisor = TAVORO_TRY(dues_day_rate_divisor(input, settings));
  frame.working_days_per_year = TAVORO_TRY(dues_working_days(input, employee));
  // Needs the working days set just above, since daily pay is multiplied by them.
  frame.monthly = dues_monthly_equivalent(employee, frame.working_days_per_year);
  // Either a written consent or a contract clause that isn't blank counts as consent for
  // recoveries.
  frame.consent_on_file = input.procedure.written_consent_attachment_id.has_value() ||
                          has_dues_text(input.procedure.recovery_contract_clause);
  // Severance years run from the continuous service date when there is one, which may differ from
  // the start of the current spell.
  const std::string service_start =
      employee.input.continuous_service_from.value_or(employee.spell_start);

  FinalDues dues;
  dues.notice_days = TAVORO_TRY(exit_notice_days(books, input, employee.input.frequency, pack));
  DuesAmounts amounts;
  amounts.notice = TAVORO_TRY(dues_notice(frame, dues.notice_days));
  // This assignment replaces the whole list, so it has to come before the steps that add warnings.
  dues.warnings = TAVORO_TRY(check_exit_procedure(books, input));
  amounts.salary = TAVORO_TRY(salary_to_last_day(books, frame));

  AnnualLeave leave = TAVORO_TRY(annual_leave_due(books, frame, dues.warnings));
  dues.leave_days_milli = TAVORO_TRY(leave_days_after_override(input, leave.days_milli));
  // The balances stay as computed even when an override has replaced the total days.
  dues.leave_balances = std::move(leave.balances);
  const DuesLeaveRate rate = TAVORO_TRY(dues_leave_rate(frame));
  // The 1000 undoes the thousandths: 12,500 at 26,000 a month with 12 / 260 gives 15,000, or 12.5
  // days of 1,200.
  amounts.leave =
      TAVORO_TRY(monthly_share(frame.monthly, core::Wide{dues.leave_days_milli} * rate.multiplier,
                               core::Wide{rate.divisor} * 1000));
  amounts.severance = TAVORO_TRY(dues_severance(frame, pack, service_start));
  // Both are needed: the pack must grant the exemption and the employee must have an NSSF number
  // that isn't blank.
  amounts.in_nssf = pack.service_pay_exempt_if_nssf && has_dues_text(employee.input.nssf_number);
  if (!amounts.in_nssf) {
    dues.warnings.push_back(overridable_warning(
        "service_pay_review",
        "Check NSSF, pension, CBA gratuity or a better scheme. Enter service pay with a note if "
        "it is due.",
        "EA s.35(5)-(6)"));
  }

  // Also an assignment, so it must run before settle_dues_totals appends leave and notice owed
  // back.
  dues.recoveries = TAVORO_TRY(dues_recoveries(books, frame));
  amounts.overtime = TAVORO_TRY(unpaid_overtime(books, frame, dues.source_items));
  amounts.reimbursements = TAVORO_TRY(unpaid_reimbursements(books, frame, dues.source_items));
  TAVORO_TRY(make_dues_lines(dues, pack, frame, amounts, rate));
  TAVORO_TRY(settle_dues_totals(dues, pack, frame.consent_on_file));

  dues.payee = dues_payee(input);
  // Also reached after a death with no estate details given, so the dues can still be previewed
  // while the papers are awaited.
  if (dues.payee.kind == PayeeKind::Estate &&
      (trim_white_space(dues.payee.representative).empty() || dues.payee.documents.empty())) {
    dues.warnings.push_back(overridable_warning(
        "estate_documents",
        "Record the legal representative and succession documents before paying the estate."));
  }
  const Company company = TAVORO_TRY(require_company(books));
  // These rounded day rates are for showing. The amounts above were priced from the unrounded
  // fraction, so multiplying a shown rate by the days may differ slightly from its line.
  const core::Amount day_rate = TAVORO_TRY(monthly_share(frame.monthly, 1, frame.day_rate_divisor));
  const core::Amount leave_day_rate =
      TAVORO_TRY(monthly_share(frame.monthly, rate.multiplier, rate.divisor));
  // Keeps the rates, dates and pack version beside the figures, so the dues can be explained later
  // without reading the settings again.
  dues.basis = DuesBasis{.statutory_day_rate = day_rate,
                         .statutory_day_rate_basis =
                             "Statutory day rate: basic / " + whole_text(frame.day_rate_divisor),
                         .leave_day_rate = leave_day_rate,
                         .leave_day_rate_basis = rate.text,
                         .working_days_per_year = frame.working_days_per_year,
                         .work_pattern = employee.rest_days,
                         .spell_start = employee.spell_start,
                         .continuous_service_from = service_start,
                         .pack_version = company.pack_version};
  dues.overrides = input.overrides;
  return dues;
}

}  // namespace tavoro::db
