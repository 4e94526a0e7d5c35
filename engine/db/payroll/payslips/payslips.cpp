// The payslip of one employee's line of a run. Nothing is stored: the payslip
// is the line as the run holds it, with the year to date summed from the posted
// lines and the payment details masked.
#include "db/payroll/payslips/payslips.hpp"

#include <algorithm>
#include <set>

#include "core/dates.hpp"
#include "core/result.hpp"
#include "core/text_pdf.hpp"
#include "core/unicode_text.hpp"
#include "db/base/store.hpp"
#include "db/payroll/items/pay_items.hpp"
#include "db/payroll_links/run_recorded.hpp"

namespace tavoro::db {
namespace {

// Builds payslips from a loaded run and turns them into JSON and printed lines. build_payslip
// picks one employee and build_run_payslips a page of them; both go through payslip_of_line, which
// sums the year to date and replaces the payment details with masked text. payslip_reply then
// redacts the employee before producing the JSON and the printed lines, so both show the same
// redacted data.
constexpr std::string_view kYearToDate =
    "SELECT l.data_json FROM payroll_lines l JOIN payroll_runs r ON r.id=l.run_id WHERE "
    "l.employee_id=? AND r.period>=? AND r.period<=? AND " TAVORO_RUN_STANDING
    " AND (r.period<? OR (r.period=? AND (r.pay_date<? OR "
    "(r.pay_date=? AND r.created_at<=(SELECT created_at FROM payroll_runs WHERE id=?)))))";

// Works from the real payment method, so it must be called before payslip_of_line overwrites that
// method. Anything that is neither a wallet nor a bank account reads as "Cash".
std::string masked_payment(const PayrollPaymentMethod& method) {
  if (const auto* wallet = std::get_if<MpesaPayment>(&method)) {
    return "M-PESA " + mask_account_tail(wallet->number);
  }
  if (const auto* bank = std::get_if<BankPayment>(&method)) {
    return bank->bank + " " + mask_account_tail(bank->account);
  }
  return "Cash";
}

}  // namespace

// Keeps the last four characters behind a fixed run of bullets: "0712345678" becomes "•••• 5678".
// Code point starts are collected so that the cut never splits a multi-byte character.
std::string mask_account_tail(std::string_view text) {
  std::vector<std::size_t> starts;
  for (std::size_t pos = 0; pos < text.size();) {
    starts.push_back(pos);
    const std::size_t before = pos;
    core::next_code_point(text, pos);
    // Guarantees progress: should the decoder not advance, the loop steps one byte instead of
    // running forever.
    if (pos == before) ++pos;
  }
  // Without this check, starts.size() - 4 would wrap round to a huge index for shorter text.
  if (starts.size() < 4) return std::string(text);
  return "\u2022\u2022\u2022\u2022 " + std::string(text.substr(starts[starts.size() - 4]));
}

namespace {

// The business name and PIN as the run's own row holds them, so a payslip shows what was recorded
// with the run.
struct FrozenBusiness {
  std::string name{};
  std::optional<std::string> pin{};
};

core::Result<FrozenBusiness> frozen_business(BooksContext& books, std::string_view run_id) {
  const std::optional<RowMap> business = TAVORO_TRY(query_first_row(
      books.connection, "SELECT business_name,business_pin FROM payroll_runs WHERE id=?",
      {std::string(run_id)}));
  // The callers have already loaded this run, so a missing row is treated as a storage failure and
  // not as bad input.
  if (!business) return std::unexpected(core::storage_error());
  const auto name = row_str(*business, "business_name");
  if (!name) return std::unexpected(core::storage_error());
  const std::optional<std::string> pin = TAVORO_TRY(row_text(*business, "business_pin"));
  return FrozenBusiness{.name = std::string(*name), .pin = pin};
}

// The payslip of one line of the loaded run: the employee's posted lines of the
// run's year up to this run summed, and the payment details masked.
core::Result<PayslipData> payslip_of_line(BooksContext& books, const PayrollRun& run,
                                          const PayrollLine& found,
                                          const FrozenBusiness& business) {
  // A copy, because the payment details are overwritten below while the run and its lines stay
  // unchanged for the other payslips of a page.
  PayrollLine line = found;
  const std::string january = run.period.substr(0, 4) + "-01";
  // The sum stops at this run: earlier periods count, then within the same period earlier pay
  // dates, then on the same date runs created no later. For a March run paid on the 28th, a second
  // March run paid on the 29th is left out. The run's own line is included through the <= on
  // created_at, provided the run meets the standing condition. The values must follow the order of
  // the placeholders.
  const std::vector<RowMap> rows =
      TAVORO_TRY(query_all_rows(books.connection, kYearToDate,
                                {line.employee.id, january, run.period, run.period, run.period,
                                 run.pay_date, run.pay_date, run.id}));
  std::vector<PayrollLine> posted;
  posted.reserve(rows.size());
  for (const RowMap& row : rows) {
    const std::string_view text = TAVORO_TRY(row_str(row, "data_json"));
    auto decoded = deserialize_payroll_line(text);
    if (!decoded) return std::unexpected(core::invalid_database());
    posted.push_back(std::move(*decoded));
  }
  const PayrollTotals ytd = TAVORO_TRY(sum_payroll_totals(posted));

  // The masked text has to be taken first; after the next statement the method is cash for
  // everyone and the text would say so.
  const std::string payment = masked_payment(line.employee.data.payment_method);
  line.employee.data.payment_method = CashPayment{};
  line.employee.data.identity_number.reset();
  return PayslipData{.business_name = business.name,
                     .business_pin = business.pin,
                     .period = run.period,
                     .label = run.label,
                     .pay_date = run.pay_date,
                     .status = run.status,
                     .reversed = run.reversal_entry_id.has_value(),
                     .line = std::move(line),
                     .ytd = ytd,
                     .payment_method = payment};
}

}  // namespace

core::Result<PayslipData> build_payslip(BooksContext& books, std::string_view run_id,
                                        std::string_view employee_id) {
  const PayrollRun run = TAVORO_TRY(load_payroll_run(books, run_id));
  const PayrollLine* found = nullptr;
  // The first line with the id is used, the same choice build_run_payslips makes, so both show the
  // same line for an employee.
  for (const PayrollLine& line : run.lines) {
    if (line.employee.id == employee_id) {
      found = &line;
      break;
    }
  }
  if (!found) return std::unexpected(core::invalid_input("Employee is not in this run"));
  const FrozenBusiness business = TAVORO_TRY(frozen_business(books, run.id));
  return payslip_of_line(books, run, *found, business);
}

core::Result<RunPayslips> build_run_payslips(BooksContext& books, std::string_view run_id,
                                             std::size_t first, std::size_t count) {
  const PayrollRun run = TAVORO_TRY(load_payroll_run(books, run_id));
  const FrozenBusiness business = TAVORO_TRY(frozen_business(books, run.id));
  // Holds views of the ids inside run.lines, and lines holds pointers into it, so run must outlive
  // both.
  std::set<std::string_view> seen;
  std::vector<const PayrollLine*> lines;
  lines.reserve(run.lines.size());
  for (const PayrollLine& line : run.lines) {
    if (seen.insert(line.employee.id).second) lines.push_back(&line);
  }
  // Counts the distinct employees of the whole run, not of the page, so a caller can tell how many
  // pages there are.
  RunPayslips out{.payslips = {}, .employees = lines.size()};
  // Both ends are clamped. With 1,200 employees, first 1000 and count 500 give 1000 to 1200, and
  // first 1500 gives an empty page and no error. Taking the minimum against what remains avoids
  // adding first and count, which could overflow.
  const std::size_t begin = std::min(first, lines.size());
  const std::size_t end = begin + std::min(count, lines.size() - begin);
  out.payslips.reserve(end - begin);
  for (std::size_t i = begin; i < end; ++i) {
    // A payslip that cannot be built fails the whole page, so no reply silently lacks an employee.
    PayslipData payslip = TAVORO_TRY(payslip_of_line(books, run, *lines[i], business));
    out.payslips.push_back(std::move(payslip));
  }
  return out;
}

core::Json serialize_payslip(const PayslipData& payslip) {
  core::Json out = core::Json::object();
  out["businessName"] = payslip.business_name;
  out["businessPin"] =
      payslip.business_pin ? core::Json(*payslip.business_pin) : core::Json(nullptr);
  out["period"] = payslip.period;
  out["label"] = payslip.label;
  out["payDate"] = payslip.pay_date;
  out["status"] = payroll_run_status_word(payslip.status);
  out["reversed"] = payslip.reversed;
  out["line"] = serialize_payroll_line(payslip.line);
  out["ytd"] = payroll_totals_to_json(payslip.ytd);
  out["paymentMethod"] = payslip.payment_method;
  return out;
}

core::Json payslip_reply(PayslipData payslip, const GrantQuestion& holds, const PaperMoney& money) {
  // Must come before both outputs, since each reads the employee from this payslip. The parameter
  // is taken by value, so the redaction changes this function's own object.
  redact_employee(payslip.line.employee, holds);
  core::Json out = serialize_payslip(payslip);
  out["printed"] = payslip_text_lines(payslip, money);
  return out;
}

std::vector<std::string> payslip_text_lines(const PayslipData& payslip, const PaperMoney& money) {
  const PayrollLine& line = payslip.line;
  const KePayrollResult& result = line.result;
  std::vector<std::string> lines = {
      payslip.business_name + (payslip.business_pin ? " " + *payslip.business_pin : ""),
      "Pay period: " + payslip.label,
      // A stored pay date is always a date; should one not be, it shows as it stands.
      "Pay date: " + core::day_month_year_text(payslip.pay_date).value_or(payslip.pay_date),
      "Employee: " + line.employee.data.name,
  };
  // Only payroll may print the payslip of a reversed run; the paper says so.
  if (payslip.reversed) lines.emplace_back("Reversed: this pay is no longer in the books");
  lines.emplace_back();
  // A line of nothing says nothing: a final payslip pays its salary as an item
  // and has no basic pay, a leaver without a claim no reimbursement.
  const auto add = [&](std::string_view label, core::Amount amount) {
    if (std::optional<std::string> text = money.line(label, amount)) lines.push_back(*text);
  };
  // Amounts are printed unsigned, so an item stands among its own kind: a
  // recovery under the earnings would read as pay.
  const std::size_t items = std::min(line.input.items.size(), line.item_amounts.size());
  // Goes through the items in the line's order and prints one kind; it is called once among the
  // earnings and once among the deductions, each time ahead of the total they belong to.
  const auto add_items = [&](PayItemKind kind) {
    for (std::size_t i = 0; i < items; ++i) {
      const PayItemDefinition& definition = line.input.items[i].definition;
      if (definition.kind == kind) add(definition.name, line.item_amounts[i]);
    }
  };
  add("Basic pay", line.basic_amount);
  add_items(PayItemKind::Earning);
  add("Gross pay", result.gross);
  add("PAYE", result.paye);
  add("NSSF", result.nssf.employee);
  add("SHIF", result.shif);
  add("Housing levy", result.ahl.employee);
  add_items(PayItemKind::Deduction);
  add("Total deductions", result.total_deductions);
  // What the person takes home is said even when it is nothing.
  lines.push_back("Net pay: " + money(result.net_pay));
  // Uses the text prepared by payslip_of_line; the method on the line itself is by now a cash
  // placeholder.
  lines.push_back("Paid by: " + payslip.payment_method);
  lines.emplace_back();
  add("Gross this year", payslip.ytd.gross);
  add("PAYE this year", payslip.ytd.paye);
  return lines;
}

std::string payroll_text_pdf(std::string_view title, std::span<const std::string> lines) {
  return core::write_text_pdf(title, lines, core::LETTER_LAYOUT);
}

}  // namespace tavoro::db
