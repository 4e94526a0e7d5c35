// A run's reversal never leaves the month's tax short. A line reckoned month to
// date takes the month's tax less what the month's other standing lines took;
// a later line reckoned on this run's tax (a true-up, or a refund of what it
// took over) keeps its figure when this run stops standing, so undoing this run
// first would give back the same tax twice. What the rest would owe is found
// as a line of nil pay would take it: the month's tax on their pay less what
// they withheld.
#include <algorithm>

#include "core/amount_text.hpp"
#include "core/result.hpp"
#include "db/payroll/payroll_money.hpp"
#include "db/payroll/result/line_calculation.hpp"
#include "db/payroll/runs/payroll_runs.hpp"

namespace tavoro::db {

namespace {

// What the month's tax on `lines` exceeds the tax they took, as the
// employee's next line of the month would take it.
core::Result<core::Amount> tax_left_to_take(const PayrollRunContext& run, const Employee& employee,
                                            EarlierMonthLines lines) {
  const PayrollLine nil = TAVORO_TRY(compute_payroll_line(
      "", run.id, employee, PayrollLineInput{}, payroll_line_context(run, std::move(lines))));
  return nil.result.paye;
}

}  // namespace

core::Status check_reversal_keeps_month_tax(BooksContext& books, const PayrollRun& run) {
  const PayrollRunContext context = TAVORO_TRY(effective_payroll_settings(books, run.id));
  if (!run_month_to_date(context)) return {};
  for (const PayrollLine& line : run.lines) {
    EarlierMonthLines rest = TAVORO_TRY(earlier_month_lines(books, context, line.employee.id));
    if (rest.lines.empty()) continue;
    EarlierMonthLines with_line = rest;
    with_line.lines.push_back(line);
    const core::Amount before = TAVORO_TRY(tax_left_to_take(context, line.employee, with_line));
    const core::Amount after =
        TAVORO_TRY(tax_left_to_take(context, line.employee, std::move(rest)));
    const core::Amount short_by = TAVORO_TRY(money_sub(after, std::max<core::Amount>(before, 0)));
    if (short_by > 0) {
      return std::unexpected(core::invalid_input(
          "Reversing this run leaves " + line.employee.data.name + "'s tax for the month " +
          core::format_amount_text(short_by) +
          " short, as a later run of the month was reckoned on this run's tax: reverse the "
          "later run first."));
    }
  }
  return {};
}

}  // namespace tavoro::db
