/*
 * Reads one employee's payslips out of the payroll tables and shapes a payslip as a reply item.
 * The list first asks whether the payroll module is on, then runs a single query bound to the
 * employee and two months, and turns each row into a typed record. Filtering and sorting are left
 * to the SQL, so the rows keep the order in which they come. The first row that does not read ends
 * the whole list with its error, so a caller gets a full list or none.
 */
#include "db/hr/self_service/posted_payslips.hpp"

#include <nlohmann/json.hpp>

#include "core/dates.hpp"
#include "core/result.hpp"
#include "db/base/store.hpp"
#include "db/books/company/module_switches.hpp"
#include "db/payroll_links/run_recorded.hpp"

namespace tavoro::db {
namespace {

// Periods are compared with months as text, so any date of March 2025 admits
// the run of period "2025-03".
std::string month_bound(const std::optional<std::string>& date, std::string_view open) {
  // Without a date the open bound is used: "0000-00" and "9999-99" sort below and above any
  // YYYY-MM period, so one query serves open and closed ranges alike.
  return date ? date->substr(0, 7) : std::string(open);
}

core::Result<PostedPayslip> read_payslip_row(const RowMap& row) {
  PostedPayslip payslip;
  const std::string_view run_id = TAVORO_TRY(row_str(row, "id"));
  payslip.run_id = std::string(run_id);
  const std::string_view period = TAVORO_TRY(row_str(row, "period"));
  payslip.period = std::string(period);
  const std::string_view pay_date = TAVORO_TRY(row_str(row, "pay_date"));
  payslip.pay_date = TAVORO_TRY(core::parse_iso_date(pay_date));
  // A null or text net pay stops at row_int; an integer too large for an amount, such as
  // 9007199254740992, gets past it and stops at read_amount.
  const std::int64_t net = TAVORO_TRY(row_int(row, "net"));
  payslip.net = TAVORO_TRY(core::read_amount(core::Json(net)));
  return payslip;
}

// The employee's lines in the runs standing recorded, newest first.
constexpr std::string_view kPostedPayslipsSql =
    "SELECT r.id,r.period,r.pay_date,json_extract(l.data_json,'$.result.netPay') AS net "
    "FROM payroll_lines l JOIN payroll_runs r ON r.id=l.run_id WHERE l.employee_id=? "
    "AND " TAVORO_RUN_STANDING
    " AND r.period>=? AND r.period<=? "
    "ORDER BY r.period DESC,r.pay_date DESC,r.id";

}  // namespace

core::Result<std::vector<PostedPayslip>> employee_posted_payslips(
    BooksContext& books, const std::string& employee_id,
    const std::optional<std::string>& start_date, const std::optional<std::string>& end_date) {
  const bool payroll_on = TAVORO_TRY(module_enabled(books, "payroll"));
  if (!payroll_on) return std::vector<PostedPayslip>{};
  const std::vector<RowMap> rows = TAVORO_TRY(
      query_all_rows(books.connection, kPostedPayslipsSql,
                     {SqlValue(employee_id), SqlValue(month_bound(start_date, "0000-00")),
                      SqlValue(month_bound(end_date, "9999-99"))}));
  std::vector<PostedPayslip> payslips;
  payslips.reserve(rows.size());
  for (const RowMap& row : rows) {
    PostedPayslip payslip = TAVORO_TRY(read_payslip_row(row));
    payslips.push_back(std::move(payslip));
  }
  return payslips;
}

core::Json my_payslip_summary_json(const PostedPayslip& payslip) {
  core::Json out = core::Json::object();
  out["runId"] = payslip.run_id;
  out["period"] = payslip.period;
  out["payDate"] = payslip.pay_date;
  out["netPay"] = payslip.net;
  return out;
}

}  // namespace tavoro::db
