#include "db/ai/plan/single_operation_planner.hpp"

#include <nlohmann/json.hpp>
#include <optional>
#include <span>

#include "changes/change_operation.hpp"
#include "changes/plan_record.hpp"
#include "changes/preview_record.hpp"
#include "core/result.hpp"
#include "db/ai/plan/change_op_catalogue.hpp"

namespace tavoro::db {
namespace {

// The payload as the operation reader takes it: tagged with the method's own
// operation. A tag naming anything else (or not a text) is refused rather than
// read as another operation the caller's grant was never checked for.
core::Result<core::Json> tagged_payload(const core::Json& payload, std::string_view op) {
  if (!payload.is_object()) {
    return std::unexpected(core::invalid_input(kPlannerPayloadUnreadable));
  }
  core::Json tagged = payload;
  const auto given = tagged.find("op");
  if (given == tagged.end()) {
    tagged["op"] = op;
  } else if (!given->is_string() || given->get_ref<const std::string&>() != op) {
    return std::unexpected(core::invalid_input(kPlannerOperationMismatch));
  }
  return tagged;
}

}  // namespace

core::Result<core::Json> plan_single_operation(BooksContext& books, const PlannerCalls& calls,
                                               std::string_view method, const core::Json& payload) {
  const std::optional<std::string_view> op = legacy_ai_method_op(method);
  if (!op) return std::unexpected(core::out_of_coverage("This planner is not available."));
  const core::Json tagged = TAVORO_TRY(tagged_payload(payload, *op));
  auto operation = changes::read_change_operation(tagged);
  if (!operation) return std::unexpected(core::invalid_input(kPlannerPayloadUnreadable));
  const changes::Plan plan = TAVORO_TRY(plan_change_set(books, calls, std::span(&*operation, 1)));
  return changes::ai_preview_to_value(plan.preview);
}

}  // namespace tavoro::db
