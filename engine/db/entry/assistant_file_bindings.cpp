/*
 * Each binding pairs a method name with a thin body that forwards the books and the arguments,
 * together with the call table from assistant_planner_calls(). Results and errors pass back
 * unchanged. The binding arrays are static because the returned span still points into them after
 * the function has ended.
 */
#include "db/entry/assistant_file_bindings.hpp"

#include <nlohmann/json.hpp>

#include "db/ai/change_file.hpp"
#include "db/ai/payroll_file_step.hpp"
#include "db/entry/assistant_bindings.hpp"

namespace tavoro::db {
namespace {

core::Result<core::Json> change_file_body(BooksContext& books, std::string_view,
                                          std::span<const core::Json> args) {
  return ai_change_file(books, assistant_planner_calls(), args);
}

core::Result<core::Json> payroll_file_body(BooksContext& books, std::string_view,
                                           std::span<const core::Json> args) {
  return ai_payroll_file(books, assistant_planner_calls(), args);
}

}  // namespace

std::span<const BindingTable> assistant_file_bindings() {
  static constexpr MethodBinding kBindings[] = {{"aiChangeFile", change_file_body},
                                                {"aiPayrollFile", payroll_file_body}};
  static const BindingTable kTables[] = {kBindings};
  return kTables;
}

}  // namespace tavoro::db
