// What the exit's final pay could not take back, as its prepared record keeps
// it: said on the exit, for whoever may read its pay, while the final pay
// stands. Salary and recurring earnings paid ahead are left to the settled
// exit's account of its final period, which reads them from the standing runs
// on every read: said here too, the same shillings would read as twice the
// debt.
#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "db/base/store.hpp"
#include "db/hr/employees/hr_warning.hpp"
#include "db/hr/exits/dues/final_dues.hpp"
#include "db/payroll/employees/employee_lookups.hpp"
#include "db/payroll/supplementary/final_pay_cap.hpp"

namespace tavoro::db {

core::Result<std::vector<RecoveredApart>> final_pay_recovered_apart(BooksContext& books,
                                                                    const Exit& exit) {
  if (!exit.payroll_run_id) return std::vector<RecoveredApart>();
  const SqlValue data = TAVORO_TRY(query_scalar(
      books.connection,
      "SELECT json_extract(data_json,'$.recoveredApart') FROM exit_actions WHERE exit_id=? AND "
      "kind='payroll' AND json_extract(data_json,'$.runId')=? ORDER BY created_at DESC,id DESC "
      "LIMIT 1",
      {exit.id, *exit.payroll_run_id}));
  const auto* text = std::get_if<std::string>(&data);
  if (text == nullptr) return std::vector<RecoveredApart>();
  const core::Json value = core::Json::parse(*text, nullptr, false);
  return recovered_apart_from_json(value);
}

core::Status note_recovered_apart(BooksContext& books, Exit& exit) {
  const std::vector<RecoveredApart> apart = TAVORO_TRY(final_pay_recovered_apart(books, exit));
  if (apart.empty()) return {};
  const StoredEmployee employee = TAVORO_TRY(load_employee(books, exit.input.employee_id));
  const std::string salary = "exit:" + exit.id + ":salary";
  const std::string recurring = "exit:" + exit.id + ":recurring:";
  for (const RecoveredApart& one : apart) {
    const bool paid_ahead = one.item_id == salary || one.item_id.starts_with(recurring);
    if (exit.status == ExitStatus::Settled && paid_ahead) continue;
    exit.warnings.push_back(overridable_warning(kFinalPayRecoveredApartCode,
                                                recovered_apart_sentence(one, employee.data.name)));
  }
  return {};
}

}  // namespace tavoro::db
