// The employee's own pay: the list of their posted payslips, one of them
// printed, and the P9 card of a year. Only runs posted to the books and not
// reversed are theirs to see; any other run id is answered as an unknown one.
#include <algorithm>
#include <nlohmann/json.hpp>

#include "core/arg_record.hpp"
#include "core/dates.hpp"
#include "core/identifier.hpp"
#include "core/result.hpp"
#include "db/books/company/module_switches.hpp"
#include "db/books/company/paper_money.hpp"
#include "db/hr/leave_requests/leave_requests.hpp"
#include "db/hr/self_service/linked_employee.hpp"
#include "db/hr/self_service/self_service_reads.hpp"

namespace tavoro::db {

struct MyPayslipQuery {
  std::string run_id{};
};

struct MyP9Query {
  std::uint32_t year = 0;
};

constexpr auto record_fields(core::RecordTag<MyPayslipQuery>) {
  return core::list_fields(core::member<&MyPayslipQuery::run_id, core::as_text>("runId"));
}

constexpr auto record_fields(core::RecordTag<MyP9Query>) {
  return core::list_fields(core::member<&MyP9Query::year, core::as_int<std::uint32_t>>("year"));
}

namespace {

// The largest year my_p9 passes on to payroll_p9_rows; 65,536 is refused before that call.
constexpr std::uint32_t kLargestYearRead = 65'535;

std::string with_pin(std::string_view name, const std::optional<std::string>& pin) {
  return std::string(name) + " " + pin.value_or("");
}

std::string two_digit_month(std::uint8_t month) {
  // std::to_string takes the small integer as a number and not as a character, so 3 becomes "03"
  // and 11 stays "11".
  return std::string(month < 10 ? "0" : "") + std::to_string(month);
}

// Months without posted pay are left off the card.
std::vector<std::string> p9_lines(const PayrollP9Employee& card, const PaperMoney& money) {
  // The empty third line separates the names from the months, as the one added after the loop
  // separates the months from the total.
  std::vector<std::string> lines = {"Employer: " + with_pin(card.business_name, card.business_pin),
                                    "Employee: " + with_pin(card.name, card.kra_pin), ""};
  for (const PayrollP9Month& month : card.months) {
    if (month.run_ids.empty()) continue;
    const PayrollP9Amounts& amounts = month.amounts;
    lines.push_back("Month " + two_digit_month(month.month) + ": gross " + money(amounts.gross) +
                    ", chargeable " + money(amounts.chargeable_pay) + ", PAYE " +
                    money(amounts.paye));
  }
  lines.emplace_back();
  // The totals are those the card already carries; they are not summed from the lines printed
  // above.
  lines.push_back("Total: gross " + money(card.totals.gross) + ", PAYE " + money(card.totals.paye));
  return lines;
}

}  // namespace

core::Result<core::Json> my_payslips(BooksContext& books, const core::Json& argument) {
  // The period is read first, so a malformed one is refused before the employee is looked up.
  // Either end may be absent, which leaves that side of the list open.
  const MyPeriodQuery period = TAVORO_TRY(read_optional_period(argument));
  const LinkedEmployee linked = TAVORO_TRY(linked_employee_today(books));
  const std::vector<PostedPayslip> payslips = TAVORO_TRY(
      employee_posted_payslips(books, linked.employee.id, period.start_date, period.end_date));
  core::Json out = core::Json::array();
  for (const PostedPayslip& payslip : payslips) out.push_back(my_payslip_summary_json(payslip));
  return out;
}

core::Result<HrFile> my_payslip_pdf(BooksContext& books, const core::Json& argument) {
  const MyPayslipQuery query = TAVORO_TRY(core::read_checked_record<MyPayslipQuery>(argument));
  const LinkedEmployee linked = TAVORO_TRY(linked_employee_today(books));
  const std::string& employee_id = linked.employee.id;
  // All of the employee's posted payslips are fetched without period limits, because the run asked
  // for may be from any time.
  const std::vector<PostedPayslip> payslips =
      TAVORO_TRY(employee_posted_payslips(books, employee_id, std::nullopt, std::nullopt));
  // The run is searched for only among the caller's own payslips, before anything is built, so a
  // run that exists but holds no posted pay of theirs gets the same answer as an invented id.
  const auto found = std::ranges::find(payslips, query.run_id, &PostedPayslip::run_id);
  if (found == payslips.end()) return std::unexpected(core::not_found("Payslip not found"));
  // The identifiers are checked after the search, so a malformed run id that matches no payslip
  // answers "Payslip not found" and not an identifier error.
  TAVORO_TRY(core::check_identifier(query.run_id));
  TAVORO_TRY(core::check_identifier(employee_id));
  const PayslipData payslip = TAVORO_TRY(build_payslip(books, query.run_id, employee_id));
  const PaperMoney money = TAVORO_TRY(paper_money(books));
  return hr_pdf_file("payslip-" + payslip.period, "Payslip", payslip_text_lines(payslip, money));
}

core::Result<HrFile> my_p9(BooksContext& books, const core::Json& argument) {
  const MyP9Query query = TAVORO_TRY(core::read_checked_record<MyP9Query>(argument));
  const LinkedEmployee linked = TAVORO_TRY(linked_employee_today(books));
  // The switch is checked before the year, so with payroll off even an out-of-range year answers
  // that payroll is off.
  const bool payroll_on = TAVORO_TRY(module_enabled(books, "payroll"));
  if (!payroll_on) return std::unexpected(core::not_found("Payroll is off for this book"));
  if (query.year > kLargestYearRead) {
    return std::unexpected(core::invalid_input("Choose a year from 1900 to 9999"));
  }
  TAVORO_TRY(core::check_identifier(linked.employee.id));
  // The employee id narrows the rows to the caller, which is why the first card below is theirs.
  const PayrollP9 p9 = TAVORO_TRY(payroll_p9_rows(books, query.year, linked.employee.id));
  // A year without recorded pay is answered as not found. The check must come before front(),
  // which may not be called on an empty list.
  if (p9.employees.empty()) {
    return std::unexpected(core::not_found("No recorded pay for this year"));
  }
  const std::string year = std::to_string(query.year);
  const PaperMoney money = TAVORO_TRY(paper_money(books));
  // For 2023 the file is named "p9-2023" and its title ends with the same year.
  return hr_pdf_file("p9-" + year, "P9 tax deduction card " + year,
                     p9_lines(p9.employees.front(), money));
}

}  // namespace tavoro::db
