// Pay runs: the served run built from its row and lines (status, totals,
// posting, preparation and warnings derived on every load), the payments of a
// run across its copy chain, the creation of a draft for a pay period, the
// edits of its lines with their overrides, the refresh of its HR figures, and
// submitting, discarding and the paid status. Recording, approving and
// reversing a run build on these.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/json.hpp"
#include "core/money.hpp"
#include "db/base/books_context.hpp"
#include "db/base/method_binding.hpp"
#include "db/payroll/employees/employee_input.hpp"
#include "db/payroll/lines/payroll_line.hpp"
#include "db/payroll/result/line_calculation.hpp"
#include "db/payroll/result/run_totals.hpp"
#include "db/payroll/settings/payroll_settings.hpp"

namespace tavoro::db {

enum class PayrollRunStatus : std::uint8_t { Draft, Approved, Paid };
std::string_view payroll_run_status_word(PayrollRunStatus status);

struct LoanShortfall {
  std::string account_id{};
  std::string account_name{};
  core::Amount deducted = 0;
  core::Amount balance = 0;
  core::Amount shortfall = 0;

  bool operator==(const LoanShortfall&) const = default;
};

struct PayrollRun {
  std::string id{};
  std::string period{};
  PayFrequency frequency = PayFrequency::Monthly;
  std::string pay_date{};
  PayrollRunKind kind = PayrollRunKind::Regular;
  PayrollRunStatus status = PayrollRunStatus::Draft;
  PayrollTotals totals{};
  std::optional<std::string> entry_id{};
  std::string period_start{};
  std::string period_end{};
  std::string label{};
  std::string posting_date{};
  std::optional<std::string> prepared_by{};
  std::optional<std::string> prepared_at{};
  std::optional<std::string> approved_by{};
  std::optional<std::string> approved_at{};
  std::optional<std::string> reversal_entry_id{};
  std::optional<std::string> copied_from{};
  std::string due_date{};
  std::vector<PayrollLine> lines{};
  std::vector<LoanShortfall> loan_shortfalls{};
  std::vector<PayrollWarning> hr_warnings{};
  // Not served: the settings stored on the run.
  PayrollSettings settings{};
};

// The served run, keys in order; a warning without a law is written null.
core::Json serialize_payroll_run(const PayrollRun& run);
// The run as a reply carries it: every line's employee redacted by the
// caller's grants.
core::Json payroll_run_reply(BooksContext& books, PayrollRun run);

// SHA-256 hex over [payDate, periodStart, periodEnd, [[lineId, employeeId,
// input]...]] as compact JSON: what a preparer signed off.
core::Result<std::string> payroll_prepared_hash(std::string_view pay_date,
                                                std::string_view period_start,
                                                std::string_view period_end,
                                                std::span<const PayrollLine> lines);

// The run as served; INVALID_INPUT "Payroll run not found" for no run or a
// discarded one. Reads only.
core::Result<PayrollRun> load_payroll_run(BooksContext& books, std::string_view run_id);

// The employees' records as they stand now, by employee id.
using CurrentPayEmployees = std::map<std::string, Employee, std::less<>>;

// load_payroll_run that keeps the current records it read of the employees
// (those of a draft's lines with HR figures, for the warnings about outdated
// ones) for a write that reads them again for the same lines.
core::Result<PayrollRun> load_payroll_run_keeping_employees(BooksContext& books,
                                                            std::string_view run_id,
                                                            CurrentPayEmployees& employees);

enum class HrFigures { CheckAgainstRecords, TakenInThisWrite };

// load_payroll_run from the lines the caller holds instead of their stored
// texts: they must be exactly what the load would read now, in their stored
// order (a write that just stored them). TakenInThisWrite skips the warnings
// about outdated HR figures, which cannot arise for lines whose snapshots this
// same write took with nothing written since.
core::Result<PayrollRun> load_payroll_run_with_lines(BooksContext& books, std::string_view run_id,
                                                     std::vector<PayrollLine> lines, HrFigures hr);

// The loaded run when it may still change: a draft ("Reverse the run to change
// approved pay") whose pay date is after the lock date.
core::Result<PayrollRun> require_unposted_payroll_run(BooksContext& books, std::string_view run_id);

// ---- payments ------------------------------------------------------------------

struct PayrollPaymentInput {
  std::string run_id{};
  std::optional<std::string> employee_id{};
  std::optional<std::string> liability{};
  std::optional<std::string> account_id{};
  core::Amount amount = 0;
  std::string money_account_id{};
  std::string date{};
  std::optional<std::string> note{};

  bool operator==(const PayrollPaymentInput&) const = default;
};

struct PayrollPayment {
  std::string id{};
  PayrollPaymentInput input{};
  std::string entry_id{};
  std::optional<std::string> reversal_entry_id{};

  bool operator==(const PayrollPayment&) const = default;
};

// Unknown keys refused; the check-the-fields error otherwise.
core::Result<PayrollPaymentInput> payroll_payment_input_from_json(const core::Json& value);
core::Json payroll_payment_input_to_json(const PayrollPaymentInput& input);
core::Json payroll_payment_to_json(const PayrollPayment& payment);

// The payments of the run and of the reversed runs it was copied from (at most
// 64 back, a loop stopping at the repeated run), oldest run first.
core::Result<std::vector<PayrollPayment>> payroll_run_copy_source(BooksContext& books,
                                                                  std::string_view run_id);

// Deduction items with an account, neither loan nor advance, by account id; an
// item whose amount does not work out is left out.
std::map<std::string, core::Amount> voluntary_deductions_by_account(
    std::span<const PayrollLine> lines);

// Stores 'paid' or 'approved' on a posted run from its employees' live
// payments across the copy chain.
core::Status refresh_payroll_run_paid_status(BooksContext& books, std::string_view run_id);
// The same from the posted lines the caller holds (exactly the run's lines).
core::Status store_payroll_run_paid_status(BooksContext& books, std::string_view run_id,
                                           std::span<const PayrollLine> lines);

// ---- lines ---------------------------------------------------------------------

struct EarlierMonthLines {
  std::vector<PayrollLine> lines{};
  bool per_period = false;  // one came from a regular weekly or daily perPeriod run
};

bool run_month_to_date(const PayrollRunContext& run);

// The employee's lines of other posted, unreversed runs of the run's month in
// posting order; none when the run is not reckoned month to date.
core::Result<EarlierMonthLines> earlier_month_lines(BooksContext& books,
                                                    const PayrollRunContext& run,
                                                    std::string_view employee_id);

// INVALID_INPUT, saying to reverse the later run first, when reversing the
// recorded run would leave an employee's standing tax of the month below the
// month's tax on the pay that stays: a later line of the month was reckoned on
// the run's tax.
core::Status check_reversal_keeps_month_tax(BooksContext& books, const PayrollRun& run);

// The calculation context of one employee's line in the run.
PayrollLineContext payroll_line_context(const PayrollRunContext& run, EarlierMonthLines earlier);

// Calculates and stores one employee's line in a draft (a removed line of the
// employee comes back under its old id), with its HR snapshot and dimensions.
core::Status add_payroll_employee(BooksContext& books, const PayrollRunContext& run,
                                  const Employee& employee);
// The same, answering the line as stored, and with `stored` the JSON its text
// was written from. `employee` is the record as read from its row in this write.
core::Result<PayrollLine> add_payroll_employee_line(BooksContext& books,
                                                    const PayrollRunContext& run,
                                                    const Employee& employee,
                                                    core::Json* stored = nullptr);

// Withdraws the run's approval submission and, while the run shows a
// preparer, clears its prepared columns.
core::Status clear_payroll_prepared(BooksContext& books, const PayrollRun& run);

// Stores the sums of the run's live lines in totals_json.
core::Status update_payroll_totals(BooksContext& books, std::string_view run_id);
// The same from the live lines the caller holds (exactly the run's live lines).
core::Status store_payroll_totals(BooksContext& books, std::string_view run_id,
                                  std::span<const PayrollLine> lines);

// INVALID_INPUT "Payroll line not found" when no line has the id.
core::Result<std::string> payroll_line_run(BooksContext& books, std::string_view line_id);

// The line worked out again with a new input, stored nothing.
core::Result<PayrollLine> recalculate_payroll_line(BooksContext& books, std::string_view line_id,
                                                   const PayrollLineInput& input);

struct PayrollLineUpdate {
  std::string line_id{};
  PayrollLineInput input{};
};

// 1 to 10,000 updates of live lines of a draft, recalculated and stored in one
// write; the reloaded run.
core::Result<PayrollRun> update_payroll_lines(BooksContext& books, std::string_view run_id,
                                              const std::vector<PayrollLineUpdate>& updates);

core::Result<PayrollRun> add_payroll_employees(BooksContext& books, std::string_view run_id,
                                               const std::vector<std::string>& employee_ids);

core::Result<PayrollRun> remove_payroll_line(BooksContext& books, std::string_view line_id);

// {basic, units, items} of an input, for audit details.
core::Json line_input_audit_detail(const PayrollLineInput& input);

// ---- creation ------------------------------------------------------------------

struct CreatePayrollRun {
  std::string period{};
  PayFrequency frequency = PayFrequency::Monthly;
  std::string pay_date{};
  PayrollRunKind kind = PayrollRunKind::Regular;
  std::optional<std::vector<std::string>> employee_ids{};
  std::optional<std::string> period_start{};
  std::optional<std::string> period_end{};
};

core::Result<CreatePayrollRun> create_payroll_run_from_json(const core::Json& value);

// The run's first and last day from what the input gives.
struct PayPeriodDays {
  std::string start{};
  std::string end{};
};
core::Result<PayPeriodDays> resolve_pay_period(const CreatePayrollRun& input);

// Whether a run of these days may be paid on the date, whether it is created
// with it, moved to it or opened on it as a reversal's copy: from the first day
// to a year after the last. INVALID_INPUT otherwise. The lock date is checked
// apart, where each of them checks it.
core::Status check_pay_date_reach(const PayPeriodDays& days, std::string_view pay_date);

// Resolves the period and employees and creates the draft with its lines in
// one write; the new run.
core::Result<PayrollRun> check_pay_period(BooksContext& books, const CreatePayrollRun& input);
// The same, answering the new run as a reply carries it.
core::Result<core::Json> create_payroll_run_reply(BooksContext& books,
                                                  const CreatePayrollRun& input);

core::Result<PayrollRun> update_payroll_date(BooksContext& books, std::string_view run_id,
                                             std::string_view pay_date);

// ---- life cycle ----------------------------------------------------------------

struct SubmitPayrollOptions {
  bool confirm_loan_shortfall = false;
  std::optional<std::string> note{};
};

core::Result<PayrollRun> submit_payroll_run(BooksContext& books, std::string_view run_id,
                                            std::string_view preparer,
                                            const SubmitPayrollOptions& options);

core::Status discard_payroll_run(BooksContext& books, std::string_view run_id,
                                 const std::optional<std::string>& reason);

// A run of nil recorded under a sync claim that lost stops standing, and the
// exits it settled open again; silent for any other id. Called by the undo of
// the claim, whose documents name such a run.
core::Status undo_lost_nil_run(BooksContext& books, std::string_view run_id,
                               std::string_view claim_id);

// Takes up the current HR figures in every line of a draft, keeping on a line
// with an HR note what its user changed by hand. The body of refreshPayrollHr,
// which the HR directory's command group serves.
core::Result<PayrollRun> refresh_payroll_hr(BooksContext& books, std::string_view run_id);

// What records a run once its last approval step approves it; until the
// recorder is installed an approval leaves the prepared draft as it is.
using PayrollRunRecorder = core::Status (*)(BooksContext& books, std::string_view run_id);
void install_payroll_run_recorder(PayrollRunRecorder recorder);

// The payroll_run kind's approval hook.
void register_payroll_run_approval_hook();

// payrollRun, payrollRuns, payrollPeriodTotals, createPayrollRun,
// updatePayrollDate, previewPayrollLine, updatePayrollLine, updatePayrollLines,
// addPayrollEmployees, removePayrollLine, submitPayrollRun, discardPayrollRun.
BindingTable payroll_run_bindings();

}  // namespace tavoro::db
