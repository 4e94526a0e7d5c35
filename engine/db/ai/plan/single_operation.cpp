/*
 * Turns an older method name into its one permitted operation, checks the argument against it and
 * passes it on as a list of one, so a mismatch is refused before any planning starts.
 */
#include "db/ai/plan/single_operation.hpp"

#include <nlohmann/json.hpp>

#include "changes/change_operation.hpp"
#include "core/result.hpp"
#include "db/ai/plan/change_op_catalogue.hpp"

namespace tavoro::db {

core::Result<core::Json> plan_single_operation(BooksContext& books, const PlannerCalls& calls,
                                               std::string_view method,
                                               const core::Json& argument) {
  const std::optional<std::string_view> op = legacy_ai_method_op(method);
  if (!op) return std::unexpected(core::out_of_coverage("This planner is not available."));
  const auto named = argument.is_object() ? argument.find("op") : argument.end();
  // The tag's type is tested before get_ref, which would throw on a value that is not a string.
  if (!argument.is_object() || named == argument.end() || !named->is_string() ||
      named->get_ref<const std::string&>() != *op) {
    return std::unexpected(core::invalid_input("Use the operation registered for this planner."));
  }
  // Only readability is tested here; the argument itself, not the parsed result, goes on to the
  // preview.
  if (!changes::read_change_operation(argument)) {
    return std::unexpected(core::invalid_input("Check the operation fields and decimal amounts."));
  }
  const core::Json operations[] = {core::Json::array({argument})};
  return ai_plan_preview(books, calls, operations);
}

}  // namespace tavoro::db
