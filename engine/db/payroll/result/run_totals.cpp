/*
 * Adds the lines' results into run totals, measures deductions against the caps, and reads a run's
 * identity and stored settings back from its row. The sums and the cap check work on lines already
 * in memory, while the functions that take a BooksContext query the book first. The two item
 * predicates keep loans and advances apart from voluntary deductions, so no item counts as both.
 * Amounts are added through money_add, and the first step that fails ends the call with its error,
 * so a caller gets no partial totals or warnings.
 */
#include "db/payroll/result/run_totals.hpp"

#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "db/base/store.hpp"
#include "db/payroll/employees/people_reads.hpp"
#include "db/payroll/payroll_money.hpp"

namespace tavoro::db {
namespace {

// An item drops out on any one of these grounds: a Sacco deduction with no account counts, and the
// same deduction with an account_id does not.
bool counts_as_voluntary(const PayItemDefinition& definition) {
  return definition.kind == PayItemKind::Deduction && !definition.account_id &&
         definition.treatment != PayItemTreatment::Loan &&
         definition.treatment != PayItemTreatment::Advance && !definition.taxable;
}

// Unlike the voluntary test, this ignores the account and the taxable flag, so a loan booked to
// its own account still weighs on the loan cap.
bool is_loan_instalment(const PayItemDefinition& definition) {
  return definition.kind == PayItemKind::Deduction &&
         (definition.treatment == PayItemTreatment::Loan ||
          definition.treatment == PayItemTreatment::Advance);
}

// The total is assigned only once money_add has succeeded; a failed sum leaves it as it was and
// passes the error up.
core::Status add_to(core::Amount& total, core::Amount amount) {
  total = TAVORO_TRY(money_add(total, amount));
  return {};
}

}  // namespace

// Keys stay in the order they are set here: the tests expect "gross" first, where sorted keys
// would begin with "employerCosts".
core::Json payroll_totals_to_json(const PayrollTotals& totals) {
  core::Json out = core::Json::object();
  out["gross"] = totals.gross;
  out["paye"] = totals.paye;
  out["nssf"] = totals.nssf;
  out["shif"] = totals.shif;
  out["housing"] = totals.housing;
  out["nita"] = totals.nita;
  out["voluntary"] = totals.voluntary;
  out["net"] = totals.net;
  out["employerCosts"] = totals.employer_costs;
  return out;
}

core::Json payroll_warning_to_json(const PayrollWarning& warning) {
  core::Json out = core::Json::object();
  out["code"] = warning.code;
  out["text"] = warning.text;
  out["law"] = warning.law;
  out["overridable"] = warning.overridable;
  return out;
}

core::Result<PayrollTotals> sum_payroll_totals(std::span<const PayrollLine> lines) {
  PayrollTotals totals;
  for (const PayrollLine& line : lines) {
    const KePayrollResult& r = line.result;
    TAVORO_TRY(add_to(totals.gross, r.gross));
    TAVORO_TRY(add_to(totals.paye, r.paye));
    // The employee's and employer's shares are joined first, so this total is more than what was
    // taken from pay whenever the employer has a share.
    const core::Amount nssf = TAVORO_TRY(money_add(r.nssf.employee, r.nssf.employer));
    TAVORO_TRY(add_to(totals.nssf, nssf));
    TAVORO_TRY(add_to(totals.shif, r.shif));
    const core::Amount housing = TAVORO_TRY(money_add(r.ahl.employee, r.ahl.employer));
    TAVORO_TRY(add_to(totals.housing, housing));
    TAVORO_TRY(add_to(totals.nita, r.employer.nita));
    // No voluntary figure is read from the line's result; it is rebuilt from the input items. With
    // deductions of 100,000 and 20,000, a loan of 200,000 and 50,000 booked to an account, it
    // comes to 120,000.
    core::Amount voluntary = 0;
    for (const PayrollItem& item : line.input.items) {
      if (!counts_as_voluntary(item.definition)) continue;
      const core::Amount amount = TAVORO_TRY(payroll_item_amount(item));
      TAVORO_TRY(add_to(voluntary, amount));
    }
    TAVORO_TRY(add_to(totals.voluntary, voluntary));
    TAVORO_TRY(add_to(totals.net, r.net_pay));
    TAVORO_TRY(add_to(totals.employer_costs, r.employer.total));
  }
  return totals;
}

core::Result<std::vector<PayrollWarning>> deduction_caps_with(const pack_ke::DeductionCaps& caps,
                                                              std::span<const PayrollLine> lines) {
  std::vector<PayrollWarning> warnings;
  for (const PayrollLine& line : lines) {
    const KePayrollResult& r = line.result;
    const std::string& name = line.employee.data.name;
    // Cross-multiplying in the wide type avoids both the rounding of a division and a division by
    // a gross of zero. At a cap of 2/3 and a gross of 3,000,000, deductions of 2,000,001 give
    // 6,000,003 against 6,000,000 and warn. With no gross, any deduction above zero warns.
    if (caps.total_denominator != 0 &&
        static_cast<core::Wide>(r.total_deductions) * caps.total_denominator >
            static_cast<core::Wide>(r.gross) * caps.total_numerator) {
      warnings.push_back(PayrollWarning{
          .code = "deduction_cap_total",
          .text = name + ": deductions are over " + std::to_string(caps.total_numerator) + "/" +
                  std::to_string(caps.total_denominator) + " of wages.",
          .law = "EA s.19(3)",
          .overridable = true});
    }
    // Starts afresh on each line, as the cap is held against that line's gross alone; its loans
    // and advances are added together before the comparison.
    core::Amount instalment = 0;
    for (const PayrollItem& item : line.input.items) {
      if (!is_loan_instalment(item.definition)) continue;
      const core::Amount amount = TAVORO_TRY(payroll_item_amount(item));
      TAVORO_TRY(add_to(instalment, amount));
    }
    // Basis points are tenths of a thousandth, hence the 10,000 on the other side. With loan_bps
    // at 5,000, an instalment of 1,500,001 on a gross of 3,000,000 gives 15,000,010,000 against
    // 15,000,000,000 and warns.
    if (caps.loan_bps != 0 && static_cast<core::Wide>(instalment) * 10'000 >
                                  static_cast<core::Wide>(r.gross) * caps.loan_bps) {
      warnings.push_back(PayrollWarning{.code = "deduction_cap_loan",
                                        .text = name + ": the loan instalment is over " +
                                                std::to_string(caps.loan_bps / 100) + "% of wages.",
                                        .law = "EA s.19(1)(h)",
                                        .overridable = true});
    }
  }
  return warnings;
}

core::Result<std::vector<PayrollWarning>> deduction_caps(BooksContext& books,
                                                         std::span<const PayrollLine> lines) {
  const pack_ke::DeductionCaps caps = TAVORO_TRY(payroll_deduction_caps(books));
  return deduction_caps_with(caps, lines);
}

core::Result<PayrollSettings> load_payroll_run_settings(BooksContext& books,
                                                        std::string_view run_id) {
  const std::optional<RowMap> row = TAVORO_TRY(
      query_first_row(books.connection, "SELECT settings_json FROM payroll_runs WHERE id=?",
                      {SqlValue(std::string(run_id))}));
  if (!row) return std::unexpected(core::invalid_input("Payroll run not found"));
  return run_settings_from_row(*row);
}

core::Result<PayrollRunContext> effective_payroll_settings(BooksContext& books,
                                                           std::string_view run_id) {
  const std::optional<RowMap> row = TAVORO_TRY(query_first_row(
      books.connection,
      "SELECT id,period,period_start,period_end,kind,frequency FROM payroll_runs WHERE id=?",
      {SqlValue(std::string(run_id))}));
  if (!row) return std::unexpected(core::invalid_input("Payroll run not found"));
  PayrollRunContext context;
  const std::string_view id = TAVORO_TRY(row_str(*row, "id"));
  const std::string_view period = TAVORO_TRY(row_str(*row, "period"));
  const std::string_view start = TAVORO_TRY(row_str(*row, "period_start"));
  const std::string_view end = TAVORO_TRY(row_str(*row, "period_end"));
  const std::string_view kind_word = TAVORO_TRY(row_str(*row, "kind"));
  const std::string_view frequency_word = TAVORO_TRY(row_str(*row, "frequency"));
  // A string_view owns nothing, so the context takes its own copies and can outlive the row.
  context.id = std::string(id);
  context.period = std::string(period);
  context.period_start = std::string(start);
  context.period_end = std::string(end);
  auto kind = deserialize_run_kind(core::Json(kind_word));
  auto frequency = deserialize_pay_frequency(core::Json(frequency_word));
  // The words come from the stored row, not from the caller, so one that does not convert is a
  // storage error, where an unknown run is invalid input.
  if (!kind || !frequency) return std::unexpected(core::storage_error());
  context.kind = *kind;
  context.frequency = *frequency;
  context.settings = TAVORO_TRY(load_payroll_run_settings(books, run_id));
  return context;
}

core::Result<std::optional<std::string>> read_prepared_field(const RowMap& run_row,
                                                             std::string_view column,
                                                             bool prepared) {
  // The column is not looked at for an unprepared run, so a value still in it is not reported.
  if (!prepared) return std::optional<std::string>();
  return row_text(run_row, column);
}

}  // namespace tavoro::db
