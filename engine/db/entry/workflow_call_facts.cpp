// The facts of a workflow step's call, read from the public operation table:
// the money it moves is the sum of its money members, and of each line's unit
// price times the line's quantity (one unit when none is given) or the line's
// own total.
#include "db/entry/workflow_call_facts.hpp"

#include <nlohmann/json.hpp>

#include "core/money.hpp"
#include "core/registry.hpp"
#include "core/result.hpp"
#include "db/entry/surface_args.hpp"
#include "db/entry/surface_op.hpp"

namespace tavoro::db {
namespace {

constexpr std::uint32_t kThousandthsPerUnit = 1000;

// None when the member is missing, is not a string or does not parse as money; the caller then
// adds nothing for it.
std::optional<std::int64_t> text_money(const core::Json& line, std::string_view name) {
  const auto found = line.find(std::string(name));
  if (found == line.end() || !found->is_string()) return std::nullopt;
  return parse_money_text(found->get_ref<const std::string&>());
}

bool is_money(SurfaceArgKind kind) {
  return kind == SurfaceArgKind::Money || kind == SurfaceArgKind::LineAmount;
}

// Takes two passes over the rules because the quantity may be declared after the price it
// multiplies. A line that is not an object is worth 0.
core::Result<std::int64_t> line_value(std::span<const SurfaceArg> rules, const core::Json& line) {
  if (!line.is_object()) return 0;
  // Stays at one unit when the line has no quantity text that parses.
  std::int64_t milli = kThousandthsPerUnit;
  for (const SurfaceArg& rule : rules) {
    const auto found = line.find(std::string(rule.name));
    if (rule.kind != SurfaceArgKind::Quantity || found == line.end() || !found->is_string())
      continue;
    if (const auto quantity = parse_quantity_text(found->get_ref<const std::string&>()))
      milli = *quantity;
  }
  std::int64_t value = 0;
  for (const SurfaceArg& rule : rules) {
    if (!is_money(rule.kind)) continue;
    const std::optional<std::int64_t> money = text_money(line, rule.name);
    // A negative quantity must not reach the unsigned cast below, where it would wrap to a huge
    // one.
    if (!money || milli < 0) continue;
    core::Amount amount = *money;
    // A unit price of "50.00" with quantity "2" is 5000 minor units times 2000 thousandths, so
    // 10000. A LineAmount is already the line's total and is added as it stands.
    if (rule.kind != SurfaceArgKind::LineAmount)
      amount = TAVORO_TRY(core::amount_for_units_milli(*money, static_cast<std::uint32_t>(milli)));
    value = TAVORO_TRY(core::add_amounts(value, amount));
  }
  return value;
}

}  // namespace

// An unknown operation is an error, while a body that is not an object still gets its class and
// permission. A failed amount calculation is passed on as an error, not as a partial sum.
core::Result<WorkflowCallFacts> workflow_call_facts(std::string_view operation,
                                                    const core::Json& body) {
  const SurfaceOp* op = find_surface_op(operation);
  if (op == nullptr)
    return std::unexpected(core::not_found("That automatic task calls an unknown operation."));
  WorkflowCallFacts facts;
  facts.class_rank = static_cast<std::uint8_t>(op->op_class);
  const core::MethodEntry* entry = core::find_method(op->method);
  if (entry != nullptr) facts.permission = std::string(entry->permission);
  if (!body.is_object()) return facts;
  // Walks the op's declared arguments, not the body, so members the op does not declare add
  // nothing to the value.
  for (const SurfaceArg& rule : op->args) {
    const auto found = body.find(std::string(rule.name));
    if (found == body.end()) continue;
    std::int64_t value = 0;
    if (is_money(rule.kind) && found->is_string()) {
      value = parse_money_text(found->get_ref<const std::string&>()).value_or(0);
    } else if (rule.kind == SurfaceArgKind::Lines && found->is_array()) {
      for (const core::Json& line : *found) {
        const std::int64_t one = TAVORO_TRY(line_value(rule.nested, line));
        value = TAVORO_TRY(core::add_amounts(value, one));
      }
    }
    // Arguments that are neither money nor lines arrive here with 0 and leave the sum unchanged.
    facts.value_minor = TAVORO_TRY(core::add_amounts(facts.value_minor, value));
  }
  return facts;
}

}  // namespace tavoro::db
