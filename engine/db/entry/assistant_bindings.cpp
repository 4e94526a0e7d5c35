/*
 * Supplies the assistant's planner with callbacks into the engine, so the planner code need not
 * call the dispatcher itself. Each planned step runs through dispatch on the caller's own context
 * and so meets the same gates as a direct call.
 */
#include "db/entry/assistant_bindings.hpp"

#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "db/approvals/approvals.hpp"
#include "db/books/company/module_switches.hpp"
#include "db/entry/assistant_read_bindings.hpp"
#include "db/entry/entry.hpp"

namespace tavoro::db {
namespace {

core::Result<core::Json> plan_body(BooksContext& books, std::string_view,
                                   std::span<const core::Json> args) {
  return ai_plan_preview(books, assistant_planner_calls(), args);
}

}  // namespace

// Built once, on the first call, and returned by reference, so callers can keep it. A policy that
// cannot be read returns its error before any rendering.
const PlannerCalls& assistant_planner_calls() {
  static const PlannerCalls kCalls{
      {[](BooksContext& books, std::string_view method, std::span<const core::Json> args) {
         return dispatch(books, method, args);
       },
       assistant_context_reads()},
      [](BooksContext& books, std::string_view module) { return feature_enabled(books, module); },
      [](BooksContext& books, const core::Json& policy) -> core::Result<std::string> {
        const ApprovalPolicy read = TAVORO_TRY(read_approval_policy(policy));
        return render_approval_policy(books, read);
      },
  };
  return kCalls;
}

std::span<const BindingTable> assistant_bindings() {
  static constexpr MethodBinding kBindings[] = {{"aiPlan", plan_body}};
  static const BindingTable kTables[] = {kBindings, assistant_rule_bindings()};
  return kTables;
}

}  // namespace tavoro::db
