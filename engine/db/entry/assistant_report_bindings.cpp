/*
 * Binds the report, receivables, metric and explanation methods to bodies that forward to the
 * assistant's code with one of two shared call tables. assistant_read_calls() gives the report,
 * receivables and metric bodies their way back into the engine, and assistant_explain_calls()
 * wraps that same table with a change reply and a payslip reader. Both tables are built on first
 * use and kept for the life of the program.
 */
#include "db/entry/assistant_report_bindings.hpp"

#include <nlohmann/json.hpp>

#include "db/ai/change_record.hpp"
#include "db/ai/explanations.hpp"
#include "db/books/company/module_switches.hpp"
#include "db/books/metrics/read_scope.hpp"
#include "db/entry/assistant_read_bindings.hpp"
#include "db/entry/entry.hpp"
#include "db/entry/record_member_tables.hpp"

namespace tavoro::db {
namespace {

core::Result<core::Json> report_body(BooksContext& books, std::string_view,
                                     std::span<const core::Json> args) {
  return ai_report_method(books, assistant_read_calls(), args);
}

core::Result<core::Json> receivables_body(BooksContext& books, std::string_view,
                                          std::span<const core::Json> args) {
  return ai_receivables_method(books, assistant_read_calls(), args);
}

core::Result<core::Json> metric_tool_body(BooksContext& books, std::string_view,
                                          std::span<const core::Json> args) {
  return ai_metric_method(books, assistant_read_calls(), args);
}

// Flattens a stored payroll line into the figures an explanation needs. For nssf and ahl the
// employee part alone is copied, so the amounts stay on the employee's side of the payslip; sha is
// filled from the result's shif field. A line that cannot be loaded returns its error before any
// figure is read.
core::Result<ExplainedPayslip> explained_payslip(BooksContext& books, std::string_view line_id) {
  const PayrollLine line = TAVORO_TRY(load_explained_payslip_line(books, line_id));
  const KePayrollResult& result = line.result;
  return ExplainedPayslip{
      .employee_id = line.employee.id,
      .net_pay = result.net_pay,
      .gross_pay = result.gross,
      .paye = result.paye,
      .nssf = result.nssf.employee,
      .sha = result.shif,
      .housing_levy = result.ahl.employee,
      .voluntary_deductions = line.voluntary_deductions,
  };
}

const AiExplainCalls& assistant_explain_calls() {
  static const AiExplainCalls kCalls{
      .reads = assistant_read_calls(),
      .change_reply = ai_change_reply,
      .payslip_line = explained_payslip,
  };
  return kCalls;
}

// Bound under several names, so the method is passed on to tell ai_explain_method which
// explanation was asked for. explain_kind_body has a single name and drops it.
core::Result<core::Json> explanation_body(BooksContext& books, std::string_view method,
                                          std::span<const core::Json> args) {
  return ai_explain_method(books, assistant_explain_calls(), method, args);
}

core::Result<core::Json> explain_kind_body(BooksContext& books, std::string_view,
                                           std::span<const core::Json> args) {
  return ai_explain_kind_method(books, assistant_explain_calls(), args);
}

}  // namespace

const AiReadCalls& assistant_read_calls() {
  // Entries go by position. The first two take the same arguments but differ in route: one goes
  // through dispatch, the other straight to the bound bodies, so swapping them may still compile
  // while changing how nested reads are checked.
  static const AiReadCalls kCalls{
      [](BooksContext& books, std::string_view method, std::span<const core::Json> args) {
        return dispatch(books, method, args);
      },
      assistant_context_reads(),
      [](BooksContext& books, std::string_view module) { return feature_enabled(books, module); },
      ai_money_style,
      declared_record_members(),
  };
  return kCalls;
}

std::span<const BindingTable> assistant_report_bindings() {
  static constexpr MethodBinding kBindings[] = {
      {"aiReport", report_body},
      {"aiReceivables", receivables_body},
      {"aiMetric", metric_tool_body},
      {"aiExplain", explain_kind_body},
      {"explainVariance", explanation_body},
      {"explainBlocked", explanation_body},
      {"explainPayslipChange", explanation_body},
  };
  static const BindingTable kTables[] = {kBindings};
  return kTables;
}

}  // namespace tavoro::db
