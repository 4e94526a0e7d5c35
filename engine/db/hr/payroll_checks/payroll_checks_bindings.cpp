/*
 * Connects the payroll check methods to the functions that do the work. The table at the end pairs
 * a method name with a body that reads the arguments, runs the check and turns the result into
 * JSON. An error at any step goes straight back to the caller, so no partial reply is built.
 * Nothing is kept between calls.
 */
#include <nlohmann/json.hpp>

#include "core/arg_record.hpp"
#include "core/identifier.hpp"
#include "core/result.hpp"
#include "db/hr/payroll_checks/payroll_checks.hpp"
#include "db/payroll/result/run_totals.hpp"
#include "db/payroll/runs/payroll_runs.hpp"

namespace tavoro::db {
namespace {

using Args = std::span<const core::Json>;

struct PayrollCheckQuery {
  std::string run_id{};
};

// Ties the argument's "runId" key to run_id for read_checked_record, which both run checks below
// use.
constexpr auto record_fields(core::RecordTag<PayrollCheckQuery>) {
  return core::list_fields(core::member<&PayrollCheckQuery::run_id, core::as_text>("runId"));
}

// Shared by the two checks that return warnings, so their replies have one shape. An empty law is
// sent as null, not as blank text.
core::Json warnings_json(const std::vector<PayrollWarning>& warnings) {
  core::Json out = core::Json::array();
  for (const PayrollWarning& warning : warnings) {
    core::Json one = core::Json::object();
    one["code"] = warning.code;
    one["text"] = warning.text;
    one["law"] = warning.law.empty() ? core::Json(nullptr) : core::Json(warning.law);
    one["overridable"] = warning.overridable;
    out.push_back(std::move(one));
  }
  return out;
}

core::Result<core::Json> refresh_payroll_hr_body(BooksContext& books, std::string_view, Args args) {
  // Here the run id is the first argument itself, as plain text, while the checks below expect a
  // record holding runId.
  const std::string run_id =
      TAVORO_TRY(core::read_checked_value<core::as_text>(argument_at(args, 0)));
  PayrollRun run = TAVORO_TRY(refresh_payroll_hr(books, run_id));
  return payroll_run_reply(books, std::move(run));
}

core::Result<core::Json> deduction_caps_body(BooksContext& books, std::string_view, Args args) {
  const auto query = TAVORO_TRY(core::read_checked_record<PayrollCheckQuery>(argument_at(args, 0)));
  // The id is checked here because this body loads the run itself; payroll_change_report makes the
  // same check on its own, so change_report_body does not repeat it.
  TAVORO_TRY(core::check_identifier(query.run_id));
  const PayrollRun run = TAVORO_TRY(load_payroll_run(books, query.run_id));
  const std::vector<PayrollWarning> warnings = TAVORO_TRY(deduction_caps(books, run.lines));
  return warnings_json(warnings);
}

core::Result<core::Json> duplicate_details_body(BooksContext& books, std::string_view, Args) {
  const std::vector<PayrollWarning> warnings = TAVORO_TRY(duplicate_pay_details(books));
  return warnings_json(warnings);
}

core::Result<core::Json> change_report_body(BooksContext& books, std::string_view, Args args) {
  const auto query = TAVORO_TRY(core::read_checked_record<PayrollCheckQuery>(argument_at(args, 0)));
  const PayrollChangeReport report = TAVORO_TRY(payroll_change_report(books, query.run_id));
  return payroll_change_report_json(report);
}

}  // namespace

BindingTable hr_payroll_check_bindings() {
  // Static, so the array is still there after the function returns, for a table that refers to it.
  static constexpr MethodBinding kBindings[] = {
      {"refreshPayrollHr", refresh_payroll_hr_body},
      {"checkDeductionCaps", deduction_caps_body},
      {"checkDuplicatePayDetails", duplicate_details_body},
      {"payrollChangeReport", change_report_body},
  };
  return kBindings;
}

}  // namespace tavoro::db
