// What an employee is handed about their pay: the payslip of one line of a run
// with the year to date, and the P9 card of a calendar year (one row per month
// of the posted pay, with the year's totals, and the same data as a CSV file).
// Neither is stored: both are assembled from the posted lines on request, and
// printed through the core's text PDF writer.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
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
#include "db/books/company/paper_money.hpp"
#include "db/payroll/files/payroll_files.hpp"
#include "db/payroll/runs/payroll_runs.hpp"

namespace tavoro::db {

// ---- payslips --------------------------------------------------------------------

struct PayslipData {
  std::string business_name{};
  std::optional<std::string> business_pin{};
  std::string period{};
  std::string label{};
  std::string pay_date{};
  PayrollRunStatus status = PayrollRunStatus::Draft;
  bool reversed = false;
  // The line as the run holds it, less the employee's payment details and
  // identity number.
  PayrollLine line{};
  PayrollTotals ytd{};
  std::string payment_method{};  // masked: "M-PESA •••• 5678"
};

// The employee's line of the run with the posted pay of the run's calendar year
// up to and including this run. INVALID_INPUT "Employee is not in this run" when
// the run has no line of theirs. Reads only.
core::Result<PayslipData> build_payslip(BooksContext& books, std::string_view run_id,
                                        std::string_view employee_id);
struct RunPayslips {
  std::vector<PayslipData> payslips{};
  std::size_t employees = 0;  // in the whole run, for the pages still to come
};

// A page of the run's payslips, one per employee in the run's line order from
// `first`, at most `count` of them, the run read once: what build_payslip gives
// for each of them.
core::Result<RunPayslips> build_run_payslips(
    BooksContext& books, std::string_view run_id, std::size_t first = 0,
    std::size_t count = std::numeric_limits<std::size_t>::max());
core::Json serialize_payslip(const PayslipData& payslip);
// The payslip as a reply carries it: its line's employee redacted by the
// caller's grants, and under `printed` its paper's lines (payslip_text_lines),
// from which a screen prints it as every other payslip is printed.
core::Json payslip_reply(PayslipData payslip, const GrantQuestion& holds, const PaperMoney& money);

// "•••• " and the last four characters (whole characters, never bytes), or the
// text itself when it is shorter than four.
std::string mask_account_tail(std::string_view text);

// The lines a printed payslip carries, wherever it is printed (payroll's, the
// employee's own, a leaver's final one): the business and its PIN, period, pay
// date and employee, basic pay and each earning, gross, PAYE, NSSF, SHIF and
// housing levy, each deduction and the total deducted, net pay, how it was
// paid and the year to date; money in the book's paper style, and an amount of
// nothing left off, net pay apart.
std::vector<std::string> payslip_text_lines(const PayslipData& payslip, const PaperMoney& money);

// A printed payroll document (payslip, final payslip, P9 card): an A4 letter of
// the lines under the title, laid out as the HR documents are.
std::string payroll_text_pdf(std::string_view title, std::span<const std::string> lines);

// ---- the P9 card -------------------------------------------------------------------

struct PayrollP9Amounts {
  core::Amount basic = 0;
  core::Amount benefits = 0;
  core::Amount gross = 0;
  core::Amount nssf = 0;
  core::Amount owner_occupied_interest = 0;
  core::Amount retirement_contribution = 0;
  core::Amount retirement_deductible = 0;
  core::Amount shif = 0;
  core::Amount housing_levy = 0;
  core::Amount chargeable_pay = 0;
  core::Amount tax_charged = 0;
  core::Amount personal_relief = 0;
  core::Amount insurance_relief = 0;
  core::Amount paye = 0;

  bool operator==(const PayrollP9Amounts&) const = default;
};

// Member by member; a sum outside the money range is INVALID_AMOUNT.
core::Status add_p9_amounts(PayrollP9Amounts& into, const PayrollP9Amounts& other);
core::Json serialize_p9_amounts(const PayrollP9Amounts& amounts);

struct PayrollP9Month {
  std::uint8_t month = 1;
  std::vector<std::string> run_ids{};
  PayrollP9Amounts amounts{};
};

struct PayrollP9Employee {
  std::string employee_id{};
  std::string name{};
  std::optional<std::string> kra_pin{};
  std::string business_name{};
  std::optional<std::string> business_pin{};
  std::array<PayrollP9Month, 12> months{};
  PayrollP9Amounts totals{};
};

struct PayrollP9 {
  std::uint32_t year = 0;
  std::vector<PayrollP9Employee> employees{};  // by employee id
  PayrollP9Amounts totals{};
  PayrollFile file{};
};

// The cards of the year's posted, unreversed pay, for every employee or one.
// INVALID_INPUT "Choose a year from 1900 to 9999" outside those years.
core::Result<PayrollP9> payroll_p9_rows(BooksContext& books, std::uint32_t year,
                                        const std::optional<std::string>& employee_id);
core::Json serialize_payroll_p9(const PayrollP9& p9);

// "Employer: ...", "Employee: ...", twelve "Month 01: gross ..., chargeable ...,
// PAYE ..." lines and the year's totals.
std::vector<std::string> p9_card_text_lines(const PayrollP9Employee& card, const PaperMoney& money);

// payrollPayslip, payrollRunPayslips, payrollP9.
BindingTable payroll_payslip_bindings();

}  // namespace tavoro::db
