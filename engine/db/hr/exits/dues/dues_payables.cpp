// What the business still owes beside the pay: approved overtime that no
// posted run has paid, and expense claims designated for payroll.
#include <string>

#include "db/base/store.hpp"
#include "db/hr/exits/dues/dues_steps.hpp"
#include "db/hr/exits/dues/prorate.hpp"
#include "db/hr/overtime/overtime_claims.hpp"
#include "db/payroll/hr_feed/pay_history.hpp"
#include "db/payroll/items/request_pay_items.hpp"
#include "db/payroll/payroll_money.hpp"
#include "db/payroll_links/run_recorded.hpp"

namespace tavoro::db {
namespace {

PayrollItem source_item(std::string id, std::string name, bool statutory, core::Amount amount) {
  PayItemDefinition definition;
  definition.id = std::move(id);
  definition.name = std::move(name);
  definition.kind = PayItemKind::Earning;
  definition.treatment = PayItemTreatment::Ordinary;
  definition.taxable = statutory;
  definition.pensionable = statutory;
  definition.shif = statutory;
  definition.ahl = statutory;
  definition.active = true;
  return PayrollItem{.definition = std::move(definition), .rate = amount, .units_milli = 1000};
}

}  // namespace

core::Result<core::Amount> dues_overtime_amount(const HrEmployee& employee,
                                                const std::vector<HrPayEvent>& history,
                                                const OvertimeClaim& claim) {
  // Without weekly hours there is no hourly rate to price the claim at.
  if (employee.weekly_hours_milli == 0) return std::unexpected(core::storage_error());
  // Priced as the pay run prices the claim, by the leaver's pay frequency (a
  // weekly or daily basic is not a month's pay) at the pay in force on the
  // day it was worked.
  HrEmployee priced = employee;
  priced.input.basic_pay = basic_pay_on(employee.input.basic_pay, history, claim.input.date);
  return estimate_overtime_amount(priced, claim.input.hours_milli,
                                  claim.input.rate_bps.value_or(0));
}

core::Result<core::Amount> unpaid_overtime(BooksContext& books, const DuesFrame& frame,
                                           std::vector<PayrollItem>& source_items) {
  // A claim is paid only on its claimant's lines: they are read by key, where
  // every line of the book was parsed for each claim.
  const std::vector<RowMap> rows = TAVORO_TRY(query_all_rows(
      books.connection,
      "SELECT o.* FROM overtime_claims o WHERE o.employee_id=? AND o.date<=? AND "
      "o.status='approved' AND NOT EXISTS(SELECT 1 FROM payroll_lines l JOIN payroll_runs r ON "
      "r.id=l.run_id,json_each(l.data_json,'$.input.items') j WHERE l.employee_id=o.employee_id "
      "AND " TAVORO_RUN_STANDING
      " AND json_extract(j.value,'$.definition.id')='overtime:'||o.id) "
      "ORDER BY o.date,o.id",
      {frame.employee.id, frame.input.last_day}));
  core::Amount total = 0;
  std::vector<HrPayEvent> history;
  if (!rows.empty()) history = TAVORO_TRY(read_pay_history(books, frame.employee.id));
  for (const RowMap& row : rows) {
    const OvertimeClaim claim = TAVORO_TRY(read_stored_overtime_claim(row));
    const core::Amount amount = TAVORO_TRY(dues_overtime_amount(frame.employee, history, claim));
    total = TAVORO_TRY(money_add(total, amount));
    source_items.push_back(
        source_item("overtime:" + claim.id, "Overtime " + claim.input.date, true, amount));
  }
  return total;
}

core::Result<core::Amount> unpaid_reimbursements(BooksContext& books, const DuesFrame& frame,
                                                 std::vector<PayrollItem>& source_items) {
  const std::vector<RowMap> rows = TAVORO_TRY(query_all_rows(
      books.connection,
      "SELECT r.id FROM requests r JOIN request_reimbursements p ON p.request_id=r.id WHERE "
      "p.employee_id=? AND p.enabled=1 ORDER BY r.id",
      {frame.employee.id}));
  core::Amount total = 0;
  for (const RowMap& row : rows) {
    const std::string request_id = TAVORO_TRY(row_string(row, "id"));
    const std::optional<RequestPayFulfilment> fulfilment =
        TAVORO_TRY(request_live_fulfilment(books, request_id));
    if (!fulfilment || fulfilment->paid) continue;
    total = TAVORO_TRY(money_add(total, fulfilment->cost));
    source_items.push_back(source_item("claim-" + request_id, "Employee expense reimbursement",
                                       false, fulfilment->cost));
  }
  return total;
}

}  // namespace tavoro::db
