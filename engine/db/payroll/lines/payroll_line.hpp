// One employee's pay in one run as stored in payroll_lines.data_json: the
// employee as paid, the editable input, the amounts worked out from it, both
// Kenyan results (as calculated and after the overrides), the warnings and the
// snapshot of what the HR pay feed generated.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/json.hpp"
#include "core/money.hpp"
#include "db/base/books_context.hpp"
#include "db/payroll/employees/employee_input.hpp"
#include "db/payroll/employees/reply_redaction.hpp"
#include "db/payroll/lines/line_input.hpp"
#include "pack-ke/payroll_statutory.hpp"

namespace tavoro::db {

using KePayrollResult = pack_ke::KePayrollResult;

struct PayrollLine {
  std::string id{};
  std::string run_id{};
  Employee employee{};
  PayrollLineInput input{};
  core::Amount basic_amount = 0;
  core::Amount taxable_earnings = 0;
  core::Amount pensionable_earnings = 0;
  core::Amount owner_occupied_interest = 0;
  std::vector<core::Amount> item_amounts{};
  std::vector<std::string> prior_line_ids{};
  KePayrollResult calculated{};
  KePayrollResult result{};
  core::Amount voluntary_deductions = 0;
  std::string rates_effective_from{};
  std::vector<std::string> warnings{};
  std::optional<HrPayrollSnapshot> hr_snapshot{};

  bool operator==(const PayrollLine&) const = default;
};

// The stored line; a text that does not read (malformed, a missing field, a bad
// id, date or amount, an unknown key in its input) is STORAGE_ERROR. Unknown
// keys of the line, its employee and its results are skipped.
core::Result<PayrollLine> deserialize_payroll_line(std::string_view text);
// All sixteen keys in order, hrSnapshot null when absent.
core::Json serialize_payroll_line(const PayrollLine& line);
// The line as a reply carries it (a preview, a run's line, a payslip's):
// its employee redacted by the caller's grants. The stored line is untouched.
core::Json payroll_line_reply(PayrollLine line, const GrantQuestion& holds);

// A result as stored inside a line; every figure is required but a band's upTo.
core::Result<KePayrollResult> ke_result_from_json(const core::Json& value);
core::Json ke_result_to_json(const KePayrollResult& result);

// The signed total of one pay item in the employee's live lines (runs draft,
// approved or paid, not reversed, the line not removed), leaving out one run
// when given; none when no live line holds the item.
core::Result<std::optional<core::Amount>> item_total_in_live_runs(
    BooksContext& books, std::string_view employee_id, std::string_view item_id,
    std::optional<std::string_view> leave_out_run_id);
// The same over recorded runs only (their entry posted and standing).
core::Result<std::optional<core::Amount>> item_total_in_recorded_runs(
    BooksContext& books, std::string_view employee_id, std::string_view item_id,
    std::optional<std::string_view> leave_out_run_id);
// Adds each item of a stored line whose id starts with the prefix to its total
// by item id, signed as above; a text that does not read is STORAGE_ERROR.
core::Status add_prefixed_items(std::string_view text, std::string_view item_prefix,
                                std::map<std::string, core::Amount>& totals);

}  // namespace tavoro::db
